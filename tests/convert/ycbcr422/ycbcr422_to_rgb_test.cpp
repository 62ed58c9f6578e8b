/*
 * Exercises 4:2:2 YCbCr to RGB and RGBA, from packed and planar sources. Fixed examples pin the
 * arithmetic, covering range, sample alignment, clamping and alpha. A wider set of layouts and
 * depths is then compared with a reference built pixel by pixel from YCbCrToRgbPixel and
 * RescaleDepth, which ties the row conversions to the shared colour arithmetic. The last test
 * lists sizes and geometries with their result codes, which differ between packed and planar
 * sources.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "convert/common/colour_arithmetic.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

// Widens 8-bit storage to the same element type as the two-byte samples, so one expected vector
// type serves both.
std::vector<uint32_t> Units(const Frame& f) {
  if (f.image.bitsPerComponent > 8) return f.Words();
  return std::vector<uint32_t>(f.bytes.begin(), f.bytes.end());
}

// Writes into the caller's frame from its first sample, low byte first above 8 bits. The list must
// fit the frame, as no bound is checked.
void SetUnits(Frame& f, const std::vector<uint32_t>& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    if (f.image.bitsPerComponent > 8) {
      f.bytes[2 * i] = static_cast<uint8_t>(units[i]);
      f.bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    } else {
      f.bytes[i] = static_cast<uint8_t>(units[i]);
    }
  }
}

TEST(YCbCr422ToRGB, PackedWorkedExamples) {
  struct Case {
    const char* name;
    Layout source;
    uint32_t sourceBits, colorimetry;
    uint8_t fullRange;
    std::vector<uint32_t> pair;  // Cb, Y0, Cr, Y1
    uint32_t destinationBits;
    std::vector<uint32_t> rgb;
  };
  // In the first case Cr 200 lies 72 above the half of 128, so red is 100 + 1.402 * 72 = 201. Y1
  // is 12 higher with the same chroma, so its three channels are each 12 higher too. For the MSB
  // source, the 8-bit results are the 10-bit ones shifted right by two: 830 >> 2 = 207. An unknown
  // colorimetry still returns 0 and yields black.
  const Case cases[] = {
      {"8-bit BT.601", kCbY0CrY1, 8, 1, 1, {0x5A, 0x64, 0xC8, 0x70}, 8, {201, 62, 33, 213, 74, 45}},
      {"limited range ends", kCbY0CrY1, 8, 1, 0, {128, 16, 128, 235}, 8, {0, 0, 0, 255, 255, 255}},
      // MSB-aligned 10 bits: converted at 16 bits, then shifted down.
      {"10-bit MSB to 10",
       kCbY0CrY1Msb,
       10,
       3,
       1,
       {0x5A00, 0x6440, 0xC8C0, 0xFFC0},
       10,
       {830, 259, 115, 1023, 881, 737}},
      {"10-bit MSB to 8",
       kCbY0CrY1Msb,
       10,
       3,
       1,
       {0x5A00, 0x6440, 0xC8C0, 0xFFC0},
       8,
       {207, 64, 28, 255, 220, 184}},
      // 6 bits LSB: half 32, clamp 63, rescaled up (63 becomes 255).
      {"6-bit LSB to 8", kCbY0CrY1, 6, 2, 1, {20, 63, 40, 10}, 8, {255, 251, 166, 93, 36, 0}},
      {"unknown colorimetry", kCbY0CrY1, 8, 0, 1, {0x5A, 0x64, 0xC8, 0x70}, 16, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(2, 1, c.sourceBits, c.source, c.colorimetry, c.fullRange));
    SetUnits(source, c.pair);
    Frame destination(Params(2, 1, c.destinationBits, kRgb, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, destination), 0);
    EXPECT_EQ(Units(destination), c.rgb);
  }
}

TEST(YCbCr422ToRGB, PlanarToRgbaWritesAllOnesAlpha) {
  // Y plane 100 x 4, Cb 90 x 2, Cr 200 x 2; BT.601 limited range.
  struct Case {
    uint32_t destinationBits;
    std::vector<uint32_t> pixel;
  };
  // Colour is computed at the source's 8 bits and rescaled afterwards: 213 * 4095 / 255 rounds to
  // 3421. Alpha fills the whole storage word, so at 12 bits it is 0xFFFF and not 4095.
  const Case cases[] = {{8, {213, 54, 22, 0xFF}}, {12, {3421, 867, 353, 0xFFFF}}};
  for (const Case& c : cases) {
    Frame source(Params(2, 2, 8, kPlanar422, Colorimetry::BT601, /*fullRange=*/0));
    SetUnits(source, {100, 100, 100, 100, 90, 90, 200, 200});
    Frame destination(Params(2, 2, c.destinationBits, kRgba, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, destination), 0);
    std::vector<uint32_t> expected;
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), c.pixel.begin(), c.pixel.end());
    EXPECT_EQ(Units(destination), expected) << c.destinationBits;
  }
}

// Pixel (x, y) takes its own luma and the chroma of its pair, as the layouts place them.
TEST(YCbCr422ToRGB, MatchesPerPixelReference) {
  struct Case {
    Layout source;
    uint32_t sourceBits;
    Layout destination;
    uint32_t destinationBits;
  };
  const Case cases[] = {
      {kCbY0CrY1, 8, kRgb, 16},  {kCbY0CrY1, 12, kRgb, 8},   {kCbY0CrY1Msb, 12, kRgb, 12},
      {kPlanar422, 8, kRgb, 10}, {kPlanar422, 16, kRgba, 8}, {kPlanar422, 10, kRgba, 16},
  };
  const uint32_t width = 6, height = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source.order << "/" << c.source.packing << " "
                                    << c.sourceBits << " -> " << c.destinationBits);
    // Source and destination name different colorimetries on purpose. The reference uses BT709, so
    // the test fails if the converter takes the matrix from the destination.
    Frame source(Params(width, height, c.sourceBits, c.source, Colorimetry::BT709));
    std::vector<uint32_t> units(width * height * 2);
    // Masks to the storage width, not the sample depth, so 10- and 12-bit LSB sources also carry
    // values above their nominal maximum.
    const uint32_t mask = c.sourceBits > 8 ? 0xFFFF : 0xFF;
    for (size_t i = 0; i < units.size(); ++i) units[i] = (i * 7919 + 1234) & mask;
    SetUnits(source, units);
    Frame destination(Params(width, height, c.destinationBits, c.destination, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, destination), 0);

    const bool planar = c.source.packing == Packing::Planar;
    // MSB-aligned samples are converted as full 16-bit values, whatever their nominal depth, so
    // the reference must use 16 both for the matrix and for the rescale.
    const int bits = c.source.alignment == Alignment::MSB ? 16 : c.sourceBits;
    std::vector<uint32_t> expected;
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        // Counts chroma pairs across the frame. Pixel (3, 1) has pair 1 * 3 + 1 = 4: packed, its
        // luma is unit 16 + 1 + 2 = 19, with Cb at 16 and Cr at 18. Planar, with n = 24, luma is
        // unit 9, Cb 28 and Cr 40.
        const uint32_t pair = y * (width / 2) + x / 2;
        const uint32_t n = width * height;
        const uint32_t luma = planar ? units[y * width + x] : units[4 * pair + 1 + 2 * (x % 2)];
        const uint32_t cb = planar ? units[n + pair] : units[4 * pair];
        const uint32_t cr = planar ? units[n + n / 2 + pair] : units[4 * pair + 2];
        const pxkt::Rgb rgb = pxkt::YCbCrToRgbPixel(luma, cb, cr, Colorimetry::BT709, bits, true);
        for (int32_t v : {rgb.r, rgb.g, rgb.b}) {
          expected.push_back(pxkt::RescaleDepth(v, bits, c.destinationBits));
        }
        if (c.destination.order == PixelOrder::RGBA) {
          expected.push_back(c.destinationBits > 8 ? 0xFFFF : 0xFF);
        }
      }
    }
    EXPECT_EQ(Units(destination), expected);
  }
}

TEST(YCbCr422ToRGB, ResultCodes) {
  // Short buffers are one byte under the need: 2 x 2 RGB at 16 bits takes 12 words, or 24 bytes,
  // so 23 fails. Packed sources report kErrFailed where planar ones report kErrMismatch. The
  // planar path also refuses an odd height, although 4:2:2 does not subsample rows.
  const CodeCase cases[] = {
      {"packed: short source", Params(2, 2, 10, kCbY0CrY1, Colorimetry::BT601), 15,
       Params(2, 2, 8, kRgb, Colorimetry::BT601), -1, PxktResult::kErrFailed},
      {"packed: short destination", Params(2, 2, 8, kCbY0CrY1, Colorimetry::BT601), -1,
       Params(2, 2, 16, kRgb, Colorimetry::BT601), 23, PxktResult::kErrFailed},
      {"packed: odd width", Params(3, 2, 8, kCbY0CrY1, Colorimetry::BT601), -1,
       Params(3, 2, 8, kRgb, Colorimetry::BT601), -1, PxktResult::kErrFailed},
      {"packed: larger source, only the frame read", Params(2, 2, 8, kCbY0CrY1, Colorimetry::BT601),
       11, Params(2, 2, 8, kRgb, Colorimetry::BT601), -1, PxktResult::kOk},
      {"planar: odd width", Params(3, 2, 8, kPlanar422, Colorimetry::BT601), -1,
       Params(3, 2, 8, kRgb, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"planar: odd height", Params(2, 3, 8, kPlanar422, Colorimetry::BT601), -1,
       Params(2, 3, 8, kRgb, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"planar: short source", Params(2, 2, 12, kPlanar422, Colorimetry::BT601), 15,
       Params(2, 2, 8, kRgb, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"planar: short destination", Params(2, 2, 8, kPlanar422, Colorimetry::BT601), -1,
       Params(2, 2, 10, kRgba, Colorimetry::BT601), 31, PxktResult::kErrMismatch},
  };
  ExpectCodes(cases);
}

}  // namespace
}  // namespace pxkt_test

/*
 * Checks RGB to YCbCr 4:2:2 conversion into packed, planar and QVARX destinations. The tests fill
 * RGB frames with known or random components, run Convert, and compare the result with worked
 * values, with the per-pixel function from the colour arithmetic header, or with a second
 * conversion that must agree. Between them they fix which pixel of a pair supplies the chroma, how
 * pairs form when the width is odd, and how padded rows are read. A final table covers buffer
 * sizes and the codes returned.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "convert/common/colour_arithmetic.h"
#include "frame_fixture.h"

namespace pxkt_test {
namespace {

// Widens 8-bit samples to the same element type as words, so that expected values can be written
// as plain numbers at either depth.
std::vector<uint32_t> Units(const Frame& f) {
  if (f.params.bitsPerComponent > 8) return f.Words();
  return std::vector<uint32_t>(f.bytes.begin(), f.bytes.end());
}

// Components R, G, B (and A) per pixel in the frame's storage unit, rows dense.
Frame RgbFrame(const Layout& l, uint32_t bits, uint32_t width, uint32_t height,
               const std::vector<uint32_t>& units) {
  // Units beyond those given keep whatever MakeFrame put there. More units than the frame holds
  // would write past its buffer, so callers must match the list to the geometry.
  Frame f = MakeFrame(l, bits, width, height);
  for (size_t i = 0; i < units.size(); ++i) {
    if (bits > 8) {
      // Words are stored low byte first: 1023 becomes 0xFF, 0x03.
      f.bytes[2 * i] = static_cast<uint8_t>(units[i]);
      f.bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    } else {
      f.bytes[i] = static_cast<uint8_t>(units[i]);
    }
  }
  return f;
}

TEST(RgbToYCbCr422, PackedTakesTheFirstPixelsChromaPlanarTheSecond) {
  // Red then blue, BT.709 full range: red is Y 54, Cb 99, Cr 255; blue Y 18, Cb 255, Cr 117.
  Frame rgb = RgbFrame(kRgb, 8, 2, 2, {255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255});
  Frame packed = MakeFrame(kCbY0CrY1, 8, 2, 2, Colorimetry::BT709);
  ASSERT_EQ(Convert(rgb, packed), 0);
  // Each row gives Cb 99 and Cr 255 from the red pixel, with both lumas, 54 and 18, in between.
  EXPECT_EQ(Units(packed), (std::vector<uint32_t>{99, 54, 255, 18, 99, 54, 255, 18}));

  Frame planar = MakeFrame(kPlanar422, 8, 2, 2, Colorimetry::BT709);
  ASSERT_EQ(Convert(rgb, planar), 0);
  // Planar order is four Y, two Cb, two Cr. The chroma is 255 and 117, that of the blue pixel, so
  // the two destinations differ for the same source.
  EXPECT_EQ(Units(planar), (std::vector<uint32_t>{54, 18, 54, 18, 255, 255, 117, 117}));
}

TEST(RgbToYCbCr422, LimitedRangeWhiteAndBlack) {
  // At 8 bits a sample fills its byte, so both alignments must give the same result: luma 235 and
  // 16, with neutral chroma 128.
  for (const Layout& source : {kRgb, kRgbMsb}) {
    Frame rgb = RgbFrame(source, 8, 2, 1, {255, 255, 255, 0, 0, 0});
    Frame packed = MakeFrame(kCbY0CrY1, 8, 2, 1, Colorimetry::BT601, /*fullRange=*/0);
    ASSERT_EQ(Convert(rgb, packed), 0);
    EXPECT_EQ(Units(packed), (std::vector<uint32_t>{128, 235, 128, 16}));
  }
}

TEST(RgbToYCbCr422, QVARXDestinations) {
  // 8 bits: each value in the high byte of its word, the low bytes cleared.
  Frame rgb10 = RgbFrame(kRgb, 10, 2, 1, {1023, 0, 0, 0, 0, 1023});
  Frame qvarx8 = MakeFrame(kQVARX422Lsb, 8, 2, 1, Colorimetry::BT709);
  ASSERT_EQ(Convert(rgb10, qvarx8), 0);
  EXPECT_EQ(qvarx8.bytes, (std::vector<uint8_t>{0, 99, 0, 54, 0, 255, 0, 18}));

  // Deeper: the same bytes as "CbY0CrY1" at that depth.
  for (const Layout& source : {kRgb, kRgba}) {
    for (uint32_t bits : {10u, 12u, 16u}) {
      // The source stays at 12 bits while the destination goes through 10, 12 and 16, so the depth
      // is lowered, kept and raised.
      Frame rgb = MakeFrame(source, 12, 4, 2, Colorimetry::BT2020);
      FillRandom(rgb, bits);
      Frame qvarx = MakeFrame(kQVARX422Lsb, bits, 4, 2, Colorimetry::BT2020);
      Frame packed = MakeFrame(kCbY0CrY1, bits, 4, 2, Colorimetry::BT2020);
      ASSERT_EQ(Convert(rgb, qvarx), 0);
      ASSERT_EQ(Convert(rgb, packed), 0);
      EXPECT_EQ(qvarx.bytes, packed.bytes) << bits;
    }
  }
}

TEST(RgbToYCbCr422, RowPaddedSourcesReadRowByRow) {
  struct Case {
    Layout source;
    uint32_t bits;
    Layout destination;
  };
  const Case cases[] = {{kRgb, 8, kCbY0CrY1}, {kRgba, 16, kQVARX422Lsb}, {kRgb, 10, kPlanar422}};
  // Six bytes are two 8-bit RGB pixels, one 10-bit RGB pixel, or less than one 16-bit RGBA pixel,
  // so a reader that ignored the padding would go wrong in different ways.
  const uint32_t width = 4, height = 2, padding = 6;
  for (const Case& c : cases) {
    Frame dense = MakeFrame(c.source, c.bits, width, height);
    FillRandom(dense, c.bits);
    const size_t row = dense.bytes.size() / height;
    // The parameters are those of the dense frame, so the buffer size is the sole sign of padding.
    // For 8-bit RGB a row is 12 bytes and the padded buffer (12 + 6) x 2 = 36.
    Frame padded = MakeFrame(dense.params, static_cast<int64_t>((row + padding) * height));
    for (uint32_t y = 0; y < height; ++y) {
      std::copy(dense.bytes.begin() + y * row, dense.bytes.begin() + (y + 1) * row,
                padded.bytes.begin() + y * (row + padding));
    }
    Frame fromDense = MakeFrame(c.destination, 10, width, height);
    Frame fromPadded = MakeFrame(c.destination, 10, width, height);
    ASSERT_EQ(Convert(dense, fromDense), 0);
    ASSERT_EQ(Convert(padded, fromPadded), 0);
    EXPECT_EQ(fromPadded.bytes, fromDense.bytes) << c.bits;
  }
}

TEST(RgbToYCbCr422, PairsRunAcrossRowsWithAnOddWidth) {
  // 3 x 2: the second pair is the last pixel of row 0 and the first of row 1.
  const std::vector<uint32_t> pixels = {10, 20,  30, 200, 10, 60, 90,  90,  250,
                                        0,  255, 0,  40,  40, 40, 255, 128, 0};
  Frame rgb = RgbFrame(kRgb, 8, 3, 2, pixels);
  Frame packed = MakeFrame(kCbY0CrY1, 8, 3, 2, Colorimetry::BT601);
  ASSERT_EQ(Convert(rgb, packed), 0);
  std::vector<uint32_t> expected;
  // Steps through the six pixels as one run, ignoring row ends. At p = 2 the pair is (90, 90, 250)
  // and (0, 255, 0), and the chroma comes from the former.
  for (int p = 0; p < 6; p += 2) {
    const pxkt::YCbCr first =
        pxkt::RgbToYCbCrPixel(pixels[3 * p], pixels[3 * p + 1], pixels[3 * p + 2], 1, 8, true);
    const pxkt::YCbCr second =
        pxkt::RgbToYCbCrPixel(pixels[3 * p + 3], pixels[3 * p + 4], pixels[3 * p + 5], 1, 8, true);
    expected.insert(expected.end(),
                    {static_cast<uint32_t>(first.cb), static_cast<uint32_t>(first.y),
                     static_cast<uint32_t>(first.cr), static_cast<uint32_t>(second.y)});
  }
  EXPECT_EQ(Units(packed), expected);
}

TEST(RgbToYCbCr422, ResultCodes) {
  struct Case {
    const char* name;
    PXKT_ImageParameters source, destination;
    int64_t sourceBytes, destinationBytes;  // -1: the layout's required size
    int32_t expected;
  };
  // Packed destinations report kErrFailed for a bad size and planar ones kErrMismatch. Three
  // pixels in one row take 6 bytes by layout, but the converter writes Cb, Y0, Cr, Y1 and then Cb,
  // Y0, Cr, which is 7; hence 6 fails and 7 succeeds.
  const Case cases[] = {
      {"packed: short destination", Params(kRgb, 10, 2, 2), Params(kCbY0CrY1, 12, 2, 2), -1, 15,
       PxktResult::kErrFailed},
      {"packed: 8-bit QVARX needs 4 bytes a pixel", Params(kRgb, 10, 2, 2),
       Params(kQVARX422Lsb, 8, 2, 2), -1, 8, PxktResult::kErrFailed},
      {"packed: short source", Params(kRgba, 16, 2, 2), Params(kCbY0CrY1, 8, 2, 2), 31, -1,
       PxktResult::kErrFailed},
      // An odd pixel count ends on a lone Cb, Y0, Cr: one unit beyond the layout's size.
      {"packed: odd pixel count", Params(kRgb, 8, 3, 1), Params(kCbY0CrY1, 8, 3, 1), -1, -1,
       PxktResult::kErrFailed},
      {"packed: odd pixel count, room for the last Cr", Params(kRgb, 8, 3, 1),
       Params(kCbY0CrY1, 8, 3, 1), -1, 7, PxktResult::kOk},
      {"planar: odd width", Params(kRgb, 8, 3, 2), Params(kPlanar422, 8, 3, 2), -1, -1,
       PxktResult::kErrMismatch},
      {"planar: odd height", Params(kRgb, 8, 2, 3), Params(kPlanar422, 8, 2, 3), -1, -1,
       PxktResult::kErrMismatch},
      {"planar: short source", Params(kRgb, 12, 2, 2), Params(kPlanar422, 8, 2, 2), 23, -1,
       PxktResult::kErrMismatch},
      {"planar: short destination", Params(kRgba, 8, 2, 2), Params(kPlanar422, 16, 2, 2), -1, 15,
       PxktResult::kErrMismatch},
      {"8-bit source to QVARX is not registered", Params(kRgb, 8, 2, 2),
       Params(kQVARX422Lsb, 8, 2, 2), -1, -1, PxktResult::kErrNotRegistered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source = MakeFrame(c.source, c.sourceBytes);
    Frame destination = MakeFrame(c.destination, c.destinationBytes);
    EXPECT_EQ(Convert(source, destination), c.expected);
    if (c.expected != 0) {
      // The size checks come before the first write, so a refused destination still holds its
      // fill.
      EXPECT_TRUE(Untouched(destination));
    }
  }
}

}  // namespace
}  // namespace pxkt_test

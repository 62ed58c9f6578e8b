/*
 * Checks RGB and RGBA to 4:2:2, both packed (CbY0CrY1, QVARX) and planar. Two neighbouring pixels
 * share one Cb and Cr, and the tests fix which pixel supplies them: the first for packed output,
 * the second for planar. They also cover padded source rows, pairs that cross a row end, and a
 * last pixel without a partner. Colorimetry and range are set on the destination frame, and the
 * expected values follow them. Some expectations are literal numbers, others are built from
 * RgbToYCbCrPixel or from a second conversion.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "convert/common/colour_arithmetic.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

// The frame's own depth decides between bytes and 16-bit words, so one kind of expected list
// serves both.
std::vector<uint32_t> Units(const Frame& f) {
  if (f.image.bitsPerComponent > 8) return f.Words();
  return std::vector<uint32_t>(f.bytes.begin(), f.bytes.end());
}

// Components R, G, B (and A) per pixel in the frame's storage unit, rows dense.
Frame RgbFrame(const Layout& l, uint32_t bits, uint32_t width, uint32_t height,
               const std::vector<uint32_t>& units) {
  // Deep units are written low byte first. The list must not hold more units than the frame has
  // room for, as the loop writes by index without a check.
  Frame f(Params(width, height, bits, l, Colorimetry::BT601));
  for (size_t i = 0; i < units.size(); ++i) {
    if (bits > 8) {
      f.bytes[2 * i] = static_cast<uint8_t>(units[i]);
      f.bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    } else {
      f.bytes[i] = static_cast<uint8_t>(units[i]);
    }
  }
  return f;
}

// Both rows hold the same red and blue pair. Packed output carries red's chroma, 99 and 255, once
// per pair. Planar output lists four lumas, then two Cb of 255 and two Cr of 117, which are
// blue's.
TEST(RGBToYCbCr422, PackedTakesTheFirstPixelsChromaPlanarTheSecond) {
  // Red then blue, BT.709 full range: red is Y 54, Cb 99, Cr 255; blue Y 18, Cb 255, Cr 117.
  Frame rgb = RgbFrame(kRgb, 8, 2, 2, {255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255});
  Frame packed(Params(2, 2, 8, kCbY0CrY1, Colorimetry::BT709));
  ASSERT_EQ(Convert(rgb, packed), 0);
  EXPECT_EQ(Units(packed), (std::vector<uint32_t>{99, 54, 255, 18, 99, 54, 255, 18}));

  Frame planar(Params(2, 2, 8, kPlanar422, Colorimetry::BT709));
  ASSERT_EQ(Convert(rgb, planar), 0);
  EXPECT_EQ(Units(planar), (std::vector<uint32_t>{54, 18, 54, 18, 255, 255, 117, 117}));
}

TEST(RGBToYCbCr422, LimitedRangeWhiteAndBlack) {
  // At 8 bits a component fills its byte, so low and high alignment must give the same result.
  // White lands on luma 235 and black on 16, with the chroma at 128, taken from the white pixel.
  for (const Layout& source : {kRgb, kRgbMsb}) {
    Frame rgb = RgbFrame(source, 8, 2, 1, {255, 255, 255, 0, 0, 0});
    Frame packed(Params(2, 1, 8, kCbY0CrY1, Colorimetry::BT601, /*fullRange=*/0));
    ASSERT_EQ(Convert(rgb, packed), 0);
    EXPECT_EQ(Units(packed), (std::vector<uint32_t>{128, 235, 128, 16}));
  }
}

TEST(RGBToYCbCr422, QVARXDestinations) {
  // 8 bits: each value in the high byte of its word, the low bytes cleared.
  Frame rgb10 = RgbFrame(kRgb, 10, 2, 1, {1023, 0, 0, 0, 0, 1023});
  // Full-scale 10-bit red and blue give the same 8-bit values as 255 does in the test above, here
  // placed in high bytes.
  Frame qvarx8(Params(2, 1, 8, kQVARX422, Colorimetry::BT709));
  ASSERT_EQ(Convert(rgb10, qvarx8), 0);
  EXPECT_EQ(qvarx8.bytes, (std::vector<uint8_t>{0, 99, 0, 54, 0, 255, 0, 18}));

  // Deeper: the same bytes as "CbY0CrY1" at that depth.
  for (const Layout& source : {kRgb, kRgba}) {
    for (uint32_t bits : {10u, 12u, 16u}) {
      Frame rgb(Params(4, 2, 12, source, Colorimetry::BT2020));
      rgb.FillRandom(bits);
      Frame qvarx(Params(4, 2, bits, kQVARX422, Colorimetry::BT2020));
      Frame packed(Params(4, 2, bits, kCbY0CrY1, Colorimetry::BT2020));
      ASSERT_EQ(Convert(rgb, qvarx), 0);
      ASSERT_EQ(Convert(rgb, packed), 0);
      // Deep QVARX output is low-bit aligned like CbY0CrY1, unlike the 8-bit case, where the value
      // goes into the high byte.
      EXPECT_EQ(qvarx.bytes, packed.bytes) << bits;
    }
  }
}

TEST(RGBToYCbCr422, RowPaddedSourcesReadRowByRow) {
  struct Case {
    Layout source;
    uint32_t bits;
    Layout destination;
  };
  const Case cases[] = {{kRgb, 8, kCbY0CrY1}, {kRgba, 16, kQVARX422}, {kRgb, 10, kPlanar422}};
  const uint32_t width = 4, height = 2, padding = 6;
  for (const Case& c : cases) {
    Frame dense(Params(width, height, c.bits, c.source, Colorimetry::BT601));
    dense.FillRandom(c.bits);
    const size_t row = dense.bytes.size() / height;
    // The padded frame is made from the dense frame's image and a larger byte count alone, so the
    // converter has to work out the row length from the size. For 8-bit RGB a row grows from 12 to
    // 18 bytes, and row 1 starts at 18. Reading the rows as dense would take padding for pixels,
    // which is why two rows are needed.
    Frame padded(dense.image, static_cast<int64_t>((row + padding) * height));
    for (uint32_t y = 0; y < height; ++y) {
      std::copy(dense.bytes.begin() + y * row, dense.bytes.begin() + (y + 1) * row,
                padded.bytes.begin() + y * (row + padding));
    }
    Frame fromDense(Params(width, height, 10, c.destination, Colorimetry::BT601));
    Frame fromPadded(Params(width, height, 10, c.destination, Colorimetry::BT601));
    ASSERT_EQ(Convert(dense, fromDense), 0);
    ASSERT_EQ(Convert(padded, fromPadded), 0);
    EXPECT_EQ(fromPadded.bytes, fromDense.bytes) << c.bits;
  }
}

TEST(RGBToYCbCr422, PairsRunAcrossRowsWithAnOddWidth) {
  // 3 x 2: the second pair is the last pixel of row 0 and the first of row 1.
  const std::vector<uint32_t> pixels = {10, 20,  30, 200, 10, 60, 90,  90,  250,
                                        0,  255, 0,  40,  40, 40, 255, 128, 0};
  Frame rgb = RgbFrame(kRgb, 8, 3, 2, pixels);
  Frame packed(Params(3, 2, 8, kCbY0CrY1, Colorimetry::BT601));
  ASSERT_EQ(Convert(rgb, packed), 0);
  std::vector<uint32_t> expected;
  // Pairs are taken in plain pixel order, ignoring the row end: pixels 0 and 1, 2 and 3, 4 and 5.
  // Of the second pixel only the luma is used; its chroma is dropped.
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

// A 3 x 1 frame ends on a lone pixel: Cb and Y0 fill the library-sized frame; its Cr is written
// only into a buffer with room for it.
TEST(RGBToYCbCr422, ALonePixelKeepsItsCrOnlyWhereThereIsRoom) {
  const std::vector<uint32_t> pixels = {10, 20, 30, 200, 10, 60, 90, 90, 250};
  Frame rgb = RgbFrame(kRgb, 8, 3, 1, pixels);
  pxkt::YCbCr c[3];
  for (int p = 0; p < 3; ++p) {
    c[p] = pxkt::RgbToYCbCrPixel(pixels[3 * p], pixels[3 * p + 1], pixels[3 * p + 2], 1, 8, true);
  }
  // The components are signed, and a braced list of uint32_t rejects them without an explicit
  // cast.
  const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  Frame sized(Params(3, 1, 8, kCbY0CrY1, Colorimetry::BT601));
  // Three pixels at 2 bytes each make 6, which leaves no place for the Cr of the last one.
  ASSERT_EQ(sized.bytes.size(), 6u);
  ASSERT_EQ(Convert(rgb, sized), 0);
  EXPECT_EQ(Units(sized), (std::vector<uint32_t>{u(c[0].cb), u(c[0].y), u(c[0].cr), u(c[1].y),
                                                 u(c[2].cb), u(c[2].y)}));
  // One byte more than required is enough for that Cr, which then ends the output.
  Frame roomy(Params(3, 1, 8, kCbY0CrY1, Colorimetry::BT601), 7);
  ASSERT_EQ(Convert(rgb, roomy), 0);
  EXPECT_EQ(Units(roomy), (std::vector<uint32_t>{u(c[0].cb), u(c[0].y), u(c[0].cr), u(c[1].y),
                                                 u(c[2].cb), u(c[2].y), u(c[2].cr)}));
}

TEST(RGBToYCbCr422, ResultCodes) {
  // Packed conversions answer a bad size with kErrFailed, planar ones with kErrMismatch. Sizes 15,
  // 31 and 23 are one byte short of 16, 32 and 24. The 8 bytes given to 8-bit QVARX would do for
  // CbY0CrY1, but QVARX spends a 16-bit word on each component and needs 16. Odd pixel counts pass
  // for packed output, while planar output requires an even width and height.
  const CodeCase cases[] = {
      {"packed: short destination", Params(2, 2, 10, kRgb, Colorimetry::BT601), -1,
       Params(2, 2, 12, kCbY0CrY1, Colorimetry::BT601), 15, PxktResult::kErrFailed},
      {"packed: 8-bit QVARX needs 4 bytes a pixel", Params(2, 2, 10, kRgb, Colorimetry::BT601), -1,
       Params(2, 2, 8, kQVARX422, Colorimetry::BT601), 8, PxktResult::kErrFailed},
      {"packed: short source", Params(2, 2, 16, kRgba, Colorimetry::BT601), 31,
       Params(2, 2, 8, kCbY0CrY1, Colorimetry::BT601), -1, PxktResult::kErrFailed},
      // An odd pixel count ends on a lone Cb, Y0; the library's own size is enough.
      {"packed: odd pixel count", Params(3, 1, 8, kRgb, Colorimetry::BT601), -1,
       Params(3, 1, 8, kCbY0CrY1, Colorimetry::BT601), -1, PxktResult::kOk},
      {"packed: odd pixel count, one unit short", Params(3, 1, 8, kRgb, Colorimetry::BT601), -1,
       Params(3, 1, 8, kCbY0CrY1, Colorimetry::BT601), 5, PxktResult::kErrFailed},
      {"packed: odd pixel count, room for the last Cr", Params(3, 1, 8, kRgb, Colorimetry::BT601),
       -1, Params(3, 1, 8, kCbY0CrY1, Colorimetry::BT601), 7, PxktResult::kOk},
      {"planar: odd width", Params(3, 2, 8, kRgb, Colorimetry::BT601), -1,
       Params(3, 2, 8, kPlanar422, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"planar: odd height", Params(2, 3, 8, kRgb, Colorimetry::BT601), -1,
       Params(2, 3, 8, kPlanar422, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"planar: short source", Params(2, 2, 12, kRgb, Colorimetry::BT601), 23,
       Params(2, 2, 8, kPlanar422, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"planar: short destination", Params(2, 2, 8, kRgba, Colorimetry::BT601), -1,
       Params(2, 2, 16, kPlanar422, Colorimetry::BT601), 15, PxktResult::kErrMismatch},
      {"8-bit source to QVARX is not registered", Params(2, 2, 8, kRgb, Colorimetry::BT601), -1,
       Params(2, 2, 8, kQVARX422, Colorimetry::BT601), -1, PxktResult::kErrNotRegistered},
  };
  ExpectCodes(cases);
}

}  // namespace
}  // namespace pxkt_test

/*
 * Checks the conversion of QVARX 4:4:4 to RGB, which takes two routes: 8-bit output uses integer
 * arithmetic on the high bytes, deeper output uses floating point on fuller samples. Fixed
 * examples cover both, then random frames are compared with plain reference code, kept here for
 * the integer route and in reference_arithmetic.h for the floating one. Splitting the image into
 * row bands must not change the result, and a band that fails must not disturb the others.
 */
#include "convert/ycbcr444/qvarx444_to_rgb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "reference_arithmetic.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

// One 4-byte group up to 10 bits, three 16-bit words above that.
uint32_t PixelBytes(uint32_t bits) { return bits <= 10 ? 4 : 6; }

struct QVARXCase {
  uint32_t sourceBits;
  uint32_t colorimetry;
  uint8_t fullRange;
  std::vector<uint8_t> pixel;  // one source pixel in the device layout
  uint32_t destinationBits;
  std::vector<uint32_t> rgb;
};

// From 8 to 16 bits the matrix gives 235, then 235 * 65535 / 255 = 60395. BT.601 with Cb 90, Y
// 100, Cr 200 gives red 100 + 1.402 * 72 = 200.9, so 201. Unknown colorimetry gives black only
// because that destination is deeper than 8 bits; the 8-bit route refuses it, as ResultCodes
// shows.
TEST(QVARX444ToRGB, WorkedExamples) {
  using namespace Colorimetry;
  const QVARXCase cases[] = {
      {8, BT709, 1, {0x80, 0xEB, 0x80, 0x00}, 8, {235, 235, 235}},
      {8, BT709, 1, {0x80, 0xEB, 0x80, 0x00}, 16, {60395, 60395, 60395}},
      {10, BT709, 1, {0x80, 0xFF, 0x80, 0x1C}, 10, {1023, 1023, 1023}},
      // The 8-bit path reads only the high bytes of a 10-bit group.
      {10, BT709, 1, {0x80, 0xFF, 0x80, 0x1C}, 8, {255, 255, 255}},
      {16, BT709, 1, {0x00, 0x80, 0x00, 0x00, 0x00, 0x80}, 8, {0, 0, 0}},
      {12, BT709, 1, {0x10, 0x80, 0xF0, 0xEB, 0x00, 0x80}, 8, {235, 235, 235}},
      {8, BT601, 1, {90, 100, 200, 0}, 8, {201, 62, 33}},
      {8, BT709, 1, {90, 100, 200, 0}, 8, {213, 73, 29}},
      {8, BT2020, 1, {90, 100, 200, 0}, 8, {206, 65, 29}},
      // Integer arithmetic is always full range; the floating path honours the flag.
      {8, BT709, 0, {128, 16, 128, 0}, 8, {16, 16, 16}},
      {8, BT709, 0, {128, 16, 128, 0}, 16, {0, 0, 0}},
      {8, Unknown, 1, {90, 100, 200, 0}, 16, {0, 0, 0}},
  };
  for (const QVARXCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.sourceBits << "->" << c.destinationBits << " colorimetry " << c.colorimetry);
    // Two lines of two pixels: with several bands every pixel still comes out the same.
    Frame source(Params(2, 2, c.sourceBits, kQVARX444Msb, c.colorimetry, c.fullRange));
    Frame destination(Params(2, 2, c.destinationBits, kRgb));
    for (size_t i = 0; i < 4; ++i) {
      // The length of the listed pixel is also the stride, so an entry must hold one whole pixel:
      // 4 bytes up to 10 bits, 6 above.
      for (size_t b = 0; b < c.pixel.size(); ++b) source.bytes[i * c.pixel.size() + b] = c.pixel[b];
    }
    ASSERT_EQ(Convert(source, destination), PxktResult::kOk);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(destination.Units(3 * i, 3), c.rgb) << i;
  }
}

TEST(QVARX444ToRGB, ResultCodes) {
  {
    SCOPED_TRACE("unknown colorimetry to 8 bits");
    // 0 and 4 lie just outside the range 1 to 3 that selects a matrix.
    for (uint32_t colorimetry : {0u, 4u}) {
      Frame source(Params(2, 2, 8, kQVARX444Msb, colorimetry));
      Frame destination(Params(2, 2, 8, kRgb));
      EXPECT_EQ(Convert(source, destination), PxktResult::kErrNotRegistered);
      EXPECT_TRUE(destination.Untouched());
    }
  }
  {
    SCOPED_TRACE("16-bit destination one byte short of width x height x 6");
    Frame source(Params(2, 2, 8, kQVARX444Msb));
    Frame destination(Params(2, 2, 16, kRgb), 23);
    EXPECT_EQ(Convert(source, destination), PxktResult::kErrMismatch);
    EXPECT_TRUE(destination.Untouched());
  }
  {
    SCOPED_TRACE("floating path: source one byte short");
    // At 12 bits a pixel takes 6 bytes, so 2x2 needs 24.
    Frame source(Params(2, 2, 12, kQVARX444Msb), 23);
    Frame destination(Params(2, 2, 16, kRgb));
    EXPECT_EQ(Convert(source, destination), PxktResult::kErrMismatch);
    EXPECT_TRUE(destination.Untouched());
  }
  {
    SCOPED_TRACE("a band whose destination is short fails alone");
    Frame source(Params(4, 2, 8, kQVARX444Msb));
    for (size_t i = 0; i < source.bytes.size(); i += 4) source.SetBytes({128, 200, 128, 0}, i);
    // Each of the two bands is one row of 12 output bytes. With 23 bytes the first row is
    // converted and the second, one byte short, is not started, so an error code here does not
    // mean an unchanged destination.
    Frame destination(Params(4, 2, 8, kRgb), 23);
    EXPECT_EQ(pxkt::ConvertQVARX444ToRGBInBands(source.image, destination.image, 2),
              PxktResult::kErrFailed);
    EXPECT_EQ(destination.Bytes(0, 12), std::vector<uint8_t>(12, 200));
    EXPECT_EQ(destination.Bytes(12, 11), std::vector<uint8_t>(11, kFill));
  }
}

// Matrix factors in units of 1/10000. A green numerator is the Cr or Cb factor times the luma
// weight of red or blue, and gDivisor is the weight of green: in the first row 14020 * 2990 =
// 41919800, and divided by 5870 that is 7141, or 0.7141.
struct FixedPoint {
  int64_t crFactor, cbFactor, gCrNumerator, gCbNumerator, gDivisor;
};

// Indexed by colorimetry - 1, giving BT.601, BT.709 and BT.2020 in turn.
constexpr FixedPoint kFixed[3] = {
    {14020, 17720, 41919800, 20200800, 5870},
    {15748, 18556, 33480248, 13397432, 7152},
    {14747, 18814, 38740369, 11156702, 6780},
};

// Rounds to nearest with halves away from zero: 15 over 10 gives 2, -15 over 10 gives -2. The sign
// matters because integer division truncates toward zero; adding 5 to -16 would yield -1 instead
// of -2.
int64_t Rdiv(int64_t x, int64_t d) { return x >= 0 ? (x + d / 2) / d : (x - d / 2) / d; }

uint8_t ClampByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Converts pixel by pixel and ignores the range flag. The colorimetry must be 1 to 3, since it
// indexes kFixed unchecked.
std::vector<uint8_t> FixedPointReference(const Frame& source) {
  const uint32_t bits = source.image.bitsPerComponent;
  const uint32_t step = PixelBytes(bits);
  const FixedPoint& k = kFixed[source.image.colorimetry - 1];
  const size_t pixels = size_t{source.image.width} * source.image.height;
  std::vector<uint8_t> out;
  out.reserve(3 * pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = source.bytes.data() + i * step;
    // 8 and 10 bits: the first three bytes; 12 and 16 bits: the high byte of each word.
    const int64_t Cb = step == 4 ? p[0] : p[1];
    const int64_t Y = step == 4 ? p[1] : p[3];
    const int64_t Cr = step == 4 ? p[2] : p[5];
    const int64_t cb = Cb - 128, cr = Cr - 128;
    out.push_back(ClampByte(Rdiv(Y * 10000 + k.crFactor * cr, 10000)));
    // Both green terms are rounded on their own before the sum is rounded again, which an exact
    // match depends on. BT.601 with Y 100, cb -38, cr 72 gives 1000000 - 514178 + 130772 = 616594,
    // so 62.
    out.push_back(ClampByte(Rdiv(
        Y * 10000 - Rdiv(k.gCrNumerator * cr, k.gDivisor) - Rdiv(k.gCbNumerator * cb, k.gDivisor),
        10000)));
    out.push_back(ClampByte(Rdiv(Y * 10000 + k.cbFactor * cb, 10000)));
  }
  return out;
}

TEST(QVARX444ToRGB, RowBandsOnAFullFrameEqualOneBandAndThePlainReference) {
  std::mt19937 rng(1080);
  // The standard does not allow uint8_t as the type of this distribution, hence the wider type and
  // the cast below.
  std::uniform_int_distribution<uint32_t> byte(0, 255);
  for (uint32_t bits : {8u, 10u, 12u, 16u}) {
    Frame source(Params(1920, 1080, bits, kQVARX444Msb));
    for (uint8_t& b : source.bytes) b = static_cast<uint8_t>(byte(rng));
    for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
      SCOPED_TRACE(::testing::Message() << bits << " bits, colorimetry " << colorimetry);
      // Only the tag changes, so the same samples go through all three matrices.
      source.image.colorimetry = colorimetry;
      Frame banded(Params(1920, 1080, 8, kRgb));
      Frame single(Params(1920, 1080, 8, kRgb));
      ASSERT_EQ(Convert(source, banded), PxktResult::kOk);
      // Convert leaves the number of bands to the converter; this call forces one.
      ASSERT_EQ(pxkt::ConvertQVARX444ToRGBInBands(source.image, single.image, 1), PxktResult::kOk);
      EXPECT_TRUE(banded.bytes == single.bytes);
      EXPECT_TRUE(banded.bytes == FixedPointReference(source));
    }
  }
}

// The sample values the floating path works on, and its working depth.
Triple ReadFloatingSample(const uint8_t* p, uint32_t bits, int* n) {
  // The triple is Y, Cb, Cr although the bytes start with Cb.
  if (bits == 8) {
    *n = 8;
    return {p[1], p[0], p[2]};
  }
  if (bits == 10) {
    *n = 10;
    // 0x80, 0xFF, 0x80, 0x1C gives Y 1023, Cb 512, Cr 513. The top two bits of the fourth byte are
    // not used.
    return {(p[1] << 2) | ((p[3] >> 2) & 3), (p[0] << 2) | (p[3] & 3),
            (p[2] << 2) | ((p[3] >> 4) & 3)};
  }
  *n = 16;
  // 12-bit samples also come here: the whole word counts, low four bits included, at a working
  // depth of 16.
  return {p[2] | (p[3] << 8), p[0] | (p[1] << 8), p[4] | (p[5] << 8)};
}

TEST(QVARX444ToRGB, FloatingPathMatchesThePlainFormulas) {
  std::mt19937 rng(2160);
  std::uniform_int_distribution<uint32_t> byte(0, 255);
  for (uint32_t s : {8u, 10u, 12u, 16u}) {
    // 8 is left out because that output takes the integer route, which ignores the range flag.
    for (uint32_t d : {10u, 12u, 16u}) {
      for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
        for (uint8_t fullRange : {0, 1}) {
          SCOPED_TRACE(::testing::Message() << s << "->" << d << " colorimetry " << colorimetry
                                            << " full " << int(fullRange));
          Frame source(Params(8, 4, s, kQVARX444Msb, colorimetry, fullRange));
          for (uint8_t& b : source.bytes) b = static_cast<uint8_t>(byte(rng));
          Frame destination(Params(8, 4, d, kRgb));
          ASSERT_EQ(Convert(source, destination), PxktResult::kOk);
          for (size_t i = 0; i < 32; ++i) {
            int n = 0;
            const Triple v = ReadFloatingSample(source.bytes.data() + i * PixelBytes(s), s, &n);
            const Triple rgb = RefYCbCrToRgb(v.a, v.b, v.c, colorimetry, n, fullRange != 0);
            // The matrix runs at the working depth of the source; its clamped result is then
            // rescaled to the destination depth.
            const std::vector<uint32_t> expected = {RefRescale(static_cast<uint32_t>(rgb.a), n, d),
                                                    RefRescale(static_cast<uint32_t>(rgb.b), n, d),
                                                    RefRescale(static_cast<uint32_t>(rgb.c), n, d)};
            ASSERT_EQ(destination.Units(3 * i, 3), expected) << "pixel " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pxkt_test

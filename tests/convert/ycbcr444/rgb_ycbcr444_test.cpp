/*
 * Checks conversion between RGB and YCbCr 4:4:4 in both directions, with packed and planar
 * layouts. Worked examples fill a 2x2 frame with one colour through RunPixelCases, while the
 * larger tests send random frames through all matrices, both ranges and many depths and compare
 * them with reference_arithmetic.h. The two directions differ in order: towards RGB the matrix
 * runs at the source's working depth and the result is rescaled, towards YCbCr the input is
 * rescaled first. Further tests cover padded rows and the sizes that must be refused.
 */
#include "convert/ycbcr444/rgb_ycbcr444.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "reference_arithmetic.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

using Function = int32_t (*)(const PXKT_Image&, PXKT_Image&);

bool IsPlanar(const Layout& f) { return f.packing == Packing::Planar; }

// Tells the spacing of packed pixels; only the RGBA order has a fourth unit.
size_t UnitsPerPixel(const Layout& f) { return f.order == PixelOrder::RGBA ? 4 : 3; }

// Places one pixel's three components at pixel i of a 2x2 frame, packed or planar.
void SetPixel(Frame& f, const Layout& format, size_t i, uint32_t a, uint32_t b, uint32_t c) {
  // The plane length is fixed at 4 units, so this works for 2x2 frames only: pixel 1 of a planar
  // frame has its components at units 1, 5 and 9.
  const size_t n = 4;
  if (IsPlanar(format)) {
    f.SetUnit(i, a);
    f.SetUnit(n + i, b);
    f.SetUnit(2 * n + i, c);
  } else {
    f.SetUnits({a, b, c}, UnitsPerPixel(format) * i);
  }
}

// For packed frames units is both the count returned and the distance between pixels, so it must
// equal the units per pixel of the layout. Planar frames ignore it and give three values.
std::vector<uint32_t> GetPixel(const Frame& f, const Layout& format, size_t i, size_t units) {
  const size_t n = 4;
  if (IsPlanar(format)) return {f.Unit(i), f.Unit(n + i), f.Unit(2 * n + i)};
  return f.Units(units * i, units);
}

// The input has three components even for RGBA, whose fourth unit RunPixelCases fills in. The
// expected output needs four values when the destination is RGBA.
struct PixelCase {
  Layout source;
  uint32_t sourceBits;
  uint32_t colorimetry;
  uint8_t fullRange;
  uint32_t in[3];
  Layout destination;
  uint32_t destinationBits;
  std::vector<uint32_t> out;
};

// Every pixel of a 2x2 frame carries the same input; all four must give the same output.
void RunPixelCases(const std::vector<PixelCase>& cases, bool colourOnSource) {
  for (const PixelCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "in " << c.in[0] << "," << c.in[1] << "," << c.in[2] << " bits " << c.sourceBits
                 << "->" << c.destinationBits << " colorimetry " << c.colorimetry << " full "
                 << int(c.fullRange));
    // Colorimetry and range under test go on the YCbCr side, and the RGB side always gets BT.709
    // at full range. A converter that read them from the wrong image would fail the rows that use
    // other settings.
    const uint32_t sc = colourOnSource ? c.colorimetry : Colorimetry::BT709;
    const uint32_t dc = colourOnSource ? Colorimetry::BT709 : c.colorimetry;
    const uint8_t sf = colourOnSource ? c.fullRange : 1;
    const uint8_t df = colourOnSource ? 1 : c.fullRange;
    Frame source(Params(2, 2, c.sourceBits, c.source, sc, sf));
    Frame destination(Params(2, 2, c.destinationBits, c.destination, dc, df));
    for (size_t i = 0; i < 4; ++i) {
      SetPixel(source, c.source, i, c.in[0], c.in[1], c.in[2]);
      // An arbitrary fourth unit: the RGBA rows expect the same YCbCr as plain RGB, so it must
      // have no influence.
      if (UnitsPerPixel(c.source) == 4) source.SetUnit(4 * i + 3, 0x1234);
    }
    ASSERT_EQ(Convert(source, destination), PxktResult::kOk);
    for (size_t i = 0; i < 4; ++i) {
      // The length of the expected list also sets the pixel stride, so a list of three for an RGBA
      // destination would read the wrong units from pixel 1 on.
      EXPECT_EQ(GetPixel(destination, c.destination, i, c.out.size()), c.out) << "pixel " << i;
    }
  }
}

// With BT.709 in limited range, Y 63, Cb 102, Cr 240 first expands to 55, -30 and about 127.5; red
// then exceeds 255 and is clamped. The MSB rows start from 0x8000, which is 128 after a shift by 8
// and 512 after a shift by 6. Unknown colorimetry gives black, but A is still filled.
TEST(YCbCr444ToRGB, WorkedExamples) {
  using namespace Colorimetry;
  RunPixelCases(
      {
          {kPacked444, 8, BT709, 1, {128, 128, 128}, kRgb, 8, {128, 128, 128}},
          {kPlanar444, 8, BT709, 0, {16, 128, 128}, kRgb, 8, {0, 0, 0}},
          {kPlanar444, 8, BT709, 0, {235, 128, 128}, kRgb, 8, {255, 255, 255}},
          {kPacked444, 8, BT601, 0, {235, 128, 128}, kRgb, 8, {255, 255, 255}},
          {kPacked444, 8, BT601, 0, {16, 128, 128}, kRgb, 8, {0, 0, 0}},
          {kPacked444, 8, BT709, 1, {54, 99, 255}, kRgb, 8, {254, 0, 0}},
          {kPacked444, 8, BT709, 0, {63, 102, 240}, kRgb, 8, {255, 1, 0}},
          {kPacked444, 8, BT601, 0, {81, 90, 240}, kRgb, 8, {254, 0, 0}},
          {kPacked444, 10, BT709, 0, {940, 512, 512}, kRgb, 10, {1020, 1020, 1020}},
          // An MSB source is converted at 16 bits, then shifted down.
          {kPacked444Msb, 10, BT709, 1, {0x8000, 0x8000, 0x8000}, kRgb, 8, {128, 128, 128}},
          {kPacked444Msb, 10, BT709, 1, {0x8000, 0x8000, 0x8000}, kRgb, 10, {512, 512, 512}},
          {kPacked444Msb, 10, BT709, 1, {0x8000, 0x8000, 0x8000}, kRgb, 16, {32768, 32768, 32768}},
          // A gets the full storage value, not the depth's maximum.
          {kPlanar444, 8, BT709, 0, {235, 128, 128}, kRgba, 10, {1023, 1023, 1023, 65535}},
          {kPlanar444, 8, BT709, 0, {235, 128, 128}, kRgba, 8, {255, 255, 255, 255}},
          {kPacked444, 8, Unknown, 1, {200, 50, 60}, kRgb, 8, {0, 0, 0}},
          {kPlanar444, 12, Unknown, 1, {200, 50, 60}, kRgba, 12, {0, 0, 0, 65535}},
      },
      true);
}

// Limited-range red in BT.709 gives Y = 0.2126 * 219 + 16 = 62.6, so 63. A 16-bit 65535 is shifted
// down to 255 before the matrix and so matches the 8-bit result, and 6-bit white 63 is scaled up
// to 255.
TEST(RGBToYCbCr444, WorkedExamples) {
  using namespace Colorimetry;
  RunPixelCases(
      {
          {kRgb, 8, BT709, 1, {255, 0, 0}, kPacked444, 8, {54, 99, 255}},
          {kRgb, 8, BT709, 0, {255, 0, 0}, kPacked444, 8, {63, 102, 240}},
          {kRgb, 8, BT601, 0, {255, 255, 255}, kPacked444, 8, {235, 128, 128}},
          {kRgb, 8, BT601, 0, {0, 0, 0}, kPlanar444, 8, {16, 128, 128}},
          {kRgb, 8, BT709, 1, {128, 128, 128}, kPlanar444, 8, {128, 128, 128}},
          {kRgb, 10, BT2020, 0, {1023, 1023, 1023}, kPacked444, 10, {943, 512, 512}},
          // RGB is rescaled before the matrix: 8-bit white is 1023 at 10 bits, then Y = 943.
          {kRgb, 8, BT601, 0, {255, 255, 255}, kPlanar444, 10, {943, 512, 512}},
          {kRgb, 6, BT601, 1, {63, 63, 63}, kPacked444, 8, {255, 128, 128}},
          {kRgba, 8, BT709, 1, {255, 0, 0}, kPacked444, 8, {54, 99, 255}},
          {kRgba, 16, BT709, 1, {65535, 0, 0}, kPlanar444, 8, {54, 99, 255}},
          {kRgb, 8, Unknown, 1, {255, 0, 0}, kPacked444, 8, {0, 0, 0}},
      },
      false);
}

TEST(RGBToYCbCr444, PaddedSourceRowsGiveTheDenseResult) {
  // 10-bit "RGBA" 2x2: rows of 16 bytes, padded to 22; the stride is size / height.
  const PXKT_ImageParameters rgba = Params(2, 2, 10, kRgba);
  // Two pixels of four 2-byte units make 16 bytes, and six bytes of padding follow. The source
  // then has 44 bytes, and 44 / 2 rows gives the stride of 22.
  const size_t rowBytes = 16, paddedRowBytes = 22;
  Frame dense(rgba);
  Frame padded(rgba, 2 * paddedRowBytes);
  for (size_t j = 0; j < 16; ++j) {
    // The largest value is 61 * 15 + 7 = 922, which still fits in 10 bits.
    const uint32_t value = static_cast<uint32_t>(61 * j + 7);
    dense.SetUnit(j, value);
    // Maps a byte offset in the dense frame to the padded one: unit 8 starts at byte 16, the first
    // of row 1, and lands at 22. The low byte is stored first.
    const size_t at = (2 * j) / rowBytes * paddedRowBytes + (2 * j) % rowBytes;
    padded.bytes[at] = static_cast<uint8_t>(value);
    padded.bytes[at + 1] = static_cast<uint8_t>(value >> 8);
  }
  for (const Layout& destinationFormat : {kPacked444, kPlanar444}) {
    Frame fromDense(Params(2, 2, 10, destinationFormat));
    Frame fromPadded(Params(2, 2, 10, destinationFormat));
    ASSERT_EQ(Convert(dense, fromDense), PxktResult::kOk);
    ASSERT_EQ(Convert(padded, fromPadded), PxktResult::kOk);
    EXPECT_EQ(fromPadded.bytes, fromDense.bytes);
    // Guards against a false pass in which neither call wrote anything and both destinations kept
    // their fill.
    EXPECT_NE(fromDense.bytes, std::vector<uint8_t>(fromDense.bytes.size(), kFill));
  }
}

// Size rules differ by converter. Packed YCbCr to RGB wants both sizes exact, while planar to RGB
// accepts larger buffers, and both report kErrMismatch. RGB to packed accepts a larger destination
// and reports kErrFailed when something is short. Planar layouts need even width and height
// although their chroma is not subsampled.
TEST(YCbCr444AndRGB, ResultCodes) {
  const auto packed8 = Params(2, 2, 8, kPacked444);
  const auto planar8 = Params(2, 2, 8, kPlanar444);
  const auto rgb8 = Params(2, 2, 8, kRgb);
  const auto rgba16 = Params(2, 2, 16, kRgba);
  // The short RGB sources fail through their row stride: 11 bytes over 2 rows gives 5, less than
  // the 6 bytes of a row, and 31 over 2 gives 15 where RGBA at 16 bits needs 16.
  const CodeCase cases[] = {
      {"packed exact", packed8, 12, rgb8, 12, PxktResult::kOk},
      {"packed source one byte long", packed8, 13, rgb8, 12, PxktResult::kErrMismatch},
      {"packed source one byte short", packed8, 11, rgb8, 12, PxktResult::kErrMismatch},
      {"packed destination one byte long", packed8, 12, rgb8, 13, PxktResult::kErrMismatch},
      {"packed destination one byte short", packed8, 12, rgb8, 11, PxktResult::kErrMismatch},
      {"planar odd width", Params(3, 2, 8, kPlanar444), -1, Params(3, 2, 8, kRgb), -1,
       PxktResult::kErrMismatch},
      {"planar odd height", Params(2, 3, 8, kPlanar444), -1, Params(2, 3, 8, kRgb), -1,
       PxktResult::kErrMismatch},
      {"planar larger buffers", planar8, 20, rgba16, 40, PxktResult::kOk},
      {"planar source short", planar8, 11, rgba16, 32, PxktResult::kErrMismatch},
      {"planar destination short", planar8, 12, rgba16, 31, PxktResult::kErrMismatch},
      {"to packed destination short", rgb8, 12, packed8, 11, PxktResult::kErrFailed},
      {"to packed larger destination", rgb8, 12, packed8, 13, PxktResult::kOk},
      {"to packed source rows short", rgb8, 11, packed8, 12, PxktResult::kErrFailed},
      {"to planar odd width", Params(1, 2, 8, kRgb), -1, Params(1, 2, 8, kPlanar444), -1,
       PxktResult::kErrMismatch},
      {"to planar odd height", Params(2, 1, 8, kRgb), -1, Params(2, 1, 8, kPlanar444), -1,
       PxktResult::kErrMismatch},
      {"to planar destination short", rgb8, 12, planar8, 11, PxktResult::kErrMismatch},
      {"to planar source rows short", rgba16, 31, planar8, 12, PxktResult::kErrMismatch},
  };
  ExpectCodes(cases);
}

// Depths 8 to 16; 9 has no frame layout (its size rule takes bytes, its unit a word).
const uint32_t kDepths[] = {8, 10, 11, 12, 13, 14, 15, 16};

// The depths registered for both directions. 6 bits is registered for RGB sources too, but kDepths
// does not contain it.
bool Registered(uint32_t bits) { return bits == 8 || bits == 10 || bits == 12 || bits == 16; }

// Through the registry where the pair is registered, directly otherwise.
int32_t ConvertAnyDepth(Function f, Frame& source, Frame& destination) {
  // Both depths must be registered: 11 to 8 bits, for example, has no entry and takes the direct
  // call.
  if (Registered(source.image.bitsPerComponent) && Registered(destination.image.bitsPerComponent)) {
    return Convert(source, destination);
  }
  return f(source.image, destination.image);
}

constexpr uint32_t kWidth = 8, kHeight = 4, kPixels = kWidth * kHeight;

// Gives three units for each of the 32 pixels, with maxValue included in the range. The same
// generator is passed on from call to call, so each combination gets new samples while a run can
// be repeated.
std::vector<uint32_t> RandomUnits(std::mt19937& rng, uint32_t maxValue) {
  std::uniform_int_distribution<uint32_t> pick(0, maxValue);
  std::vector<uint32_t> v(3 * kPixels);
  for (uint32_t& x : v) x = pick(rng);
  // The extremes are where the clamps act.
  for (uint32_t i = 0; i < 6; ++i) v[i] = (i < 3) ? 0 : maxValue;
  return v;
}

// Every destination is packed RGB. The two source layouts differ in working depth, which decides
// the range of the samples, the matrix arithmetic and the rescaling that follows.
TEST(YCbCr444ToRGB, MatchesThePlainFormulasOverEveryColorimetryRangeAndDepth) {
  std::mt19937 rng(444);
  for (const Layout& format : {kPacked444, kPacked444Msb}) {
    for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
      for (uint8_t fullRange : {0, 1}) {
        for (uint32_t s : kDepths) {
          for (uint32_t d : kDepths) {
            SCOPED_TRACE(::testing::Message()
                         << "alignment " << format.alignment << " " << colorimetry << " full "
                         << int(fullRange) << " " << s << "->" << d);
            Frame source(Params(kWidth, kHeight, s, format, colorimetry, fullRange));
            Frame destination(Params(kWidth, kHeight, d, kRgb));
            const bool msb = format.alignment == Alignment::MSB;
            // An MSB source above 8 bits is treated as full 16-bit words whatever its nominal
            // depth, so a 10-bit one gets samples up to 65535. Other sources work at their own
            // depth.
            const int n = msb ? (s <= 8 ? 8 : 16) : static_cast<int>(s);
            const std::vector<uint32_t> in = RandomUnits(rng, (1u << n) - 1);
            for (uint32_t i = 0; i < in.size(); ++i) source.SetUnit(i, in[i]);
            ASSERT_EQ(ConvertAnyDepth(pxkt::ConvertYCbCr444ToRGB, source, destination),
                      PxktResult::kOk);
            for (uint32_t i = 0; i < kPixels; ++i) {
              const Triple rgb = RefYCbCrToRgb(in[3 * i], in[3 * i + 1], in[3 * i + 2], colorimetry,
                                               n, fullRange != 0);
              // Rescaling comes after the matrix and its clamp: from 16 to 10 bits it is a shift
              // by 6, from 8 to 10 a multiplication by 1023 / 255 with rounding.
              const std::vector<uint32_t> expected = {
                  RefRescale(static_cast<uint32_t>(rgb.a), n, d),
                  RefRescale(static_cast<uint32_t>(rgb.b), n, d),
                  RefRescale(static_cast<uint32_t>(rgb.c), n, d)};
              // A mismatch ends the whole test at the first wrong pixel, and the trace above names
              // the combination.
              ASSERT_EQ(destination.Units(3 * i, 3), expected) << "pixel " << i;
            }
          }
        }
      }
    }
  }
}

// Covers packed destinations; planar ones are checked by the worked examples and the padded-row
// test. Colorimetry and range are set on the destination here, since that is the YCbCr side.
TEST(RGBToYCbCr444, MatchesThePlainFormulasOverEveryColorimetryRangeAndDepth) {
  std::mt19937 rng(4444);
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    for (uint8_t fullRange : {0, 1}) {
      for (uint32_t s : kDepths) {
        for (uint32_t d : kDepths) {
          SCOPED_TRACE(::testing::Message()
                       << colorimetry << " full " << int(fullRange) << " " << s << "->" << d);
          Frame source(Params(kWidth, kHeight, s, kRgb));
          Frame destination(Params(kWidth, kHeight, d, kPacked444, colorimetry, fullRange));
          // The samples span the source depth s, while the matrix below works at the destination
          // depth d.
          const std::vector<uint32_t> in = RandomUnits(rng, (1u << s) - 1);
          for (uint32_t i = 0; i < in.size(); ++i) source.SetUnit(i, in[i]);
          ASSERT_EQ(ConvertAnyDepth(pxkt::ConvertRGBToYCbCr444, source, destination),
                    PxktResult::kOk);
          const int n = static_cast<int>(d);
          for (uint32_t i = 0; i < kPixels; ++i) {
            // The components are rescaled first, so the matrix result is already at depth d and
            // needs no further change. Doing it the other way round would give different values:
            // 8-bit white in limited range is 943 at 10 bits this way, but 235 rescaled afterwards
            // would also be 943 while other colours would round differently.
            const Triple ycc =
                RefRgbToYCbCr(RefRescale(in[3 * i], s, n), RefRescale(in[3 * i + 1], s, n),
                              RefRescale(in[3 * i + 2], s, n), colorimetry, n, fullRange != 0);
            const std::vector<uint32_t> expected = {static_cast<uint32_t>(ycc.a),
                                                    static_cast<uint32_t>(ycc.b),
                                                    static_cast<uint32_t>(ycc.c)};
            ASSERT_EQ(destination.Units(3 * i, 3), expected) << "pixel " << i;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace pxkt_test

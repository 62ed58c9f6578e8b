// Packed RGB to a luma-only plane.
#include <gtest/gtest.h>

#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

// Runs a table of small packed RGB images through the conversion to a luma-only plane and checks
// the bytes or the error code. Each row pairs a source format and its pixels with a Luma
// destination, whose colorimetry, range and depth decide the expected values.
Format Luma(uint32_t bits, uint32_t sampling = Sampling::Sampling444) {
  return {bits, ColorFormat::YOnly, sampling, Packing::Planar, PixelOrder::YOnly, Alignment::LSB};
}

const Format kRgb8 = Rgb(8, PixelOrder::RGB, Alignment::LSB);

TEST(RGBToLuma, UsesTheDestinationMatrixRangeAndDepth) {
  using namespace Colorimetry;
  // Red in BT.709 gives 0.2126 x 255 = 54.2, so 54 at full range, and 16 + 0.2126 x 219 = 62.6, so
  // 63 at limited range. For 10 bits, white becomes 1023 first, then 64 + 1023 x 219 / 255 =
  // 942.6, so 943. The short buffers miss by one byte: 5 of the 6 source bytes, and 3 of the 4
  // that two 16-bit lumas need.
  RunConvertCases({
      {"white, BT.601, full range", kRgb8, 1, 1, {255, 255, 255}, Luma(8), {255}, 0, -1, BT601, 1},
      {"white, BT.601, limited range",
       kRgb8,
       1,
       1,
       {255, 255, 255},
       Luma(8),
       {235},
       0,
       -1,
       BT601,
       0},
      {"red, BT.709, full range", kRgb8, 1, 1, {255, 0, 0}, Luma(8), {54}, 0, -1, BT709, 1},
      {"red, BT.709, limited range", kRgb8, 1, 1, {255, 0, 0}, Luma(8), {63}, 0, -1, BT709, 0},
      {"rescaled before the matrix",
       kRgb8,
       1,
       1,
       {255, 255, 255},
       Luma(10),
       WordBytes({943}),
       0,
       -1,
       BT601,
       0},
      {"16-bit source to 8-bit luma",
       Rgb(16, PixelOrder::RGB, Alignment::LSB),
       1,
       1,
       WordBytes({65535, 65535, 65535}),
       Luma(8),
       {255},
       0,
       -1,
       BT2020,
       1},
      {"4:2:0 key still gives a full plane",
       kRgb8,
       2,
       2,
       {255, 255, 255, 0, 0, 0, 255, 0, 0, 128, 128, 128},
       Luma(8, Sampling::Sampling420),
       {255, 0, 54, 128},
       0,
       -1,
       BT709,
       1},
      {"unknown colorimetry gives black",
       kRgb8,
       2,
       1,
       {255, 255, 255, 9, 9, 9},
       Luma(8, Sampling::Unspecified),
       {0, 0},
       0,
       -1,
       Unknown,
       1},
      {"source short of its pixels",
       kRgb8,
       2,
       1,
       {1, 2, 3, 4, 5},
       Luma(8),
       {},
       PxktResult::kErrMismatch},
      {"destination short of its plane",
       kRgb8,
       2,
       1,
       {1, 2, 3, 4, 5, 6},
       Luma(16),
       {},
       PxktResult::kErrMismatch,
       3},
  });
}

}  // namespace
}  // namespace pxkt_test

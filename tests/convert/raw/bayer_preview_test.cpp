// Colour preview of RGGB raw "QVARX" frames.
#include <gtest/gtest.h>

#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

const Format kBgra8 = Rgb(8, PixelOrder::BGRA, Alignment::MSB);

Format Bayer(uint32_t bits) { return RawQVARX(bits, Sampling::Sampling444); }

// B, G, R per pixel; the fourth byte is always 0.
std::vector<uint8_t> Bgr0(std::initializer_list<std::initializer_list<uint8_t>> pixels) {
  std::vector<uint8_t> bytes;
  for (const auto& p : pixels) {
    bytes.insert(bytes.end(), p.begin(), p.end());
    // The zero makes each pixel four bytes: {200, 55, 100} becomes 200, 55, 100, 0.
    bytes.push_back(0);
  }
  return bytes;
}

TEST(BayerPreview, DemosaicsTwoByTwoCells) {
  // Each pixel takes red, blue and the halved sum of two greens from its own line pair and the
  // sample to its right. In the first case, samples 100 50 / 60 200 give blue 200, green (50 + 60)
  // / 2 = 55 and red 100. The 12-bit greens 0xFFF0 and 0x0010 add up to 0x10000, which 16 bits
  // cannot hold; halved, the high byte is 128. Halves are cut: 3 and 6 give 4.
  RunConvertCases({
      {"each row of a pair uses the same two rows",
       Bayer(8),
       4,
       2,
       {100, 50, 110, 0, 52, 0, 0, 0, 60, 200, 62, 0, 210, 0, 0, 0},
       kBgra8,
       Join({Bgr0({{200, 55, 100}, {200, 56, 110}, {210, 57, 110}, {210, 131, 52}}),
             Bgr0({{200, 55, 100}, {200, 56, 110}, {210, 57, 110}, {210, 131, 52}})})},
      {"deep greens add whole words", Bayer(12), 2, 2, WordBytes({0x1000, 0xFFF0, 0x0010, 0x2000}),
       kBgra8,
       Join({Bgr0({{0x20, 128, 0x10}, {0x20, 143, 0xFF}}),
             Bgr0({{0x20, 128, 0x10}, {0x20, 143, 0xFF}})})},
      {"6-bit samples stay within 6 bits", Bayer(6), 3, 2, std::vector<uint8_t>(8, 0xFF), kBgra8,
       Bgr0({{63, 63, 63}, {63, 63, 63}, {63, 63, 63}, {63, 63, 63}, {63, 63, 63}, {63, 63, 63}})},
      {"10-bit samples use their high byte",
       Bayer(10),
       2,
       2,
       {0x40, 0x80, 0, 0xFF, 0x20, 0x10, 0, 0xFF},
       kBgra8,
       Join({Bgr0({{0x10, 0x50, 0x40}, {0x10, 0x48, 0x80}}),
             Bgr0({{0x10, 0x50, 0x40}, {0x10, 0x48, 0x80}})})},
      // The parity runs on across lines, and a line's last sample is its own neighbour.
      {"odd width",
       Bayer(8),
       3,
       2,
       {1, 2, 3, 0, 4, 5, 6, 0},
       kBgra8,
       Bgr0({{5, 3, 1}, {5, 4, 3}, {6, 4, 3}, {4, 3, 2}, {6, 4, 2}, {6, 4, 3}})},
      {"an odd height's last line pairs with itself",
       Bayer(8),
       2,
       3,
       {10, 20, 0, 0, 30, 40, 0, 0, 50, 60, 0, 0},
       kBgra8,
       Bgr0({{40, 25, 10}, {40, 30, 20}, {40, 25, 10}, {40, 30, 20}, {60, 55, 50}, {60, 60, 60}})},
  });
}

TEST(BayerPreview, ChecksBuffers) {
  constexpr int32_t kMismatch = PxktResult::kErrMismatch;
  // A bad size is refused with kMismatch before any pixel is expected. The last case passes those
  // checks: 12 bytes are whole pixels and more than the 8 source bytes, but six pixels need 24.
  // The first group's three pixels are written, the third using sample 4 of the next group, and
  // the result is kErrFailed.
  RunConvertCases({
      {"destination of the source's size", Bayer(8), 3, 1, {1, 2, 3, 4}, kBgra8, {}, kMismatch, 4},
      {"destination not whole pixels", Bayer(8), 3, 1, {1, 2, 3, 4}, kBgra8, {}, kMismatch, 10},
      {"empty source", Bayer(8), 3, 1, {}, kBgra8, {}, kMismatch},
      {"frame without width", Bayer(8), 0, 1, {1, 2, 3, 4}, kBgra8, {}, kMismatch, 8},
      {"source short of its lines", Bayer(8), 3, 2, {1, 2, 3, 4}, kBgra8, {}, kMismatch},
      {"destination runs out after the first group",
       Bayer(8),
       6,
       1,
       {1, 2, 3, 0, 4, 5, 6, 0},
       kBgra8,
       Bgr0({{2, 1, 1}, {2, 2, 3}, {4, 3, 3}}),
       PxktResult::kErrFailed,
       12},
  });
}

}  // namespace
}  // namespace pxkt_test

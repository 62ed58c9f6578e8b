/*
 * Checks chroma reduction from planar 4:4:4 to 4:2:2 and 4:2:0 against a slow per-sample model.
 * For each mode, depth pair and size, the test fills a source with seeded random samples, converts
 * it through PXKT_Convert or PXKT_Convert_3Tap, and has Reference compute the expected samples
 * from the same source. Reference emits the luma plane and then the two chroma planes, so an index
 * into its result is also a sample index in the destination.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "convert/common/colour_arithmetic.h"
#include "pxkt.h"

namespace {

// image.data points into bytes, so bytes must not be reallocated once the constructor has run.
struct Planar {
  std::vector<uint8_t> bytes;
  PXKT_Image image{};
  Planar(uint32_t w, uint32_t h, uint32_t bits, uint32_t sampling) {
    image.width = w;
    image.height = h;
    image.bitsPerComponent = static_cast<uint8_t>(bits);
    image.colorFormat = ColorFormat::YCbCr;
    image.sampling = sampling;
    image.packing = Packing::Planar;
    image.order = PixelOrder::YCbCr;
    image.alignment = Alignment::LSB;
    image.fullRange = 1;
    // The size is computed from the fields set above, so they must all be in place first.
    bytes.assign(static_cast<size_t>(PXKT_GetRequiredBufferSize(&image)), 0xEE);
    image.data = bytes.data();
    image.size = bytes.size();
  }
  uint32_t Get(uint64_t i) const {
    // i counts samples, not bytes. Above 8 bits a sample is two bytes, low byte first: 0x34, 0x12
    // reads as 0x1234.
    return image.bitsPerComponent <= 8 ? bytes[i] : bytes[2 * i] | (bytes[2 * i + 1] << 8);
  }
  void Set(uint64_t i, uint32_t v) {
    if (image.bitsPerComponent <= 8) {
      bytes[i] = static_cast<uint8_t>(v);
    } else {
      bytes[2 * i] = static_cast<uint8_t>(v);
      bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
  }
};

// Plain per-sample references of both modes, written from their definitions.
std::vector<uint32_t> Reference(const Planar& src, uint32_t d, bool sub420, bool threeTap) {
  const uint32_t w = src.image.width, h = src.image.height;
  const uint64_t n = uint64_t{w} * h;
  const int s = src.image.bitsPerComponent;
  std::vector<uint32_t> out;
  for (uint64_t i = 0; i < n; ++i) {
    // The three-tap mode carries luma over unscaled; only the plain mode changes the depth.
    out.push_back(threeTap ? src.Get(i) : pxkt::RescaleDepth(src.Get(i), s, static_cast<int>(d)));
  }
  for (int plane = 1; plane <= 2; ++plane) {
    for (uint32_t y = 0; y < h; y += sub420 ? 2 : 1) {
      for (uint32_t x = 0; x < w; x += 2) {
        const auto at = [&](uint32_t yy, uint32_t xx) {
          return src.Get(plane * n + uint64_t{yy} * w + xx);
        };
        if (!threeTap) {
          // The plain mode keeps the left sample of each pair and, for 4:2:0, the upper row.
          out.push_back(pxkt::RescaleDepth(at(y, x), s, static_cast<int>(d)));
          continue;
        }
        const auto tap = [&](uint32_t yy) {
          // Weights 1-2-1 sum to 4, hence the shift: 10, 20, 41 gives 91 >> 2 = 22. The first
          // column stands in for its missing left neighbour; x + 1 stays inside the row because
          // the widths are even.
          return (at(yy, x == 0 ? 0 : x - 1) + 2 * at(yy, x) + at(yy, x + 1)) >> 2;
        };
        // The two rows are truncated separately before the mean, so taps 5 and 6 give 5. One
        // combined shift could round differently.
        out.push_back(sub420 ? (tap(y) + tap(y + 1)) >> 1 : tap(y));
      }
    }
  }
  return out;
}

TEST(ChromaSubsampleReference, BothModesEqualPlainReferencesAtEveryDepthPair) {
  std::mt19937 rng(5);
  for (bool sub420 : {false, true}) {
    for (bool threeTap : {false, true}) {
      for (uint32_t s : {8u, 10u, 12u, 16u}) {
        for (uint32_t d : {8u, 10u, 12u, 16u}) {
          // Three-tap values are not rescaled, so only depths with the same unit width are paired:
          // 10 to 16 runs, 8 to 10 is skipped.
          if (threeTap && (s > 8) != (d > 8)) continue;
          // 2100 columns: a chroma row of 1050 samples, past a block of the byte widening.
          for (uint32_t w : {2u, 6u, 34u, 70u, 2100u}) {
            for (uint32_t h : {2u, 4u, 10u}) {
              Planar src(w, h, s, Sampling::Sampling444);
              // The mask keeps each sample inside its depth, 0x3FF at 10 bits.
              for (uint64_t i = 0; i < 3ull * w * h; ++i) src.Set(i, rng() & ((1u << s) - 1));
              Planar dst(w, h, d, sub420 ? Sampling::Sampling420 : Sampling::Sampling422);
              const int32_t rc = threeTap ? PXKT_Convert_3Tap(&src.image, &dst.image)
                                          : PXKT_Convert(&src.image, &dst.image);
              ASSERT_EQ(rc, 0) << sub420 << threeTap << s << "->" << d;
              const std::vector<uint32_t> expected = Reference(src, d, sub420, threeTap);
              for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(dst.Get(i), expected[i] & (d <= 8 ? 0xFFu : 0xFFFFu))
                    << "420 " << sub420 << " 3tap " << threeTap << " " << s << "->" << d << " " << w
                    << "x" << h << " at " << i;
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace

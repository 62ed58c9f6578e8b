// The block walks' reads and writes, with a row that hands its inputs straight on, so that what
// arrives is what the walk gathered and scattered: each unit lands in its own array and place,
// bytes keep a value's low bits, a fourth unit is all ones, nothing is written past the run.
// Runs end inside a chunk, on one, and past a block, and start at an offset; the baseline walk
// and, on processors with AVX2, the vector walk give the same bytes.
#include "convert/common/colour_block_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace pxkt_test {
namespace {

using pxkt::kColourBlock;

uint64_t PassOn(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, uint16_t* r, uint16_t* g,
                uint16_t* b, uint64_t count, const pxkt::YCbCrToRgbBlockForm&) {
  for (uint64_t i = 0; i < count; ++i) {
    r[i] = y[i];
    g[i] = cb[i];
    b[i] = cr[i];
  }
  return count;
}

uint64_t PassOnLuma(const uint16_t* r, const uint16_t*, const uint16_t*, uint16_t* y, uint16_t*,
                    uint16_t*, uint64_t count, const pxkt::RgbToYCbCrBlockForm&) {
  for (uint64_t i = 0; i < count; ++i) y[i] = r[i];
  return count;
}

const uint64_t kCounts[] = {
    1, 31, 32, 33, 95, kColourBlock, kColourBlock + 1, 3 * kColourBlock - 7};
constexpr uint64_t kFirst = 5;  // pixels before the run, which the walk must leave alone
constexpr uint8_t kFill = 0xA5;

std::vector<uint8_t> Random(size_t bytes, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(bytes);
  for (uint8_t& b : v) b = static_cast<uint8_t>(g());
  return v;
}

pxkt::YCbCrToRgbBlocks BlocksOf(pxkt::YCbCrToRgbBlockRow row,
                                const pxkt::YCbCrToRgbBlockForm& form) {
  return {row, form};
}
pxkt::RgbToYCbCrBlocks BlocksOf(pxkt::RgbToYCbCrBlockRow row,
                                const pxkt::RgbToYCbCrBlockForm& form) {
  return {row, form};
}

// Runs pixels [kFirst, kFirst + count) through both walks (the vector one where it runs).
template <typename Row, typename Form, typename Source, typename Destination>
void BothWalks(Row row, const Form& form, uint64_t count, const Source& source,
               const Destination& destination, bool chroma, const std::function<void()>& reset,
               const std::function<void(const char*)>& check) {
  const auto blocks = BlocksOf(row, form);
  ASSERT_TRUE(blocks);
  reset();
  pxkt::detail::ColourBlocksBaseline(blocks, kFirst, count, source, destination, chroma);
  check("baseline walk");
  if (!pxkt::CpuHasAvx2()) return;
  reset();
  pxkt::detail::ColourBlocksAvx2(blocks, kFirst, count, source, destination, chroma);
  check("AVX2 walk");
}

const pxkt::YCbCrToRgbBlockForm& AnyForm() {
  static const pxkt::YCbCrToRgbBlockForm form(1, 8, 8, true);
  return form;
}

// Each source layout read into three arrays, written out as three words a pixel.
template <typename S, typename Source>
void CheckSource(const char* name, uint32_t units, bool planar) {
  for (uint64_t count : kCounts) {
    SCOPED_TRACE(std::string(name) + ", " + std::to_string(count) + " pixels");
    const uint64_t pixels = kFirst + count;
    const std::vector<uint8_t> in =
        Random(pixels * units * sizeof(S), static_cast<uint32_t>(count));
    // Refilled in place, so the destination's address stays.
    std::vector<uint8_t> out((pixels + 1) * 6);
    const auto reset = [&] { std::fill(out.begin(), out.end(), kFill); };
    const Source source{in.data(), planar ? pixels : 0};
    const auto check = [&](const char* walk) {
      SCOPED_TRACE(walk);
      for (uint64_t i = 0; i < pixels + 1; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
          const uint32_t got = pxkt::LoadUnit<uint16_t>(out.data(), 3 * i + k);
          if (i < kFirst || i == pixels) {
            ASSERT_EQ(got, kFill * 0x101u) << "pixel " << i << " written outside the run";
            continue;
          }
          const uint64_t at = planar ? k * pixels + i : uint64_t{units} * i + k;
          ASSERT_EQ(got, pxkt::LoadUnit<S>(in.data(), at)) << "pixel " << i << " unit " << k;
        }
      }
    };
    BothWalks(&PassOn, AnyForm(), count, source,
              pxkt::InterleavedDestination<uint16_t, 3>{out.data()}, true, reset, check);
    if (::testing::Test::HasFailure()) return;
  }
}

template <typename S, uint32_t kUnits>
struct Interleaved : pxkt::InterleavedSource<S, kUnits> {
  Interleaved(const uint8_t* data, uint64_t) : pxkt::InterleavedSource<S, kUnits>{data} {}
};

TEST(ColourBlockWalk, SourcesGiveEachUnitToItsArray) {
  CheckSource<uint8_t, Interleaved<uint8_t, 3>>("3 bytes a pixel", 3, false);
  CheckSource<uint16_t, Interleaved<uint16_t, 3>>("3 words a pixel", 3, false);
  CheckSource<uint8_t, Interleaved<uint8_t, 4>>("4 bytes a pixel", 4, false);
  CheckSource<uint16_t, Interleaved<uint16_t, 4>>("4 words a pixel", 4, false);
  CheckSource<uint8_t, pxkt::PlanarSource<uint8_t>>("byte planes", 3, true);
  CheckSource<uint16_t, pxkt::PlanarSource<uint16_t>>("word planes", 3, true);
}

// Three word planes written out in each destination layout.
template <typename D, typename Destination>
void CheckDestination(const char* name, uint32_t units, bool planar, bool lumaOnly = false) {
  for (uint64_t count : kCounts) {
    SCOPED_TRACE(std::string(name) + ", " + std::to_string(count) + " pixels");
    const uint64_t pixels = kFirst + count;
    const std::vector<uint8_t> in = Random(pixels * 3 * 2, static_cast<uint32_t>(count) + 99);
    const pxkt::PlanarSource<uint16_t> source{in.data(), pixels};
    // A planar destination keeps one spare unit after each plane.
    const uint64_t plane = pixels + 1;
    std::vector<uint8_t> out((planar ? 3 * plane : units * plane) * sizeof(D));
    const auto reset = [&] { std::fill(out.begin(), out.end(), kFill); };
    const auto check = [&](const char* walk) {
      SCOPED_TRACE(walk);
      const uint32_t fill = sizeof(D) == 1 ? kFill : kFill * 0x101u;
      for (uint64_t i = 0; i < plane; ++i) {
        for (uint32_t k = 0; k < units; ++k) {
          const uint64_t at = planar ? k * plane + i : uint64_t{units} * i + k;
          const uint32_t got = pxkt::LoadUnit<D>(out.data(), at);
          uint32_t want = fill;
          if (i >= kFirst && i < pixels && !(lumaOnly && k > 0)) {
            want = k == 3 ? pxkt::kUnitAllOnes<D>
                          : pxkt::LoadUnit<uint16_t>(in.data(), k * pixels + i) &
                                pxkt::kUnitAllOnes<D>;
          }
          ASSERT_EQ(got, want) << "pixel " << i << " unit " << k;
        }
      }
    };
    if constexpr (std::is_same_v<Destination, pxkt::LumaDestination<D>>) {
      static const pxkt::RgbToYCbCrBlockForm form(1, 8, 8, true);
      BothWalks(&PassOnLuma, form, count, source, Destination{out.data()}, false, reset, check);
    } else if constexpr (std::is_same_v<Destination, pxkt::PlanarDestination<D>>) {
      BothWalks(&PassOn, AnyForm(), count, source, Destination{out.data(), plane}, true, reset,
                check);
    } else {
      BothWalks(&PassOn, AnyForm(), count, source, Destination{out.data()}, true, reset, check);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(ColourBlockWalk, DestinationsPutEachArrayInItsPlace) {
  using pxkt::InterleavedDestination;
  using pxkt::LumaDestination;
  using pxkt::PlanarDestination;
  CheckDestination<uint8_t, InterleavedDestination<uint8_t, 3>>("3 bytes a pixel", 3, false);
  CheckDestination<uint16_t, InterleavedDestination<uint16_t, 3>>("3 words a pixel", 3, false);
  CheckDestination<uint8_t, InterleavedDestination<uint8_t, 4>>("4 bytes a pixel", 4, false);
  CheckDestination<uint16_t, InterleavedDestination<uint16_t, 4>>("4 words a pixel", 4, false);
  CheckDestination<uint8_t, PlanarDestination<uint8_t>>("byte planes", 3, true);
  CheckDestination<uint16_t, PlanarDestination<uint16_t>>("word planes", 3, true);
  CheckDestination<uint8_t, LumaDestination<uint8_t>>("a byte luma plane", 3, true, true);
  CheckDestination<uint16_t, LumaDestination<uint16_t>>("a word luma plane", 3, true, true);
}

}  // namespace
}  // namespace pxkt_test

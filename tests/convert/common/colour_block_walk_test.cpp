// The block walks' reads and writes, with a row that hands its inputs straight on, so that what
// arrives is what the walk gathered and scattered: each unit lands in its own array and place,
// bytes keep a value's low bits, a fourth unit is all ones, nothing is written past the run.
// Runs end inside a chunk, on one, and past a block, and start at an offset; the baseline walk
// and, on processors with AVX2, the vector walk give the same bytes.
#include "convert/common/colour_block_walk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace pxkt_test {
namespace {

using pxkt::kColourBlock;

// Copies the three inputs to the three outputs in order, so output unit k of a pixel must equal
// source unit k. That lets the checks below predict each byte from its index alone, with no colour
// arithmetic, and the form goes unused.
uint64_t PassOn(const uint16_t* y, const uint16_t* cb, const uint16_t* cr, uint16_t* r, uint16_t* g,
                uint16_t* b, uint64_t count, const pxkt::YCbCrToRgbBlockForm&) {
  for (uint64_t i = 0; i < count; ++i) {
    r[i] = y[i];
    g[i] = cb[i];
    b[i] = cr[i];
  }
  return count;
}

// Passes on only the first array and leaves the two chroma outputs unwritten. It is therefore
// paired with a luma destination and a walk called with chroma set to false.
uint64_t PassOnLuma(const uint16_t* r, const uint16_t*, const uint16_t*, uint16_t* y, uint16_t*,
                    uint16_t*, uint64_t count, const pxkt::RgbToYCbCrBlockForm&) {
  for (uint64_t i = 0; i < count; ++i) y[i] = r[i];
  return count;
}

// The small counts sit around multiples of 32. The last one is two whole blocks and a third that
// stops 7 pixels short, so the walk has to carry its position from block to block and then finish
// a partial one.
const uint64_t kCounts[] = {
    1, 31, 32, 33, 95, kColourBlock, kColourBlock + 1, 3 * kColourBlock - 7};
constexpr uint64_t kFirst = 5;  // pixels before the run, which the walk must leave alone
// Two of these bytes read as one word give 0xA5A5, which the checks write as kFill * 0x101.
constexpr uint8_t kFill = 0xA5;

// The standard fixes the sequence of mt19937 for a seed, so a failing count fails again with the
// same bytes. Each byte is the low eight bits of one draw.
std::vector<uint8_t> Random(size_t bytes, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(bytes);
  for (uint8_t& b : v) b = static_cast<uint8_t>(g());
  return v;
}

// The two overloads pick the block type from the row's function type, which lets BothWalks be one
// template for both directions.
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
  // An assertion that fails here returns from BothWalks alone, before either walk has run. Callers
  // find out through HasFailure.
  ASSERT_TRUE(blocks);
  // The buffer is refilled before each walk. Without the second refill the vector walk could write
  // nothing and still pass on the bytes the baseline walk left.
  reset();
  pxkt::detail::ColourBlocksBaseline(blocks, kFirst, count, source, destination, chroma);
  check("baseline walk");
  // The processor is asked first because executing AVX2 instructions without support would end the
  // whole test program. The baseline result has already been checked by then.
  if (!pxkt::CpuHasAvx2()) return;
  reset();
  pxkt::detail::ColourBlocksAvx2(blocks, kFirst, count, source, destination, chroma);
  check("AVX2 walk");
}

// PassOn ignores its form, so one shared object serves each call. It is static because the
// function returns a reference, which must outlive the call.
const pxkt::YCbCrToRgbBlockForm& AnyForm() {
  static const pxkt::YCbCrToRgbBlockForm form(1, 8, 8, true);
  return form;
}

// Each source layout read into three arrays, written out as three words a pixel.
template <typename S, typename Source>
void CheckSource(const char* name, uint32_t units, bool planar) {
  for (uint64_t count : kCounts) {
    SCOPED_TRACE(std::string(name) + ", " + std::to_string(count) + " pixels");
    // Buffers count from pixel 0, not from the start of the run. With a count of 1 there are 6
    // pixels: 0 to 4 lie before the run, 5 is the run, and the output has a spare pixel 6 after
    // it.
    const uint64_t pixels = kFirst + count;
    const std::vector<uint8_t> in =
        Random(pixels * units * sizeof(S), static_cast<uint32_t>(count));
    // Refilled in place, so the destination's address stays.
    std::vector<uint8_t> out((pixels + 1) * 6);
    const auto reset = [&] { std::fill(out.begin(), out.end(), kFill); };
    // For planes the second value is the distance between them in units. Interleaved layouts have
    // no such distance and drop it.
    const Source source{in.data(), planar ? pixels : 0};
    const auto check = [&](const char* walk) {
      SCOPED_TRACE(walk);
      for (uint64_t i = 0; i < pixels + 1; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
          const uint32_t got = pxkt::LoadUnit<uint16_t>(out.data(), 3 * i + k);
          // Both sides of the run are checked here: the kFirst pixels before it and the single
          // spare pixel after it.
          if (i < kFirst || i == pixels) {
            ASSERT_EQ(got, kFill * 0x101u) << "pixel " << i << " written outside the run";
            continue;
          }
          // With four units a pixel, k still stops at 2, so the fourth unit must be skipped: pixel
          // 5, unit 2 is input unit 22. With planes of 6 pixels the same unit is at 2 * 6 + 5 =
          // 17, the last of the input. Byte units must arrive zero-extended to words.
          const uint64_t at = planar ? k * pixels + i : uint64_t{units} * i + k;
          ASSERT_EQ(got, pxkt::LoadUnit<S>(in.data(), at)) << "pixel " << i << " unit " << k;
        }
      }
    };
    BothWalks(&PassOn, AnyForm(), count, source,
              pxkt::InterleavedDestination<uint16_t, 3>{out.data()}, true, reset, check);
    // A failed ASSERT inside the lambda leaves only the lambda, so this test is what stops the
    // remaining counts from adding more failures.
    if (::testing::Test::HasFailure()) return;
  }
}

// Gives interleaved sources the two-argument construction that PlanarSource has, so CheckSource
// can build either kind with the same expression.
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
    // The luma case is planar too, so it gets three planes although the destination is handed only
    // the first. The other two show whether the walk wrote chroma it was told to leave out.
    std::vector<uint8_t> out((planar ? 3 * plane : units * plane) * sizeof(D));
    const auto reset = [&] { std::fill(out.begin(), out.end(), kFill); };
    const auto check = [&](const char* walk) {
      SCOPED_TRACE(walk);
      const uint32_t fill = sizeof(D) == 1 ? kFill : kFill * 0x101u;
      for (uint64_t i = 0; i < plane; ++i) {
        for (uint32_t k = 0; k < units; ++k) {
          // The destination planes are one unit further apart than the source planes, which are
          // `pixels` apart. With 6 pixels, plane 1 starts at unit 7 and unit 6 is the spare that
          // must keep its fill.
          const uint64_t at = planar ? k * plane + i : uint64_t{units} * i + k;
          const uint32_t got = pxkt::LoadUnit<D>(out.data(), at);
          uint32_t want = fill;
          if (i >= kFirst && i < pixels && !(lumaOnly && k > 0)) {
            // The mask expects truncation, not saturation: 0x1234 stored as a byte must be 0x34,
            // where a saturating pack would give 0xFF. Random words mostly exceed 255, so the
            // difference shows.
            want = k == 3 ? pxkt::kUnitAllOnes<D>
                          : pxkt::LoadUnit<uint16_t>(in.data(), k * pixels + i) &
                                pxkt::kUnitAllOnes<D>;
          }
          ASSERT_EQ(got, want) << "pixel " << i << " unit " << k;
        }
      }
    };
    // The choice is made at compile time because the branches would not all compile for one type:
    // luma needs the row and form of the other direction, and planes need their distance as a
    // second argument.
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

// The moves of pixel pairs sharing chroma, which only the pair paths call. Counts end inside and
// on a vector step; the slot after the run must keep its fill.
const uint64_t kPairCounts[] = {
    1, 3, 4, 7, 8, 9, 15, 16, 17, 33, pxkt::kColourBlockPairs - 1, pxkt::kColourBlockPairs};
// A byte widened to a word is at most 0xFF, so a stray write from a byte source cannot look like
// this fill.
constexpr uint16_t kUntouched = 0x5A5A;

// Fills the arrays to their full length. It runs before each gather, since the same arrays are
// reused and values from the previous gather could otherwise hide a slot that was not written.
void FillArrays(pxkt::ColourBlockArrays& arrays) {
  std::fill(std::begin(arrays.a), std::end(arrays.a), kUntouched);
  std::fill(std::begin(arrays.b), std::end(arrays.b), kUntouched);
  std::fill(std::begin(arrays.c), std::end(arrays.c), kUntouched);
}

// Checks each pair gather against plain index formulas on the same random input. The count n is in
// pairs, so luma fills 2n slots, while chroma fills 2n where it is repeated and n where it is
// stored once.
template <typename S>
void CheckPairGathers(const char* name) {
  for (uint64_t n : kPairCounts) {
    SCOPED_TRACE(std::string(name) + ", " + std::to_string(n) + " pairs");
    // Eight units a pair is the most a gather below reads: two four-unit pixels, or one group of
    // four words read as bytes. The other layouts use part of it.
    const std::vector<uint8_t> in = Random(8 * sizeof(S) * n, static_cast<uint32_t>(n) + 7);
    const auto unit = [&](uint64_t i) -> uint16_t { return pxkt::LoadUnit<S>(in.data(), i); };
    pxkt::ColourBlockArrays got;

    FillArrays(got);
    // Three pairs turn units 0, 1, 2 into slots 0, 0, 1, 1, 2, 2.
    pxkt::GatherPlaneTwice<S>(in.data(), n, got.a);
    for (uint64_t i = 0; i < n; ++i) {
      ASSERT_EQ(got.a[2 * i], unit(i)) << "chroma " << i;
      ASSERT_EQ(got.a[2 * i + 1], unit(i)) << "chroma " << i;
    }
    // At the largest count the pairs fill the array, and slot 2n would be outside it, so there is
    // nothing to look at.
    if (2 * n < kColourBlock) {
      ASSERT_EQ(got.a[2 * n], kUntouched) << "chroma past the run";
    }

    FillArrays(got);
    // A group holds Cb, Y0, Cr, Y1 in that order. Group 1 is units 4 to 7: luma slots 2 and 3 take
    // units 5 and 7, both Cb slots take unit 4 and both Cr slots take unit 6.
    pxkt::GatherPairGroups<S>(in.data(), n, got.a, got.b, got.c);
    for (uint64_t k = 0; k < n; ++k) {
      ASSERT_EQ(got.a[2 * k], unit(4 * k + 1)) << "group " << k << " Y0";
      ASSERT_EQ(got.a[2 * k + 1], unit(4 * k + 3)) << "group " << k << " Y1";
      for (uint64_t j = 0; j < 2; ++j) {
        ASSERT_EQ(got.b[2 * k + j], unit(4 * k)) << "group " << k << " Cb";
        ASSERT_EQ(got.c[2 * k + j], unit(4 * k + 2)) << "group " << k << " Cr";
      }
    }
    if (2 * n < kColourBlock) {
      ASSERT_EQ(got.a[2 * n], kUntouched) << "group arrays written past the run";
      ASSERT_EQ(got.c[2 * n], kUntouched) << "group arrays written past the run";
    }

    // The pair kernel's sources: each pair's chroma once. The groups, then three planes whose
    // chroma planes start at a quarter and at three quarters of the input.
    // The AVX2 walk's shuffles read the byte and word groups too.
    enum class Groups { kUnits, kHighBytes, kAvx2 };
    for (const Groups variant : {Groups::kUnits, Groups::kHighBytes, Groups::kAvx2}) {
      // Reading high bytes treats the input as word groups but yields bytes, so it is tried once,
      // in the byte instantiation.
      if (variant == Groups::kHighBytes && sizeof(S) != 1) continue;
      if (variant == Groups::kAvx2 && !pxkt::CpuHasAvx2()) continue;
      const bool high = variant == Groups::kHighBytes;
      SCOPED_TRACE(high                       ? "high-byte groups, chroma once"
                   : variant == Groups::kAvx2 ? "AVX2 groups, chroma once"
                                              : "groups, chroma once");
      FillArrays(got);
      if (high) {
        pxkt::GatherPairGroupsOnce<uint8_t, true>(in.data(), n, got.a, got.b, got.c);
      } else if (variant == Groups::kAvx2) {
        // The source's methods take a first pixel and a pixel count, hence 2 * n, where the free
        // gather functions take the number of pairs.
        pxkt::PairGroupChromaSource<S>{in.data()}.GatherWide(0, 2 * n, got.a, got.b, got.c);
      } else {
        pxkt::GatherPairGroupsOnce<S>(in.data(), n, got.a, got.b, got.c);
      }
      // In little-endian words the high byte is the odd one. Group 1, unit 3 is byte 8 + 6 + 1 =
      // 15.
      const auto groupUnit = [&](uint64_t k, uint64_t j) -> uint16_t {
        return high ? in[8 * k + 2 * j + 1] : unit(4 * k + j);
      };
      for (uint64_t k = 0; k < n; ++k) {
        ASSERT_EQ(got.a[2 * k], groupUnit(k, 1)) << "group " << k << " Y0";
        ASSERT_EQ(got.a[2 * k + 1], groupUnit(k, 3)) << "group " << k << " Y1";
        ASSERT_EQ(got.b[k], groupUnit(k, 0)) << "group " << k << " Cb";
        ASSERT_EQ(got.c[k], groupUnit(k, 2)) << "group " << k << " Cr";
      }
      if (2 * n < kColourBlock) {
        ASSERT_EQ(got.a[2 * n], kUntouched) << "luma past the run";
      }
      // Chroma stored once takes only n slots of an array that has room for 2n, so slot n exists
      // even at the largest count and needs no guard.
      ASSERT_EQ(got.b[n], kUntouched) << "Cb past the run";
      ASSERT_EQ(got.c[n], kUntouched) << "Cr past the run";
    }
    {
      SCOPED_TRACE("planes, chroma once");
      // Luma takes units 0 to 2n - 1, Cb n units from 2n and Cr n units from 6n. The uneven gaps
      // mean that a gather which worked out one plane's place from another's would read wrong
      // values.
      const uint64_t cbAt = 2 * n, crAt = 6 * n;  // units
      const pxkt::PlanarPairSource<S> planes{in.data(), in.data() + sizeof(S) * cbAt,
                                             in.data() + sizeof(S) * crAt};
      FillArrays(got);
      planes.Gather(0, 2 * n, got.a, got.b, got.c);
      for (uint64_t k = 0; k < n; ++k) {
        ASSERT_EQ(got.a[2 * k], unit(2 * k)) << "pair " << k << " Y0";
        ASSERT_EQ(got.a[2 * k + 1], unit(2 * k + 1)) << "pair " << k << " Y1";
        ASSERT_EQ(got.b[k], unit(cbAt + k)) << "pair " << k << " Cb";
        ASSERT_EQ(got.c[k], unit(crAt + k)) << "pair " << k << " Cr";
      }
      if (2 * n < kColourBlock) {
        ASSERT_EQ(got.a[2 * n], kUntouched) << "luma past the run";
      }
      ASSERT_EQ(got.b[n], kUntouched) << "Cb past the run";
      ASSERT_EQ(got.c[n], kUntouched) << "Cr past the run";
    }

    if constexpr (sizeof(S) == 1) {
      // Groups of four words read by their high bytes.
      FillArrays(got);
      pxkt::GatherPairGroups<uint8_t, true>(in.data(), n, got.a, got.b, got.c);
      for (uint64_t k = 0; k < n; ++k) {
        const uint8_t* g = in.data() + 8 * k;
        ASSERT_EQ(got.a[2 * k], g[3]) << "high-byte group " << k;
        ASSERT_EQ(got.a[2 * k + 1], g[7]) << "high-byte group " << k;
        for (uint64_t j = 0; j < 2; ++j) {
          ASSERT_EQ(got.b[2 * k + j], g[1]) << "high-byte group " << k;
          ASSERT_EQ(got.c[2 * k + j], g[5]) << "high-byte group " << k;
        }
      }
      if (2 * n < kColourBlock) {
        ASSERT_EQ(got.b[2 * n], kUntouched) << "past the run";
      }
    }

    // The unit count is a template argument, so the loop has to branch to a separate call for each
    // value.
    for (const uint32_t units : {3u, 4u}) {
      SCOPED_TRACE(std::to_string(units) + "-unit RGB pairs");
      pxkt::ColourBlockArrays even, odd;
      FillArrays(even);
      FillArrays(odd);
      if (units == 3) {
        pxkt::GatherInterleavedPairs<S, 3>(in.data(), n, even, odd);
      } else {
        pxkt::GatherInterleavedPairs<S, 4>(in.data(), n, even, odd);
      }
      for (uint64_t k = 0; k < n; ++k) {
        // Pair k starts after k pairs of two pixels. With three units, the odd pixel of pair 1 has
        // its last unit at 6 + 3 + 2 = 11. With four, the fourth unit of each pixel is expected
        // nowhere.
        const uint64_t u = 2 * units * k;
        const uint16_t* arrays[2][3] = {{even.a, even.b, even.c}, {odd.a, odd.b, odd.c}};
        for (uint32_t p = 0; p < 2; ++p) {
          for (uint32_t c = 0; c < 3; ++c) {
            ASSERT_EQ(arrays[p][c][k], unit(u + p * units + c))
                << "pair " << k << (p ? " odd" : " even") << " unit " << c;
          }
        }
      }
      ASSERT_EQ(even.c[n], kUntouched) << "RGB pairs written past the run";
      ASSERT_EQ(odd.a[n], kUntouched) << "RGB pairs written past the run";
    }
  }
}

TEST(ColourBlockWalk, PairGathersRepeatChromaAndSplitPairs) {
  CheckPairGathers<uint8_t>("bytes");
  CheckPairGathers<uint16_t>("words");
}

// The AVX2 split of 6-byte pixels read by the high bytes of their three words: whole steps of
// eight pixels taken, each high byte in its array and place, nothing written past the steps.
TEST(ColourBlockWalk, HighBytesOfWordTriplesGoToTheirArrays) {
  if (!pxkt::CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  for (uint64_t n :
       {uint64_t{1}, uint64_t{7}, uint64_t{8}, uint64_t{9}, uint64_t{33}, kColourBlock}) {
    SCOPED_TRACE(std::to_string(n) + " pixels");
    const std::vector<uint8_t> in = Random(6 * n, static_cast<uint32_t>(n) + 57);
    pxkt::ColourBlockArrays got;
    FillArrays(got);
    const uint64_t taken =
        pxkt::detail::GatherHighBytesOfWordTriplesAvx2(in.data(), n, got.a, got.b, got.c);
    // The split handles whole steps only and returns how many pixels it took, leaving the rest to
    // its caller: 33 gives 32, and 7 gives 0 with no array touched.
    ASSERT_EQ(taken, n / 8 * 8);
    const uint16_t* const arrays[3] = {got.a, got.b, got.c};
    // The loop covers the whole block, not just n pixels, so the untaken tail and the slots beyond
    // the run are both held to the fill.
    for (uint64_t i = 0; i < kColourBlock; ++i) {
      for (int k = 0; k < 3; ++k) {
        // Pixel 2, unit 1 has its high byte at 12 + 2 + 1 = 15.
        const uint16_t want = i < taken ? in[6 * i + 2 * k + 1] : kUntouched;
        ASSERT_EQ(arrays[k][i], want) << "pixel " << i << " unit " << k;
      }
    }
  }
}

// A row's even and odd luma interleaved into one plane; a byte keeps a value's low bits.
template <typename D>
void CheckPairScatter(const char* name) {
  for (uint64_t n : kPairCounts) {
    SCOPED_TRACE(std::string(name) + ", " + std::to_string(n) + " pairs");
    const std::vector<uint8_t> values = Random(4 * n, static_cast<uint32_t>(n) + 31);
    std::vector<uint16_t> even(n), odd(n);
    // The random bytes are copied into word vectors, because reading them through a word pointer
    // would break the aliasing rules. The first 2n bytes become the even values and the next 2n
    // the odd ones.
    std::memcpy(even.data(), values.data(), 2 * n);
    std::memcpy(odd.data(), values.data() + 2 * n, 2 * n);
    // One spare unit follows the 2n luma units, and its last byte is what the final check looks
    // at.
    std::vector<uint8_t> out((2 * n + 1) * sizeof(D), kFill);
    pxkt::ScatterPlanePairs<D>(out.data(), n, even.data(), odd.data());
    for (uint64_t i = 0; i < n; ++i) {
      ASSERT_EQ(pxkt::LoadUnit<D>(out.data(), 2 * i), even[i] & pxkt::kUnitAllOnes<D>) << i;
      ASSERT_EQ(pxkt::LoadUnit<D>(out.data(), 2 * i + 1), odd[i] & pxkt::kUnitAllOnes<D>) << i;
    }
    ASSERT_EQ(out.back(), kFill) << "luma written past the run";
  }
}

TEST(ColourBlockWalk, PairScatterInterleavesEvenAndOddLuma) {
  CheckPairScatter<uint8_t>("bytes");
  CheckPairScatter<uint16_t>("words");
}

}  // namespace
}  // namespace pxkt_test

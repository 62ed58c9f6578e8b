// The SSE2 group lanes against the scalar group codecs: four-byte groups narrowed to three bytes
// and widened to three words, and three-word pixels split into "QVATX Hi" and "Lo". Each run
// reads an input of exactly its own size, so a load past its end shows under the sanitizers,
// and writes into a buffer whose bytes past the run must stay as they were. Run lengths end just
// before, on and just after a vector step, where a lane walk hands over to the scalar tail.
#include "convert/common/group_lanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "convert/common/qvatx_lanes.h"
#include "layout/group_codecs.h"

namespace pxkt_test {
namespace {

constexpr uint8_t kFill = 0xA5;
const uint64_t kCounts[] = {0, 1, 4, 5, 8, 9, 10, 16, 17, 23, 40, 41};

std::vector<uint8_t> Random(size_t bytes, uint32_t seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(bytes);
  for (uint8_t& b : v) b = static_cast<uint8_t>(g());
  return v;
}

// The first `doneBytes` bytes of `out` against `want`, and its bytes past the run untouched.
void ExpectLanes(const std::vector<uint8_t>& out, const std::vector<uint8_t>& want,
                 uint64_t doneBytes, uint64_t runBytes) {
  for (uint64_t i = 0; i < doneBytes; ++i) ASSERT_EQ(out[i], want[i]) << "byte " << i;
  for (uint64_t i = runBytes; i < out.size(); ++i) ASSERT_EQ(out[i], kFill) << "past the run";
}

#if defined(__SSE2__)
TEST(GroupLanes, NarrowedGroupsTakeTheirBytesShifted) {
  for (uint32_t shift = 0; shift < 8; ++shift) {
    for (uint64_t groups : kCounts) {
      SCOPED_TRACE("shift " + std::to_string(shift) + ", " + std::to_string(groups) + " groups");
      const std::vector<uint8_t> in = Random(4 * groups, shift * 100 + groups);
      std::vector<uint8_t> want(3 * groups), out(3 * groups + 8, kFill);
      for (uint64_t k = 0; k < groups; ++k) {
        want[3 * k] = static_cast<uint8_t>(in[4 * k + 2] >> shift);
        want[3 * k + 1] = static_cast<uint8_t>(in[4 * k + 1] >> shift);
        want[3 * k + 2] = static_cast<uint8_t>(in[4 * k] >> shift);
      }
      const pxkt::GroupByteShift by(shift);
      const uint64_t done = pxkt::NarrowGroupLanes(in.data(), out.data(), groups, [&by](__m128i v) {
        return pxkt::PickGroupBytes<2, 1, 0>(v, by);
      });
      EXPECT_EQ(done, groups >= 5 ? (groups - 1) / 4 * 4 : 0);
      ExpectLanes(out, want, 3 * done, 3 * groups);
    }
  }
}

TEST(GroupLanes, WidenedGroupsTakeDecodeGroup10) {
  for (uint32_t shift : {0u, 3u, 6u}) {
    for (uint64_t groups : kCounts) {
      SCOPED_TRACE("shift " + std::to_string(shift) + ", " + std::to_string(groups) + " groups");
      const std::vector<uint8_t> in = Random(4 * groups, shift * 100 + groups + 1);
      std::vector<uint8_t> want(6 * groups), out(6 * groups + 8, kFill);
      for (uint64_t k = 0; k < groups; ++k) {
        const pxkt::Group10 g = pxkt::DecodeGroup10(in.data() + 4 * k);
        pxkt::StoreLe16(want.data() + 6 * k, g.c1 << shift);
        pxkt::StoreLe16(want.data() + 6 * k + 2, g.c0 << shift);
        pxkt::StoreLe16(want.data() + 6 * k + 4, g.c2 << shift);
      }
      const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
      const uint64_t done = pxkt::ExpandGroupLanes(
          in.data(), out.data(), groups, [count](__m128i v, __m128i& lo, __m128i& hi) {
            __m128i c[3];
            pxkt::GroupComponentLanes<false>(v, count, c);
            lo = _mm_or_si128(c[1], _mm_slli_epi32(c[0], 16));
            hi = c[2];
          });
      ExpectLanes(out, want, 6 * done, 6 * groups);
    }
  }
}
#endif

// The lanes and the pixel-by-pixel split give the same bytes for both parts and word orders.
template <pxkt::QVATXPart Part, uint32_t kR, uint32_t kG, uint32_t kB>
void CompareSplit(uint64_t pixels) {
  constexpr uint64_t kOut = pxkt::QVATXPartBytes(Part);
  SCOPED_TRACE(std::to_string(pixels) + " pixels, " + std::to_string(kOut) + "-byte part, R at " +
               std::to_string(kR));
  const std::vector<uint8_t> in = Random(6 * pixels, static_cast<uint32_t>(pixels * 7 + kR));
  std::vector<uint8_t> plain(kOut * pixels + 8, kFill), lanes(kOut * pixels + 8, kFill);
  pxkt::SplitWordPixels<Part, kR, kG, kB>(in.data(), plain.data(), pixels, false);
  pxkt::SplitWordPixels<Part, kR, kG, kB>(in.data(), lanes.data(), pixels, true);
  ExpectLanes(lanes, plain, kOut * pixels, kOut * pixels);
}

TEST(GroupLanes, WordPixelsSplitAsTheEncodersDo) {
  using pxkt::QVATXPart;
  for (uint64_t pixels : kCounts) {
    CompareSplit<QVATXPart::Hi, 0, 1, 2>(pixels);
    CompareSplit<QVATXPart::Lo, 0, 1, 2>(pixels);
    CompareSplit<QVATXPart::Hi, 2, 0, 1>(pixels);
    CompareSplit<QVATXPart::Lo, 2, 0, 1>(pixels);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace
}  // namespace pxkt_test

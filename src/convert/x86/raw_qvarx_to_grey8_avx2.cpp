// AVX2 rows: raw "QVARX" lines to grey 8-bit RGB.
#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

// Grey: each sample byte of a raw "QVARX" group (bytes 0..2 of 4) written three times. A block
// of 16 groups, 48 samples, gives 9 output chunks of 16 bytes; chunk c shuffles a 16-byte window
// of the block that starts at byte window[c].
struct GreyChunks {
  int window[9];
  alignas(16) uint8_t mask[9][16];
};

constexpr GreyChunks MakeGreyChunks() {
  GreyChunks g{};
  for (int c = 0; c < 9; ++c) {
    const int firstSample = 16 * c / 3;
    const int window = 4 * (firstSample / 3) < 48 ? 4 * (firstSample / 3) : 48;
    g.window[c] = window;
    for (int i = 0; i < 16; ++i) {
      const int sample = (16 * c + i) / 3;
      g.mask[c][i] = static_cast<uint8_t>(4 * (sample / 3) + sample % 3 - window);
    }
  }
  return g;
}

constexpr GreyChunks kGreyChunks = MakeGreyChunks();

constexpr bool GreyWindowsFit(const GreyChunks& g) {
  for (const auto& m : g.mask) {
    for (uint8_t b : m) {
      if (b > 15) return false;
    }
  }
  return true;
}
static_assert(GreyWindowsFit(kGreyChunks), "each chunk's bytes lie in its 16-byte window");

template <bool Stream>
PXKT_AVX2 void RawGreyBlocks(const uint8_t* in, uint8_t* out, uint64_t blocks) {
  for (uint64_t i = 0; i < blocks; ++i, in += 64, out += 144) {
    if (i % 2 == 0) PrefetchAhead(in);
    for (int c = 0; c < 9; ++c) {
      const __m128i window =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kGreyChunks.window[c]));
      const __m128i grey = _mm_shuffle_epi8(
          window, _mm_load_si128(reinterpret_cast<const __m128i*>(kGreyChunks.mask[c])));
      __m128i* o = reinterpret_cast<__m128i*>(out) + c;
      if constexpr (Stream) {
        _mm_stream_si128(o, grey);
      } else {
        _mm_storeu_si128(o, grey);
      }
    }
  }
}

PXKT_AVX2 uint64_t RawQVARXToGrey8Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t samples) {
  const uint64_t blocks = samples / 48;
  if (144 * blocks >= kStreamBytes && (reinterpret_cast<uintptr_t>(out) & 15) == 0) {
    RawGreyBlocks<true>(in, out, blocks);
    _mm_sfence();
  } else {
    RawGreyBlocks<false>(in, out, blocks);
  }
  return blocks * 48;
}

}  // namespace

void AddRawQVARXToGrey8Rows(FastKernels& k) { k.RawQVARXToGrey8 = &RawQVARXToGrey8Row_Avx2; }

}  // namespace avx2
}  // namespace pxkt

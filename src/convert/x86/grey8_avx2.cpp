// AVX2 rows: raw "QVARX" lines and plain bytes to grey 8-bit RGB.
#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

// Grey: each sample byte written three times. Sample s is byte s % 3 of a group of GroupBytes
// bytes (4 for raw "QVARX", whose fourth byte holds low bits; 3 for plain bytes). A block of 16
// groups, 48 samples, gives 9 output chunks of 16 bytes; chunk c shuffles a 16-byte window of the
// block that starts at byte window[c].
struct GreyChunks {
  int window[9];
  alignas(16) uint8_t mask[9][16];
};

template <int GroupBytes>
constexpr GreyChunks MakeGreyChunks() {
  GreyChunks g{};
  constexpr int lastWindow = 16 * GroupBytes - 16;
  for (int c = 0; c < 9; ++c) {
    const int firstSample = 16 * c / 3;
    const int window =
        GroupBytes * (firstSample / 3) < lastWindow ? GroupBytes * (firstSample / 3) : lastWindow;
    g.window[c] = window;
    for (int i = 0; i < 16; ++i) {
      const int sample = (16 * c + i) / 3;
      g.mask[c][i] = static_cast<uint8_t>(GroupBytes * (sample / 3) + sample % 3 - window);
    }
  }
  return g;
}

constexpr bool GreyWindowsFit(const GreyChunks& g) {
  for (const auto& m : g.mask) {
    for (uint8_t b : m) {
      if (b > 15) return false;
    }
  }
  return true;
}

template <int GroupBytes>
constexpr GreyChunks kGreyChunks = MakeGreyChunks<GroupBytes>();

static_assert(GreyWindowsFit(kGreyChunks<4>) && GreyWindowsFit(kGreyChunks<3>),
              "each chunk's bytes lie in its 16-byte window");

template <int GroupBytes, bool Stream>
PXKT_AVX2 void GreyBlocks(const uint8_t* in, uint8_t* out, uint64_t blocks) {
  const GreyChunks& chunks = kGreyChunks<GroupBytes>;
  for (uint64_t i = 0; i < blocks; ++i, in += 16 * GroupBytes, out += 144) {
    if (i % 2 == 0) PrefetchAhead(in);
    for (int c = 0; c < 9; ++c) {
      const __m128i window =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + chunks.window[c]));
      const __m128i grey = _mm_shuffle_epi8(
          window, _mm_load_si128(reinterpret_cast<const __m128i*>(chunks.mask[c])));
      __m128i* o = reinterpret_cast<__m128i*>(out) + c;
      if constexpr (Stream) {
        _mm_stream_si128(o, grey);
      } else {
        _mm_storeu_si128(o, grey);
      }
    }
  }
}

// Whole blocks of 48 samples; large outputs bypass the cache.
template <int GroupBytes>
PXKT_AVX2 uint64_t GreyRow(const uint8_t* in, uint8_t* out, uint64_t samples) {
  const uint64_t blocks = samples / 48;
  if (144 * blocks >= kStreamBytes && (reinterpret_cast<uintptr_t>(out) & 15) == 0) {
    GreyBlocks<GroupBytes, true>(in, out, blocks);
    _mm_sfence();
  } else {
    GreyBlocks<GroupBytes, false>(in, out, blocks);
  }
  return blocks * 48;
}

PXKT_AVX2 uint64_t RawQVARXToGrey8Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t samples) {
  return GreyRow<4>(in, out, samples);
}

PXKT_AVX2 uint64_t BytesToGrey8Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t count) {
  return GreyRow<3>(in, out, count);
}

}  // namespace

void AddGrey8Rows(FastKernels& k) {
  k.RawQVARXToGrey8 = &RawQVARXToGrey8Row_Avx2;
  k.BytesToGrey8 = &BytesToGrey8Row_Avx2;
}

}  // namespace avx2
}  // namespace pxkt

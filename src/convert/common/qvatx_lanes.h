// The "QVATX Hi"/"Lo" encoders of layout/group_codecs.h on eight pixels at a time, and the split
// of pixels of three 16-bit words, for SSE2: the same bit fields, taken with shifts and masks per
// 16-bit lane.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/storage.h"
#include "convert/common/word_triples.h"
#include "layout/group_codecs.h"

namespace pxkt {

enum class QVATXPart { Hi, Lo };

// Bytes a pixel takes in each part.
constexpr uint64_t QVATXPartBytes(QVATXPart part) { return part == QVATXPart::Hi ? 4 : 2; }

template <QVATXPart Part>
inline void EncodeQVATX(uint32_t r, uint32_t g, uint32_t b, uint8_t* out) {
  if constexpr (Part == QVATXPart::Hi) {
    EncodeQVATXHi(r, g, b, out);
  } else {
    EncodeQVATXLo(r, g, b, out);
  }
}

#if defined(__SSE2__)
// Eight pixels' 16-bit R, G and B words, one pixel a lane, to their part at `out` (32 bytes of
// "Hi" or 16 of "Lo").
template <QVATXPart Part>
inline void StoreQVATXLanes(__m128i r, __m128i g, __m128i b, uint8_t* out) {
  const auto mask = [](__m128i v, int m) {
    return _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(m)));
  };
  if constexpr (Part == QVATXPart::Hi) {
    // The three high bytes, then G5 G4 R7 R6 G7 G6 B7 B6.
    const __m128i first = _mm_or_si128(_mm_srli_epi16(b, 8), mask(g, 0xFF00));
    const __m128i fourth = _mm_or_si128(
        _mm_or_si128(mask(_mm_slli_epi16(g, 2), 0xC0), mask(_mm_srli_epi16(r, 2), 0x30)),
        _mm_or_si128(mask(_mm_srli_epi16(g, 4), 0x0C), mask(_mm_srli_epi16(b, 6), 0x03)));
    const __m128i second = _mm_or_si128(_mm_srli_epi16(r, 8), _mm_slli_epi16(fourth, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(first, second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(first, second));
  } else {
    // G1 G0 B5..B0, then R5..R0 G3 G2.
    const __m128i first = _mm_or_si128(mask(_mm_slli_epi16(g, 6), 0xC0), mask(b, 0x3F));
    const __m128i second =
        _mm_or_si128(mask(_mm_slli_epi16(r, 2), 0xFC), mask(_mm_srli_epi16(g, 2), 0x03));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_or_si128(first, _mm_slli_epi16(second, 8)));
  }
}
#endif

// Pixels [0, count) of three little-endian 16-bit words each (6 bytes) at `in` to their part at
// `out`; words kR, kG and kB of a pixel are its R, G and B. With `lanes`, eight pixels a step
// while the step's loads, which end 4 bytes past its eighth pixel, stay inside the pixels; the
// rest, and everything without `lanes`, one pixel at a time.
template <QVATXPart Part, uint32_t kR, uint32_t kG, uint32_t kB>
inline void SplitWordPixels(const uint8_t* in, uint8_t* out, uint64_t count, bool lanes) {
  constexpr uint64_t kOut = QVATXPartBytes(Part);
  uint64_t i = 0;
#if defined(__SSE2__)
  if (lanes) {
    for (; i + 9 <= count; i += 8) {
      __m128i w[3];
      LoadWordTriples(in + 6 * i, w);
      StoreQVATXLanes<Part>(w[kR], w[kG], w[kB], out + kOut * i);
    }
  }
#else
  (void)lanes;
#endif
  for (; i < count; ++i) {
    const uint8_t* p = in + 6 * i;
    EncodeQVATX<Part>(LoadLe16(p + 2 * kR), LoadLe16(p + 2 * kG), LoadLe16(p + 2 * kB),
                      out + kOut * i);
  }
}

}  // namespace pxkt

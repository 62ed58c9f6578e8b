#include "inspect/crc_x86.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>
#include <cstring>

#include "inspect/crc.h"

namespace pxkt {

namespace {

// The register after `bytes` zero bytes is linear in the register before: four tables of 256
// entries, one per register byte, give it for any register.
struct Crc32cAdvance {
  std::array<std::array<uint32_t, 256>, 4> byByte{};

  explicit Crc32cAdvance(size_t bytes) {
    std::array<uint32_t, 32> basis{};
    for (int bit = 0; bit < 32; ++bit) {
      uint32_t crc = 1u << bit;
      for (size_t i = 0; i < bytes; ++i) {
        for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
      }
      basis[bit] = crc;
    }
    for (int j = 0; j < 4; ++j) {
      for (uint32_t b = 0; b < 256; ++b) {
        uint32_t image = 0;
        for (int k = 0; k < 8; ++k) {
          if (b & (1u << k)) image ^= basis[8 * j + k];
        }
        byByte[j][b] = image;
      }
    }
  }

  uint32_t operator()(uint32_t crc) const {
    return byByte[0][crc & 0xFFu] ^ byByte[1][(crc >> 8) & 0xFFu] ^ byByte[2][(crc >> 16) & 0xFFu] ^
           byByte[3][crc >> 24];
  }
};

// Six chains keep a processor that issues two CRC32 instructions a cycle, each with a latency of
// three, busy; one that issues one loses nothing by them.
constexpr int kStreams = 6;
constexpr size_t kLongStream = 4096;
constexpr size_t kShortStream = 128;

struct Crc32cShifts {
  Crc32cAdvance longStream{kLongStream}, shortStream{kShortStream};
};

// Built on first use; concurrent first callers wait for the one construction.
const Crc32cShifts& Shifts() {
  static const Crc32cShifts shifts;
  return shifts;
}

uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Independent instruction chains over consecutive parts of kStreams * kStream bytes, joined by
// advancing the register past each following part before adding that part's register in.
template <size_t kStream>
__attribute__((target("sse4.2"))) uint64_t Streams(uint64_t crc, const uint8_t* p,
                                                   const Crc32cAdvance& advance) {
  uint64_t c[kStreams] = {crc};
  for (size_t i = 0; i < kStream; i += 8) {
#pragma GCC unroll 8
    for (int s = 0; s < kStreams; ++s) c[s] = _mm_crc32_u64(c[s], Load64(p + s * kStream + i));
  }
  uint32_t joined = static_cast<uint32_t>(c[0]);
  for (int s = 1; s < kStreams; ++s) joined = advance(joined) ^ static_cast<uint32_t>(c[s]);
  return joined;
}

}  // namespace

__attribute__((target("sse4.2"))) uint32_t Crc32cSse42(const uint8_t* bytes, size_t count) {
  uint64_t crc = 0xFFFFFFFFu;
  if (count >= kStreams * kShortStream) {
    const Crc32cShifts& shifts = Shifts();
    for (; count >= kStreams * kLongStream;
         count -= kStreams * kLongStream, bytes += kStreams * kLongStream) {
      crc = Streams<kLongStream>(crc, bytes, shifts.longStream);
    }
    for (; count >= kStreams * kShortStream;
         count -= kStreams * kShortStream, bytes += kStreams * kShortStream) {
      crc = Streams<kShortStream>(crc, bytes, shifts.shortStream);
    }
  }
  for (; count >= 8; count -= 8, bytes += 8) crc = _mm_crc32_u64(crc, Load64(bytes));
  uint32_t crc32 = static_cast<uint32_t>(crc);
  for (; count > 0; --count, ++bytes) crc32 = _mm_crc32_u8(crc32, *bytes);
  return crc32 ^ 0xFFFFFFFFu;
}

namespace {

// x^n modulo x^16 + x^15 + x^2 + 1.
constexpr uint64_t Crc16PowerOfX(uint32_t n) {
  uint32_t v = 1;
  for (uint32_t i = 0; i < n; ++i) {
    v <<= 1;
    if (v & 0x10000u) v ^= 0x18005u;
  }
  return v;
}

// Folding constants for moving a 128-bit remainder `bytes` further on: its high half lands at
// x^(8 bytes + 64), its low half at x^(8 bytes).
template <uint32_t kBytes>
struct Fold {
  static constexpr uint64_t kHigh = Crc16PowerOfX(8 * kBytes + 64);
  static constexpr uint64_t kLow = Crc16PowerOfX(8 * kBytes);
};

// The congruent 128-bit value of `x` times x^(8 bytes): two carry-less products of at most
// 80 bits each.
template <uint32_t kBytes>
__attribute__((target("pclmul,sse4.1"))) __m128i Advance(__m128i x) {
  const __m128i k = _mm_set_epi64x(static_cast<long long>(Fold<kBytes>::kHigh),
                                   static_cast<long long>(Fold<kBytes>::kLow));
  return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// Eight words as one 128-bit polynomial, the first word highest.
__attribute__((target("ssse3"))) __m128i LoadWords(const uint16_t* words) {
  const __m128i reverse = _mm_set_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words)), reverse);
}

}  // namespace

// Four 128-bit remainders, 64 bytes apart, are folded forward over the words; joined, the one
// remainder is congruent to everything read, so the table finishes on its eight words.
__attribute__((target("pclmul,sse4.1,ssse3"))) uint16_t Crc16WordsPclmul(uint16_t crc,
                                                                         const uint16_t* words,
                                                                         size_t count) {
  if (count < 32) return Crc16UpdateWordsPortable(crc, words, count);
  __m128i x0 =
      _mm_xor_si128(LoadWords(words), _mm_set_epi16(static_cast<short>(crc), 0, 0, 0, 0, 0, 0, 0));
  __m128i x1 = LoadWords(words + 8);
  __m128i x2 = LoadWords(words + 16);
  __m128i x3 = LoadWords(words + 24);
  size_t i = 32;
  for (; i + 32 <= count; i += 32) {
    x0 = _mm_xor_si128(Advance<64>(x0), LoadWords(words + i));
    x1 = _mm_xor_si128(Advance<64>(x1), LoadWords(words + i + 8));
    x2 = _mm_xor_si128(Advance<64>(x2), LoadWords(words + i + 16));
    x3 = _mm_xor_si128(Advance<64>(x3), LoadWords(words + i + 24));
  }
  __m128i x = _mm_xor_si128(_mm_xor_si128(Advance<48>(x0), Advance<32>(x1)),
                            _mm_xor_si128(Advance<16>(x2), x3));
  for (; i + 8 <= count; i += 8) x = _mm_xor_si128(Advance<16>(x), LoadWords(words + i));
  alignas(16) uint16_t lanes[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), x);
  uint16_t result = 0;
  for (int lane = 7; lane >= 0; --lane) result = Crc16UpdateWord(result, lanes[lane]);
  return Crc16UpdateWordsPortable(result, words + i, count - i);
}

}  // namespace pxkt

#endif

#include "inspect/crc_x86.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>
#include <cstring>

#include "inspect/crc.h"

namespace pxkt {

namespace {

// The register times x, modulo the polynomial: one bit of the table loop.
constexpr uint32_t TimesX(uint32_t crc) { return (crc & 1u) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1; }

// x^n modulo the polynomial in register form, where bit i stands for x^(31 - i).
constexpr uint32_t Crc32cPowerOfX(uint64_t n) {
  uint32_t r = 0x80000000u;
  for (uint64_t i = 0; i < n; ++i) r = TimesX(r);
  return r;
}

// The register after `bytes` zero bytes is linear in the register before: four tables of 256
// entries, one per register byte, give it for any register.
struct Crc32cAdvance {
  std::array<std::array<uint32_t, 256>, 4> byByte{};

  // Register bit i stands for x^(31 - i), so its image is x^(8 bytes + 31 - i).
  explicit Crc32cAdvance(size_t bytes) {
    std::array<uint32_t, 32> basis{};
    basis[31] = Crc32cPowerOfX(8 * uint64_t{bytes});
    for (int bit = 30; bit >= 0; --bit) basis[bit] = TimesX(basis[bit + 1]);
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

// The register after the bytes that are left after the blocks.
__attribute__((target("sse4.2"))) uint32_t Tail(uint64_t crc, const uint8_t* bytes, size_t count) {
  for (; count >= 8; count -= 8, bytes += 8) crc = _mm_crc32_u64(crc, Load64(bytes));
  uint32_t crc32 = static_cast<uint32_t>(crc);
  for (; count > 0; --count, ++bytes) crc32 = _mm_crc32_u8(crc32, *bytes);
  return crc32;
}

// The register after the six-chain blocks, long ones first, then the tail.
__attribute__((target("sse4.2"))) uint32_t ChainsAndTail(uint64_t crc, const uint8_t* bytes,
                                                         size_t count) {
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
  return Tail(crc, bytes, count);
}

}  // namespace

__attribute__((target("sse4.2"))) uint32_t Crc32cSse42(uint32_t crc, const uint8_t* bytes,
                                                       size_t count) {
  return ChainsAndTail(crc ^ 0xFFFFFFFFu, bytes, count) ^ 0xFFFFFFFFu;
}

namespace {

// A 16-byte lane read little-endian has its first byte's low bit as the x^127 term, so its low
// half holds the high powers. The carry-less product of two such halves lands one power high in
// the lane, and a register value widened to a half stands for its polynomial times x^32: the
// constant for x^n is x^(n - 33).
template <uint32_t kBytes>
struct LaneFold {
  static constexpr uint64_t kFirstHalf = Crc32cPowerOfX(8 * kBytes + 64 - 33);
  static constexpr uint64_t kSecondHalf = Crc32cPowerOfX(8 * kBytes - 33);
};

// A value congruent to the lane times x^(8 bytes), in at most 95 bits.
template <uint32_t kBytes>
__attribute__((target("pclmul,sse4.2"))) __m128i AdvanceLane(__m128i lane) {
  const __m128i k = _mm_set_epi64x(static_cast<long long>(LaneFold<kBytes>::kSecondHalf),
                                   static_cast<long long>(LaneFold<kBytes>::kFirstHalf));
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11));
}

// A block: six chains of kBodies * kChainSteps * 8 bytes, then kBodies * kLanes * 16 bytes folded
// into kLanes 16-byte lanes. Each body issues both kinds of work, so the CRC32 unit and the
// carry-less multiplier run side by side; the share of each is the measured best.
template <size_t kBodiesOf, int kChainStepsOf, int kLanesOf>
struct BlockShape {
  static constexpr size_t kBodies = kBodiesOf;
  static constexpr int kChainSteps = kChainStepsOf;
  static constexpr int kLanes = kLanesOf;
  static constexpr size_t kChainBytes = kBodies * kChainSteps * 8;
  static constexpr size_t kFoldBytes = kBodies * kLanes * 16;
  static constexpr size_t kBytes = kStreams * kChainBytes + kFoldBytes;
};

// One 16-byte product per two cycles: about a third of the bytes go to folding.
using NarrowBlock = BlockShape<170, 3, 4>;
// Two 16-byte products per instruction: the chains and the folding outrun the cache together.
using WideBlock = BlockShape<256, 2, 4>;

struct BlockShifts {
  Crc32cAdvance chain, folded;
};

// Built on first use; concurrent first callers wait for the one construction.
template <class Shape>
const BlockShifts& ShiftsOf() {
  static const BlockShifts shifts{Crc32cAdvance{Shape::kChainBytes},
                                  Crc32cAdvance{Shape::kFoldBytes}};
  return shifts;
}

// The next kSteps words of each chain.
template <class Shape>
__attribute__((target("sse4.2"), always_inline)) inline void ChainSteps(uint64_t (&c)[kStreams],
                                                                        const uint8_t* p) {
#pragma GCC unroll 16
  for (int step = 0; step < Shape::kChainSteps; ++step) {
#pragma GCC unroll 8
    for (int s = 0; s < kStreams; ++s) {
      c[s] = _mm_crc32_u64(c[s], Load64(p + s * Shape::kChainBytes + 8 * step));
    }
  }
}

// The folded part started from a zero register, so the block's register is the chains' joined
// register advanced past it plus the register of its lanes folded into 16 bytes.
template <class Shape>
__attribute__((target("pclmul,sse4.2"), always_inline)) inline uint32_t JoinBlock(
    const uint64_t (&c)[kStreams], const __m128i (&lane)[Shape::kLanes],
    const BlockShifts& shifts) {
  __m128i last = lane[0];
  for (int l = 1; l < Shape::kLanes; ++l) last = _mm_xor_si128(AdvanceLane<16>(last), lane[l]);
  const uint64_t first = static_cast<uint64_t>(_mm_cvtsi128_si64(last));
  const uint64_t second = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(last, last)));
  const uint32_t folded = static_cast<uint32_t>(_mm_crc32_u64(_mm_crc32_u64(0, first), second));
  uint32_t joined = static_cast<uint32_t>(c[0]);
  for (int s = 1; s < kStreams; ++s) joined = shifts.chain(joined) ^ static_cast<uint32_t>(c[s]);
  return shifts.folded(joined) ^ folded;
}

// Lanes of zeros fold to zeros, so the first body needs no case of its own.
__attribute__((target("pclmul,sse4.2"))) uint32_t NarrowFoldedBlock(uint64_t crc, const uint8_t* p,
                                                                    const BlockShifts& shifts) {
  using Shape = NarrowBlock;
  uint64_t c[kStreams] = {crc};
  __m128i lane[Shape::kLanes];
  for (__m128i& l : lane) l = _mm_setzero_si128();
  const uint8_t* folded = p + kStreams * Shape::kChainBytes;
  for (size_t body = 0; body < Shape::kBodies; ++body) {
    ChainSteps<Shape>(c, p + body * Shape::kChainSteps * 8);
    const uint8_t* next = folded + body * Shape::kLanes * 16;
#pragma GCC unroll 16
    for (int l = 0; l < Shape::kLanes; ++l) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + 16 * l));
      lane[l] = _mm_xor_si128(AdvanceLane<Shape::kLanes * 16>(lane[l]), bytes);
    }
  }
  return JoinBlock<Shape>(c, lane, shifts);
}

// The same lanes, two to a 32-byte register.
__attribute__((target("avx2,vpclmulqdq,pclmul,sse4.2"))) uint32_t WideFoldedBlock(
    uint64_t crc, const uint8_t* p, const BlockShifts& shifts) {
  using Shape = WideBlock;
  using Fold = LaneFold<Shape::kLanes * 16>;
  constexpr int kPairs = Shape::kLanes / 2;
  const __m256i k = _mm256_set_epi64x(
      static_cast<long long>(Fold::kSecondHalf), static_cast<long long>(Fold::kFirstHalf),
      static_cast<long long>(Fold::kSecondHalf), static_cast<long long>(Fold::kFirstHalf));
  uint64_t c[kStreams] = {crc};
  __m256i pair[kPairs];
  for (__m256i& l : pair) l = _mm256_setzero_si256();
  const uint8_t* folded = p + kStreams * Shape::kChainBytes;
  for (size_t body = 0; body < Shape::kBodies; ++body) {
    ChainSteps<Shape>(c, p + body * Shape::kChainSteps * 8);
    const uint8_t* next = folded + body * Shape::kLanes * 16;
#pragma GCC unroll 16
    for (int l = 0; l < kPairs; ++l) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(next + 32 * l));
      const __m256i advanced = _mm256_xor_si256(_mm256_clmulepi64_epi128(pair[l], k, 0x00),
                                                _mm256_clmulepi64_epi128(pair[l], k, 0x11));
      pair[l] = _mm256_xor_si256(advanced, bytes);
    }
  }
  __m128i lane[Shape::kLanes];
  for (int l = 0; l < kPairs; ++l) {
    lane[2 * l] = _mm256_castsi256_si128(pair[l]);
    lane[2 * l + 1] = _mm256_extracti128_si256(pair[l], 1);
  }
  return JoinBlock<Shape>(c, lane, shifts);
}

// The folded blocks, then the six-chain blocks and the tail for what is left.
template <class Shape, uint32_t (*kBlock)(uint64_t, const uint8_t*, const BlockShifts&)>
uint32_t FoldedBlocksThenChains(uint32_t crc, const uint8_t* bytes, size_t count) {
  uint64_t reg = crc ^ 0xFFFFFFFFu;
  if (count >= Shape::kBytes) {
    const BlockShifts& shifts = ShiftsOf<Shape>();
    for (; count >= Shape::kBytes; count -= Shape::kBytes, bytes += Shape::kBytes) {
      reg = kBlock(reg, bytes, shifts);
    }
  }
  return ChainsAndTail(reg, bytes, count) ^ 0xFFFFFFFFu;
}

}  // namespace

uint32_t Crc32cSse42Pclmul(uint32_t crc, const uint8_t* bytes, size_t count) {
  return FoldedBlocksThenChains<NarrowBlock, NarrowFoldedBlock>(crc, bytes, count);
}

uint32_t Crc32cAvx2Vpclmul(uint32_t crc, const uint8_t* bytes, size_t count) {
  return FoldedBlocksThenChains<WideBlock, WideFoldedBlock>(crc, bytes, count);
}

size_t Crc32cSse42PclmulBlockBytes() { return NarrowBlock::kBytes; }

size_t Crc32cAvx2VpclmulBlockBytes() { return WideBlock::kBytes; }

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

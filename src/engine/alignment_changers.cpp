// ShiftToMSB / ShiftToLSB: every storage word of the buffer moves between the two alignments,
// whatever the frame's layout.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/storage.h"
#include "engine/fast_paths.h"
#include "engine/registration.h"
#include "engine/row_bands.h"

namespace pxkt {

namespace {

bool SameGeometry(const PXKT_Image& a, const PXKT_Image& b) {
  return a.bitsPerComponent == b.bitsPerComponent && a.width == b.width && a.height == b.height;
}

// The plain shifts, one unit at a time: the reference, the tails, and depths the table does not
// key.
template <bool kLeft>
void ShiftBytes(const uint8_t* src, uint8_t* dst, uint64_t bytes, uint32_t s) {
  for (uint64_t i = 0; i < bytes; ++i) {
    dst[i] = static_cast<uint8_t>(kLeft ? (src[i] << s) : (src[i] >> s));
  }
}

template <bool kLeft>
void ShiftWords(const uint8_t* src, uint8_t* dst, uint64_t bytes, uint32_t s) {
  const uint64_t words = bytes / 2;
  for (uint64_t i = 0; i < words; ++i) {
    const uint32_t w = LoadLe16(src + 2 * i);
    StoreLe16(dst + 2 * i, kLeft ? ((w << s) & 0xFFFFu) : (w >> s));
  }
  if (bytes & 1) {
    const uint32_t w = src[bytes - 1];
    dst[bytes - 1] = static_cast<uint8_t>(kLeft ? ((w << s) & 0xFFFFu) : (w >> s));
  }
}

// The bulk of a shift, 16 bytes at a time with baseline SSE2 while the fast paths are on; returns
// the bytes done. Words are little-endian in the buffer and on the processor, so a 16-bit lane
// shift moves whole words; bytes shift in 16-bit lanes and drop what crossed into the neighbour.
template <bool kLeft, uint32_t kBits>
uint64_t ShiftBulk(const uint8_t* src, uint8_t* dst, uint64_t bytes) {
#if defined(__SSE2__)
  if (!FastPathsEnabled()) return 0;
  constexpr int s = kBits < 8 ? 8 - kBits : 16 - kBits;
  const __m128i keep = _mm_set1_epi8(static_cast<char>(kLeft ? (0xFF << s) & 0xFF : 0xFF >> s));
  uint64_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i r = kLeft ? _mm_slli_epi16(v, s) : _mm_srli_epi16(v, s);
    if constexpr (kBits < 8) r = _mm_and_si128(r, keep);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
  return i;
#else
  (void)src;
  (void)dst;
  (void)bytes;
  return 0;
#endif
}

// Shifts `bytes` bytes of the source into the destination, word by word above 8 bits. A last
// odd byte of a 16-bit buffer is shifted as the low byte of a word whose high byte is zero.
template <bool kLeft, uint32_t kBits>
void ShiftUnitsOf(const uint8_t* src, uint8_t* dst, uint64_t bytes) {
  if constexpr (kBits == 8) {
    if (bytes != 0) std::memcpy(dst, src, bytes);
  } else {
    const uint64_t done = ShiftBulk<kLeft, kBits>(src, dst, bytes);
    if (kBits < 8) {
      ShiftBytes<kLeft>(src + done, dst + done, bytes - done, 8 - kBits);
    } else {
      ShiftWords<kLeft>(src + done, dst + done, bytes - done, 16 - kBits);
    }
  }
}

template <bool kLeft>
void ShiftUnits(const uint8_t* src, uint8_t* dst, uint64_t bytes, uint32_t n) {
  switch (n) {
    case 6:
      return ShiftUnitsOf<kLeft, 6>(src, dst, bytes);
    case 8:
      return ShiftUnitsOf<kLeft, 8>(src, dst, bytes);
    case 10:
      return ShiftUnitsOf<kLeft, 10>(src, dst, bytes);
    case 12:
      return ShiftUnitsOf<kLeft, 12>(src, dst, bytes);
    case 16:
      return ShiftUnitsOf<kLeft, 16>(src, dst, bytes);
    default:
      return n < 8 ? ShiftBytes<kLeft>(src, dst, bytes, 8 - n)
                   : ShiftWords<kLeft>(src, dst, bytes, 16 - n);
  }
}

// ShiftUnits in bands of whole storage units shared out over the frame's lines; the band that
// ends the buffer also takes an odd last byte.
template <bool kLeft>
void ShiftInBands(const PXKT_Image& source, uint8_t* dst) {
  const uint8_t* const src = source.data;
  const uint64_t bytes = source.size;
  const uint32_t n = source.bitsPerComponent;
  const uint64_t unit = n > 8 ? 2 : 1, units = bytes / unit;
  if (units == 0) {
    ShiftUnits<kLeft>(src, dst, bytes, n);
    return;
  }
  RunInShareBands(units, source.height, [&](uint64_t first, uint64_t count) {
    const uint64_t begin = first * unit;
    const uint64_t end = first + count == units ? bytes : (first + count) * unit;
    ShiftUnits<kLeft>(src + begin, dst + begin, end - begin, n);
  });
}

int32_t ShiftToMSB(const PXKT_Image& source, PXKT_Image& destination) {
  if (!SameGeometry(source, destination) || source.size != destination.size ||
      !Covers(source, source.size) || !Covers(destination, source.size)) {
    return PxktResult::kErrMismatch;
  }
  ShiftInBands<true>(source, destination.data);
  return PxktResult::kOk;
}

int32_t ShiftToLSB(const PXKT_Image& source, PXKT_Image& destination) {
  if (!SameGeometry(source, destination) || source.size > destination.size ||
      !Covers(source, source.size) || !Covers(destination, source.size)) {
    return PxktResult::kErrMismatch;
  }
  ShiftInBands<false>(source, destination.data);
  return PxktResult::kOk;
}

}  // namespace

void RegisterAlignmentChangers(ConverterRegistry& registry) {
  // Keyed on depth and alignment alone, so they serve any layout.
  constexpr LayoutKey kLsb{0, 0, 0, 0, Alignment::LSB};
  constexpr LayoutKey kMsb{0, 0, 0, 0, Alignment::MSB};
  constexpr DepthSet kDepths(6, 8, 10, 12, 16);
  static const ConversionRow kRows[] = {
      {kLsb, kDepths, kMsb, kDepths, Pairing::Equal, PXKT_NAMED(ShiftToMSB)},
      {kMsb, kDepths, kLsb, kDepths, Pairing::Equal, PXKT_NAMED(ShiftToLSB)},
  };
  RegisterConversions(registry, kRows);
}

}  // namespace pxkt

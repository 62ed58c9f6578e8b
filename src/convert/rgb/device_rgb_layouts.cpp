#include "convert/rgb/device_rgb_layouts.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/group_lanes.h"
#include "convert/common/storage.h"
#include "engine/fast_paths.h"
#include "engine/row_bands.h"
#include "layout/group_codecs.h"

namespace pxkt {

namespace {

bool BothHaveData(const PXKT_Image& source, const PXKT_Image& destination) {
  return source.data != nullptr && destination.data != nullptr && source.size != 0 &&
         destination.size != 0;
}

// Each 4-byte group becomes three 16-bit words B, G, R; `word` maps a group to them, `lanes` is
// the same map on four groups at once (the fast path).
template <typename WordOf, typename Lanes>
int32_t ExpandGroups(const PXKT_Image& source, PXKT_Image& destination, WordOf word, Lanes lanes) {
  const uint64_t groups = source.size / 4;
  if (source.size % 4 != 0 || !Covers(source, source.size) ||
      !Covers(destination, ExtentOf(groups, 6))) {
    return PxktResult::kErrMismatch;
  }
  // The addresses as values: a byte store may alias the records, whose fields would be read
  // again after each store.
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  const bool fast = FastPathsEnabled();
  RunInShareBands(groups, source.height, [&](uint64_t start, uint64_t count) {
    const uint8_t* const from = in + 4 * start;
    uint8_t* const to = out + 6 * start;
    for (uint64_t k = fast ? ExpandGroupLanes(from, to, count, lanes) : 0; k < count; ++k) {
      const uint8_t* g = from + 4 * k;
      uint8_t* q = to + 6 * k;
      for (uint32_t c = 0; c < 3; ++c) StoreLe16(q + 2 * c, word(g, c));
    }
  });
  return PxktResult::kOk;
}

#if defined(__SSE2__)
// Bytes 0, 1, 2 of each group (masked by `keep`) as the high bytes of words 0, 1, 2.
inline void HighByteLanes(__m128i v, int keep, __m128i& lo, __m128i& hi) {
  const __m128i m = _mm_set1_epi32(keep);
  lo = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, m), 8),
                    _mm_slli_epi32(_mm_and_si128(v, _mm_slli_epi32(m, 8)), 16));
  hi = _mm_and_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(m, 8));
}
#endif

// Pixels of three 16-bit little-endian words (kInPixel bytes apart) to 4-byte pixels of their
// high bytes and a zero, in bands.
template <uint32_t kInPixel>
void HighBytesToBgra8(const uint8_t* in, uint8_t* out, uint64_t pixels, uint64_t height) {
  RunInShareBands(pixels, height, [&](uint64_t first, uint64_t count) {
    // Band-local addresses: a byte store may alias what a band reads by reference.
    const uint8_t* const from = in + kInPixel * first;
    uint8_t* const into = out + 4 * first;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* p = from + kInPixel * i;
      uint8_t* q = into + 4 * i;
      q[0] = p[1];
      q[1] = p[3];
      q[2] = p[5];
      q[3] = 0;
    }
  });
}

}  // namespace

int32_t CopyDeviceFrame(const PXKT_Image& source, PXKT_Image& destination) {
  if (destination.size < source.size || !Covers(source, source.size) ||
      !Covers(destination, source.size)) {
    return PxktResult::kErrFailed;
  }
  RunInShareBands(source.size, source.height, [&](uint64_t first, uint64_t count) {
    std::memcpy(destination.data + first, source.data + first, count);
  });
  return PxktResult::kOk;
}

// A 10-bit "BGRA" frame sized as the library sizes it holds four MSB-aligned words per pixel:
// their high bytes are the high eight bits the group form keeps.
int32_t DropLowBitsBGRA10Words(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = destination.size / 4;
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  HighBytesToBgra8<8>(in, out, pixels, source.height);
  return PxktResult::kOk;
}

int32_t DropLowBitsQVARX10(const PXKT_Image& source, PXKT_Image& destination) {
  if (!BothHaveData(source, destination) || destination.size % 4 != 0) {
    return PxktResult::kErrFailed;
  }
  if (source.order == PixelOrder::BGRA && source.size / 2 == destination.size &&
      source.size % 8 == 0) {
    return DropLowBitsBGRA10Words(source, destination);
  }
  if (source.size != destination.size || source.size % 4 != 0) return PxktResult::kErrFailed;
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  RunInShareBands(source.size / 4, source.height, [&](uint64_t first, uint64_t count) {
    const uint8_t* const from = in + 4 * first;
    uint8_t* const into = out + 4 * first;
    for (uint64_t k = 0; k < 4 * count; k += 4) {
      std::memcpy(into + k, from + k, 3);
      into[k + 3] = 0;
    }
  });
  return PxktResult::kOk;
}

int32_t TakeHighBytesBGR16(const PXKT_Image& source, PXKT_Image& destination) {
  if (!BothHaveData(source, destination) || source.size <= destination.size ||
      source.size % 6 != 0 || destination.size % 4 != 0) {
    return PxktResult::kErrFailed;
  }
  const uint64_t pixels = source.size / 6;
  // The checks above let a destination through that is smaller than the pixels need.
  if (destination.size < 4 * pixels) return PxktResult::kErrFailed;
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  HighBytesToBgra8<6>(in, out, pixels, source.height);
  return PxktResult::kOk;
}

#if defined(__SSE2__)
#define PXKT_GROUP_LANES(body) [](__m128i v, __m128i& lo, __m128i& hi) { body; }
#else
#define PXKT_GROUP_LANES(body) [](int, int&, int&) {}
#endif

int32_t ExpandQVARX6(const PXKT_Image& source, PXKT_Image& destination) {
  return ExpandGroups(
      source, destination, [](const uint8_t* g, uint32_t c) { return (g[c] & 0xFCu) << 8; },
      PXKT_GROUP_LANES(HighByteLanes(v, 0xFC, lo, hi)));
}

int32_t ExpandQVARX8(const PXKT_Image& source, PXKT_Image& destination) {
  return ExpandGroups(
      source, destination,
      [](const uint8_t* g, uint32_t c) { return static_cast<uint32_t>(g[c]) << 8; },
      PXKT_GROUP_LANES(HighByteLanes(v, 0xFF, lo, hi)));
}

// A 10-bit component k is byte k << 8 with bits 2k, 2k+1 of byte 3 at bits 6 and 7.
int32_t ExpandQVARX10(const PXKT_Image& source, PXKT_Image& destination) {
  return ExpandGroups(
      source, destination, [](const uint8_t* g, uint32_t c) { return Group10Component(g, c) << 6; },
      PXKT_GROUP_LANES({
        HighByteLanes(v, 0xFF, lo, hi);
        lo = _mm_or_si128(
            lo, _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 18), _mm_set1_epi32(0xC0)),
                             _mm_and_si128(_mm_srli_epi32(v, 4), _mm_set1_epi32(0x00C00000))));
        hi = _mm_or_si128(hi, _mm_and_si128(_mm_srli_epi32(v, 22), _mm_set1_epi32(0xC0)));
      }));
}

#undef PXKT_GROUP_LANES

}  // namespace pxkt

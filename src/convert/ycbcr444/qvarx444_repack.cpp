#include "convert/ycbcr444/qvarx444_repack.h"

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_arithmetic.h"
#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_blocks.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/group_lanes.h"
#include "convert/common/storage.h"
#include "convert/ycbcr444/frame_walk.h"
#include "convert/ycbcr444/qvarx444_samples.h"
#include "engine/row_bands.h"
#include "layout/group_codecs.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

constexpr uint64_t kBgraPixelBytes = 4;

// Moves a value from `from` to `to` bits by shifting, as the device layouts do.
inline uint32_t ShiftDepth(uint32_t v, uint32_t from, uint32_t to) {
  return to >= from ? v << (to - from) : v >> (from - to);
}

// `Up` says which way the loop shifts, and the addresses are locals: a byte store may alias the
// image records, whose fields would otherwise be read again after every store.
template <typename Reader, typename D, bool Up>
void QVARX444ToPackedAs(const uint8_t* in, uint8_t* out, uint64_t pixels, uint32_t shift) {
  for (uint64_t i = 0; i < pixels; ++i) {
    const CbYCrSample v = Reader::Read(in + i * Reader::kPixelBytes);
    StoreUnit<D>(out, 3 * i, Up ? v.y << shift : v.y >> shift);
    StoreUnit<D>(out, 3 * i + 1, Up ? v.cb << shift : v.cb >> shift);
    StoreUnit<D>(out, 3 * i + 2, Up ? v.cr << shift : v.cr >> shift);
  }
}

// The 4-byte groups from the first on through the lanes, where each shifted value stays whole in
// its unit: down to bytes, whose shift takes the low bits of a 10-bit group first and then the
// group's bytes, or up to words. Returns where it stopped.
template <typename Reader, typename D>
uint64_t QVARX444ToPackedLanes(const uint8_t* in, uint8_t* out, uint64_t pixels, uint32_t from,
                               uint32_t to) {
#if defined(__SSE2__)
  if constexpr (Reader::kPixelBytes == 4) {
    constexpr bool kBytes = std::is_same_v<Reader, QVARX444Bytes>;
    if (sizeof(D) == 1 && to >= 1 && to <= 8) {
      // Y, Cb, Cr from the group's Cb, Y, Cr.
      const GroupByteShift shift(8 - to);
      return NarrowGroupLanes(in, out, pixels,
                              [&shift](__m128i v) { return PickGroupBytes<1, 0, 2>(v, shift); });
    }
    if (sizeof(D) == 2 && to >= from && to <= 16) {
      const __m128i count = _mm_cvtsi32_si128(static_cast<int>(to - from));
      return ExpandGroupLanes(in, out, pixels, [count](__m128i v, __m128i& lo, __m128i& hi) {
        __m128i c[3];
        GroupComponentLanes<kBytes>(v, count, c);
        lo = _mm_or_si128(c[1], _mm_slli_epi32(c[0], 16));
        hi = c[2];
      });
    }
  }
#endif
  (void)in;
  (void)out;
  (void)pixels;
  (void)from;
  (void)to;
  return 0;
}

template <typename Reader, typename D>
void QVARX444ToPacked(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels,
                      uint32_t from) {
  const uint32_t to = destination.bitsPerComponent;
  if (FastPathsEnabled()) {
    RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
      const uint64_t k = QVARX444ToPackedLanes<Reader, D>(source.data + first * Reader::kPixelBytes,
                                                          destination.data + 3 * sizeof(D) * first,
                                                          count, from, to);
      first += k;
      count -= k;
      const uint8_t* in = source.data + first * Reader::kPixelBytes;
      uint8_t* out = destination.data + 3 * sizeof(D) * first;
      if (to >= from) {
        QVARX444ToPackedAs<Reader, D, true>(in, out, count, to - from);
      } else {
        QVARX444ToPackedAs<Reader, D, false>(in, out, count, from - to);
      }
    });
    return;
  }
  for (uint64_t i = 0; i < pixels; ++i) {
    const CbYCrSample v = Reader::Read(source.data + i * Reader::kPixelBytes);
    StoreUnit<D>(destination.data, 3 * i, ShiftDepth(v.y, from, to));
    StoreUnit<D>(destination.data, 3 * i + 1, ShiftDepth(v.cb, from, to));
    StoreUnit<D>(destination.data, 3 * i + 2, ShiftDepth(v.cr, from, to));
  }
}

template <typename Reader>
int32_t QVARX444ToYCbCr(const PXKT_Image& source, PXKT_Image& destination, uint32_t from) {
  const uint64_t pixels = PixelCount(source);
  if (destination.size < RequiredBufferSize(destination) ||
      !Covers(destination, UnitBytes(ExtentOf(pixels, 3), destination.bitsPerComponent)) ||
      !Covers(source, ExtentOf(pixels, Reader::kPixelBytes))) {
    return PxktResult::kErrFailed;
  }
  if (destination.bitsPerComponent <= 8) {
    QVARX444ToPacked<Reader, uint8_t>(source, destination, pixels, from);
  } else {
    QVARX444ToPacked<Reader, uint16_t>(source, destination, pixels, from);
  }
  return PxktResult::kOk;
}

// A run of pixels through the colour block kernel: a block of pixels is read into arrays (each
// run's own), converted in one call and written out.
template <typename Reader>
void QVARX444ToBgraBlockRun(const uint8_t* source, uint8_t* destination, uint64_t pixels,
                            const YCbCrToRgbBlocks& blocks, bool wide) {
  alignas(32) uint16_t y[kColourBlock], cb[kColourBlock], cr[kColourBlock];
  alignas(32) uint16_t r[kColourBlock], g[kColourBlock], b[kColourBlock];
  for (uint64_t first = 0; first < pixels; first += kColourBlock) {
    const uint64_t n = pixels - first < kColourBlock ? pixels - first : kColourBlock;
    const uint8_t* in = source + first * Reader::kPixelBytes;
    uint64_t i = 0;
#if defined(__SSE2__)
    if constexpr (Reader::kPixelBytes == 4) {
      // Eight 4-byte pixels Cb, Y, Cr, X: each byte picked out of its 32-bit lane.
      const __m128i low = _mm_set1_epi32(0xFF);
      const auto lanes = [&](const __m128i& a, const __m128i& c, int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(a, shift), low),
                               _mm_and_si128(_mm_srli_epi32(c, shift), low));
      };
      for (; i + 8 <= n; i += 8) {
        const __m128i* at = reinterpret_cast<const __m128i*>(in + i * 4);
        const __m128i a = _mm_loadu_si128(at), c = _mm_loadu_si128(at + 1);
        _mm_store_si128(reinterpret_cast<__m128i*>(cb + i), lanes(a, c, 0));
        _mm_store_si128(reinterpret_cast<__m128i*>(y + i), lanes(a, c, 8));
        _mm_store_si128(reinterpret_cast<__m128i*>(cr + i), lanes(a, c, 16));
      }
    }
#endif
#if PXKT_WALK_HAS_AVX2
    if constexpr (std::is_same_v<Reader, QVARX444HighBytes>) {
      if (wide) i = detail::GatherHighBytesOfWordTriplesAvx2(in, n, cb, y, cr);
    }
#endif
    static_cast<void>(wide);
    for (; i < n; ++i) {
      const CbYCrSample v = Reader::Read(in + i * Reader::kPixelBytes);
      y[i] = static_cast<uint16_t>(v.y);
      cb[i] = static_cast<uint16_t>(v.cb);
      cr[i] = static_cast<uint16_t>(v.cr);
    }
    ConvertColourBlock(blocks.row, blocks.form, y, cb, cr, r, g, b, n);
    uint8_t* out = destination + first * kBgraPixelBytes;
    i = 0;
#if defined(__SSE2__)
    // B | G << 8 in 16-bit lanes, then R above them: the bytes B, G, R, 0 of eight pixels.
    const __m128i byte = _mm_set1_epi16(0xFF);
    for (; i + 8 <= n; i += 8, out += 8 * kBgraPixelBytes) {
      const auto load = [&](const uint16_t* v) {
        return _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(v + i)), byte);
      };
      const __m128i bg = _mm_or_si128(load(b), _mm_slli_epi16(load(g), 8));
      const __m128i red = load(r);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, red));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bg, red));
    }
#endif
    for (; i < n; ++i, out += kBgraPixelBytes) {
      out[0] = static_cast<uint8_t>(b[i]);
      out[1] = static_cast<uint8_t>(g[i]);
      out[2] = static_cast<uint8_t>(r[i]);
      out[3] = 0;
    }
  }
}

// QVARX444ToBgra through the colour block kernel in bands of lines. False when there is no
// kernel (the fast paths are off) or no valid matrix, for the plain walk.
template <typename Reader>
bool QVARX444ToBgraBlocks(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels) {
  const YCbCrToRgbBlocks blocks(source.colorimetry, 8, 8, true);
  if (!blocks) return false;
  // The AVX2 byte shuffles where the block walks would take their AVX2 copy.
  const bool wide = detail::WideWalk(blocks);
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    QVARX444ToBgraBlockRun<Reader>(source.data + first * Reader::kPixelBytes,
                                   destination.data + first * kBgraPixelBytes, count, blocks, wide);
  });
  return true;
}

template <typename Reader>
void QVARX444ToBgra(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels) {
  if (QVARX444ToBgraBlocks<Reader>(source, destination, pixels)) return;
  for (uint64_t i = 0; i < pixels; ++i) {
    const CbYCrSample v = Reader::Read(source.data + i * Reader::kPixelBytes);
    const Rgb c = YCbCrToRgbPixel(static_cast<int32_t>(v.y), static_cast<int32_t>(v.cb),
                                  static_cast<int32_t>(v.cr), source.colorimetry, 8, true);
    uint8_t* out = destination.data + i * kBgraPixelBytes;
    out[0] = static_cast<uint8_t>(c.b);
    out[1] = static_cast<uint8_t>(c.g);
    out[2] = static_cast<uint8_t>(c.r);
    out[3] = 0;
  }
}

bool HasBytes(const PXKT_Image& image) { return image.data != nullptr && image.size != 0; }

// 8 -> 8 bits: bytes (Y, Cb, Cr) = group bytes 1, 0, 2.
int32_t CbYCr8ToYCbCr(const PXKT_Image& source, PXKT_Image& destination) {
  // Read as the library sizes the frame, three bytes Cb, Y, Cr a pixel, so that every pixel of
  // a frame it allocated is converted.
  if (source.size != destination.size || source.size % 3 != 0) return PxktResult::kErrFailed;
  const uint64_t pixels = source.size / 3;
  const uint8_t* const in = source.data;
  uint8_t* const to = destination.data;
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    // Band-local addresses here and below: a byte store may alias what a band reads by reference.
    const uint8_t* const from = in + 3 * first;
    uint8_t* const into = to + 3 * first;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* p = from + 3 * i;
      uint8_t* out = into + 3 * i;
      out[0] = p[1];
      out[1] = p[0];
      out[2] = p[2];
    }
  });
  return PxktResult::kOk;
}

// 10 -> 16 bits: the 10-bit values of each group as words Y, Cb, Cr in their low bits.
int32_t CbYCr10ToYCbCr(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = source.size / 4;
  // "Smaller than the destination" alone lets the words of a large source run past its end.
  if (source.size >= destination.size || source.size % 4 != 0 || destination.size % 6 != 0 ||
      destination.size < 6 * pixels) {
    return PxktResult::kErrFailed;
  }
  const uint8_t* const in = source.data;
  uint8_t* const to = destination.data;
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    const uint8_t* const from = in + 4 * first;
    uint8_t* const into = to + 6 * first;
    for (uint64_t i = 0; i < count; ++i) {
      const Group10 v = DecodeGroup10(from + 4 * i);
      uint8_t* out = into + 6 * i;
      StoreLe16(out, v.c1);
      StoreLe16(out + 2, v.c0);
      StoreLe16(out + 4, v.c2);
    }
  });
  return PxktResult::kOk;
}

// 12 and 16 bits: the MSB-aligned words Cb, Y, Cr become words Y, Cb, Cr in their low bits.
int32_t CbYCrWordsToYCbCr(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.size != destination.size || source.size % 6 != 0) return PxktResult::kErrFailed;
  const uint32_t shift = 16 - source.bitsPerComponent;
  const uint64_t pixels = source.size / 6;
  const uint8_t* const in = source.data;
  uint8_t* const to = destination.data;
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    const uint8_t* const from = in + 6 * first;
    uint8_t* const into = to + 6 * first;
    const uint32_t down = shift;
    for (uint64_t i = 0; i < count; ++i) {
      const CbYCrSample v = QVARX444Words::Read(from + 6 * i);
      uint8_t* out = into + 6 * i;
      StoreLe16(out, v.y >> down);
      StoreLe16(out + 2, v.cb >> down);
      StoreLe16(out + 4, v.cr >> down);
    }
  });
  return PxktResult::kOk;
}

}  // namespace

int32_t ConvertQVARX444ToYCbCr(const PXKT_Image& source, PXKT_Image& destination) {
  // Shifts are taken up to the 16-bit storage word only.
  if (destination.bitsPerComponent == 0 || destination.bitsPerComponent > 16) {
    return PxktResult::kErrMismatch;
  }
  switch (source.bitsPerComponent) {
    case 8:
      return QVARX444ToYCbCr<QVARX444Bytes>(source, destination, 8);
    case 10:
      return QVARX444ToYCbCr<QVARX444Group10>(source, destination, 10);
    case 12:
    case 16:
      return QVARX444ToYCbCr<QVARX444Words>(source, destination, 16);
    default:
      return PxktResult::kErrMismatch;
  }
}

int32_t ConvertQVARX444ToBGRA8(const PXKT_Image& source, PXKT_Image& destination) {
  if (!HasBytes(source) || !HasBytes(destination)) return PxktResult::kErrFailed;
  if (QVARX444PixelBytes(source.bitsPerComponent) == 4) {
    if (source.size != destination.size || source.size % 4 != 0) return PxktResult::kErrFailed;
    QVARX444ToBgra<QVARX444Bytes>(source, destination, source.size / 4);
    return PxktResult::kOk;
  }
  const uint64_t pixels = source.size / 6;
  // A source merely larger than the destination may still hold more pixels than it can take.
  if (source.size <= destination.size || source.size % 6 != 0 || destination.size % 4 != 0 ||
      destination.size < pixels * kBgraPixelBytes) {
    return PxktResult::kErrFailed;
  }
  QVARX444ToBgra<QVARX444HighBytes>(source, destination, pixels);
  return PxktResult::kOk;
}

int32_t ConvertCbYCrToYCbCr(const PXKT_Image& source, PXKT_Image& destination) {
  if (!HasBytes(source) || !HasBytes(destination)) return PxktResult::kErrFailed;
  const uint32_t bits = source.bitsPerComponent;
  if (bits <= 8) return CbYCr8ToYCbCr(source, destination);
  // A 10-bit frame sized as the library sizes it holds words, not 4-byte groups.
  if (bits <= 10 && source.size != destination.size) return CbYCr10ToYCbCr(source, destination);
  if (bits <= 16) return CbYCrWordsToYCbCr(source, destination);
  return PxktResult::kErrFailed;
}

}  // namespace pxkt

#include "convert/ycbcr422/rgb_to_ycbcr422.h"

#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/rgb_byte_runs.h"
#include "convert/common/storage.h"
#include "convert/common/ycbcr8_lanes.h"
#include "convert/ycbcr422/ycbcr422_layouts.h"

namespace pxkt {

namespace {

inline uint32_t RgbPixelUnits(const PXKT_ImageParameters& p) {
  return p.order == PixelOrder::RGBA ? 4 : 3;
}

// The source holds `height` rows of `width` pixels at its stride of size / height bytes.
inline bool HoldsRgbRows(const PXKT_Image& source) {
  return Covers(source,
                FrameExtent(source, RgbPixelUnits(source), StorageBytes(source.bitsPerComponent)));
}

// Reads pixel x of row y at the source stride, rescales it to the destination depth and
// converts it with the destination's colorimetry and range.
template <typename S>
struct RgbRows {
  const uint8_t* base;
  uint64_t stride, pixelUnits;
  int fromBits, toBits;
  uint32_t colorimetry;
  bool fullRange;
  RgbToYCbCrRows<S> convert;

  RgbRows(const PXKT_Image& source, const PXKT_Image& destination)
      : base(source.data),
        stride(source.height == 0 ? 0 : source.size / source.height),
        pixelUnits(RgbPixelUnits(source)),
        fromBits(source.bitsPerComponent),
        toBits(destination.bitsPerComponent),
        colorimetry(destination.colorimetry),
        fullRange(destination.fullRange != 0),
        convert(colorimetry, fromBits, toBits, fullRange) {}

  PXKT_ALWAYS_INLINE YCbCr Convert(uint64_t y, uint64_t x) const {
    const uint8_t* pixel = base + y * stride + x * pixelUnits * sizeof(S);
    return convert(LoadUnit<S>(pixel, 0), LoadUnit<S>(pixel, 1), LoadUnit<S>(pixel, 2));
  }
  // The luma alone, for the pixels whose chroma the layout drops.
  PXKT_ALWAYS_INLINE uint32_t Luma(uint64_t y, uint64_t x) const {
    const uint8_t* pixel = base + y * stride + x * pixelUnits * sizeof(S);
    return static_cast<uint32_t>(
        convert.Luma(LoadUnit<S>(pixel, 0), LoadUnit<S>(pixel, 1), LoadUnit<S>(pixel, 2)));
  }
};

// `n` groups Cb, Y0, Cr, Y1 of units of D from the even pixels' Y, Cb, Cr (ycc) and the odd
// pixels' luma, each value shifted up by `shift`; a unit keeps its low bits.
template <typename D>
void StorePairGroups(uint8_t* groups, uint64_t n, uint32_t shift, const ColourBlockArrays& ycc,
                     const uint16_t* oddLuma) {
  uint64_t i = 0;
#if defined(__SSE2__)
  // Eight groups at a time: the words interleaved as Cb, Y0 and Cr, Y1, then the pairs of those.
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
  for (; i + 8 <= n; i += 8) {
    const auto load = [&](const uint16_t* a) {
      return _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), count);
    };
    const __m128i cb = load(ycc.b), y0 = load(ycc.a), cr = load(ycc.c), y1 = load(oddLuma);
    const __m128i first = _mm_unpacklo_epi16(cb, y0), second = _mm_unpackhi_epi16(cb, y0);
    const __m128i third = _mm_unpacklo_epi16(cr, y1), fourth = _mm_unpackhi_epi16(cr, y1);
    __m128i w[4] = {_mm_unpacklo_epi32(first, third), _mm_unpackhi_epi32(first, third),
                    _mm_unpacklo_epi32(second, fourth), _mm_unpackhi_epi32(second, fourth)};
    if constexpr (sizeof(D) == 1) {
      const __m128i low = _mm_set1_epi16(0xFF);
      uint8_t* const p = groups + 4 * i;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       _mm_packus_epi16(_mm_and_si128(w[0], low), _mm_and_si128(w[1], low)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16),
                       _mm_packus_epi16(_mm_and_si128(w[2], low), _mm_and_si128(w[3], low)));
    } else {
      for (int j = 0; j < 4; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(groups + 8 * i + 16 * j), w[j]);
      }
    }
  }
#endif
  const auto unitOf = [shift](uint16_t v, uint32_t slot) {
    return ((uint64_t{v} << shift) & kUnitAllOnes<D>) << (8 * sizeof(D) * slot);
  };
  for (; i < n; ++i) {
    PutLe<4 * sizeof(D)>(groups + 4 * sizeof(D) * i, unitOf(ycc.b[i], 0) | unitOf(ycc.a[i], 1) |
                                                         unitOf(ycc.c[i], 2) |
                                                         unitOf(oddLuma[i], 3));
  }
}

// `n` bytes as the high bytes of little-endian words, their low bytes 0.
inline void WidenToHighBytes(const uint8_t* bytes, uint64_t n, uint8_t* words) {
  uint64_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 2 * i),
                     _mm_unpacklo_epi8(_mm_setzero_si128(), v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words + 2 * i + 16),
                     _mm_unpackhi_epi8(_mm_setzero_si128(), v));
  }
#endif
  for (; i < n; ++i) StoreLe16(words + 2 * i, static_cast<uint32_t>(bytes[i]) << 8);
}

// The pairing flag runs over the whole frame, so with an odd width a pair continues from the
// last pixel of one row to the first of the next. `shift` places 8-bit "QVARX" values in the
// high byte of their word, whose low byte is written as 0 rather than left as the buffer held.
// 8-bit "RGB" to 8-bit "CbY0CrY1" has a lane kernel for the bulk of each row when rows hold whole
// pairs.
template <typename S, typename D>
void RgbToPackedPairs(const PXKT_Image& source, PXKT_Image& destination, uint32_t shift) {
  const RgbRows<S> rows(source, destination);
  uint8_t* out = destination.data;
  // An odd pixel count ends on a lone Cb, Y0: its Cr is written only where the buffer has room
  // past the layout's two units a pixel.
  const uint64_t capacity = destination.size / sizeof(D);
  const auto kernel = ActiveFastKernels().RGB8ToCbY0CrY1;
  const RgbToYCbCr8Lanes* lanes = kernel != nullptr && sizeof(S) == 1 && sizeof(D) == 1 &&
                                          shift == 0 && rows.fromBits == 8 && rows.toBits == 8 &&
                                          rows.pixelUnits == 3 && source.width % 2 == 0
                                      ? RgbToYCbCr8LanesFor(rows.colorimetry, rows.fullRange)
                                      : nullptr;
  // The depth pairs the lane kernel serves never take the block kernel.
  const bool laneDepths = sizeof(S) == 1 && sizeof(D) == 1 && shift == 0 && rows.fromBits == 8 &&
                          rows.toBits == 8 && rows.pixelUnits == 3;
  const RgbToYCbCrBlocks blocks(rows.colorimetry, rows.fromBits, rows.toBits, rows.fullRange);
  const bool useBlocks = blocks && !laneDepths;
  // Other depths to 8-bit values with rows of whole pairs: rescaled byte runs through the lane
  // kernel, bytes or the high bytes of words, the runs beyond the source depth through the block
  // kernel.
  const RgbByteRescale<S> rescale(rows.fromBits);
  const bool runDepths = rows.toBits == 8 && (sizeof(D) == 1 ? shift == 0 : shift == 8);
  const RgbToYCbCr8Lanes* runLanes = ActiveFastKernels().RGB8ToCbY0CrY1 != nullptr && runDepths &&
                                             useBlocks && source.width % 2 == 0 && rescale.valid()
                                         ? RgbToYCbCr8LanesFor(rows.colorimetry, rows.fullRange)
                                         : nullptr;
  const bool byteRuns = runLanes != nullptr;
  // Pixel i's units start at 2i, plus one for an odd pixel (a pair's Cb, Y0, Cr, Y1); a row's
  // first unit and pairing follow from its first pixel, so bands of rows need no shared state.
  const auto convertRows = [&](uint64_t first, uint64_t last) {
    const uint64_t firstPixel = first * source.width;
    uint64_t unit = 2 * firstPixel + (firstPixel & 1u);
    bool even = (firstPixel & 1u) == 0;
    const auto pixel = [&](uint64_t y, uint64_t x) {
      if (even) {
        const YCbCr c = rows.Convert(y, x);
        StoreUnit<D>(out, unit, static_cast<uint32_t>(c.cb) << shift);
        StoreUnit<D>(out, unit + 1, static_cast<uint32_t>(c.y) << shift);
        if (unit + 2 < capacity) StoreUnit<D>(out, unit + 2, static_cast<uint32_t>(c.cr) << shift);
        unit += 3;
      } else {
        StoreUnit<D>(out, unit++, rows.Luma(y, x) << shift);
      }
      even = !even;
    };
    ColourBlockArrays evenRgb, oddRgb, ycc;
    uint16_t oddLuma[kColourBlockPairs];
    ByteRun scratch;
    // `pairs` whole pairs of row y from pixel x on, their groups from unit `at` on, through the
    // block kernel: the even pixel gives the chroma, the odd one its luma alone.
    const auto blockPairs = [&](uint64_t y, uint64_t x, uint64_t pairs, uint64_t at) {
      const uint8_t* row = rows.base + y * rows.stride + x * rows.pixelUnits * sizeof(S);
      for (uint64_t k = 0; k < pairs; k += kColourBlockPairs) {
        const uint64_t n = pairs - k < kColourBlockPairs ? pairs - k : kColourBlockPairs;
        const uint8_t* in = row + 2 * k * rows.pixelUnits * sizeof(S);
        if (rows.pixelUnits == 4) {
          GatherInterleavedPairs<S, 4>(in, n, evenRgb, oddRgb);
        } else {
          GatherInterleavedPairs<S, 3>(in, n, evenRgb, oddRgb);
        }
        blocks(evenRgb, ycc, n);
        blocks.Luma(oddRgb, oddLuma, n);
        StorePairGroups<D>(out + (at + 4 * k) * sizeof(D), n, shift, ycc, oddLuma);
      }
    };
    for (uint64_t y = first; y < last; ++y) {
      uint64_t x = 0;
      if (lanes != nullptr) {
        const uint64_t pairs = UnitsWithSlack(source.size - y * rows.stride, 6, source.width / 2);
        x = 2 * kernel(rows.base + y * rows.stride, out + unit, pairs, *lanes);
        unit += 2 * x;
      }
      if (byteRuns) {
        // Even rows: each starts a pair, at unit 2 y width.
        const uint8_t* const row = rows.base + y * rows.stride;
        RunRescaledRgb(
            rescale, static_cast<uint32_t>(rows.pixelUnits), row, source.width, scratch,
            [&](uint64_t at, uint64_t n, uint64_t padded) {
              uint8_t* const groups = out + (unit + 2 * at) * sizeof(D);
              const bool direct = sizeof(D) == 1 && n == padded;
              uint8_t* const bytes = direct ? groups : scratch.out;
              BytesToCbY0CrY1(ActiveFastKernels(), *runLanes, scratch.rgb, bytes, padded);
              if (direct) return;
              if constexpr (sizeof(D) == 1) {
                std::memcpy(groups, bytes, 2 * n);
              } else {
                WidenToHighBytes(bytes, 2 * n, groups);
              }
            },
            [&](uint64_t at, uint64_t n) { blockPairs(y, at, n / 2, unit + 2 * at); });
        unit += 2 * source.width;
        continue;
      }
      if (useBlocks) {
        // A pair begun on the row above ends on this row's first pixel.
        if (!even && x < source.width) pixel(y, x++);
        // Whole pairs: the even pixel gives the chroma, the odd one its luma alone. Each ends
        // within the units the guard checked, so every Cr fits.
        const uint64_t pairs = (source.width - x) / 2;
        blockPairs(y, x, pairs, unit);
        unit += 4 * pairs;
        x += 2 * pairs;
      }
      for (; x < source.width; ++x) pixel(y, x);
    }
  };
  if (useBlocks || lanes != nullptr) {
    RunInLineBands(source.height, false,
                   [&](uint64_t first, uint64_t count) { convertRows(first, first + count); });
  } else {
    convertRows(0, source.height);
  }
}

// Pairs [k, k + pairs) of row y of the planar layout through the block kernel: the even pixels
// give their luma, the odd ones their luma and the pair's chroma.
template <typename S, typename D>
void PlanarPairBlocks(const RgbToYCbCrBlocks& blocks, const RgbRows<S>& rows,
                      const Planar422<D>& out, uint64_t width, uint64_t y, uint64_t k0,
                      uint64_t pairs) {
  ColourBlockArrays evenRgb, oddRgb, ycc;
  uint16_t evenLuma[kColourBlockPairs];
  const uint8_t* row = rows.base + y * rows.stride;
  for (uint64_t k = k0; k < k0 + pairs; k += kColourBlockPairs) {
    const uint64_t n = k0 + pairs - k < kColourBlockPairs ? k0 + pairs - k : kColourBlockPairs;
    const uint8_t* in = row + 2 * k * rows.pixelUnits * sizeof(S);
    if (rows.pixelUnits == 4) {
      GatherInterleavedPairs<S, 4>(in, n, evenRgb, oddRgb);
    } else {
      GatherInterleavedPairs<S, 3>(in, n, evenRgb, oddRgb);
    }
    blocks.Luma(evenRgb, evenLuma, n);
    blocks(oddRgb, ycc, n);
    ScatterPlanePairs<D>(out.base + (y * width + 2 * k) * sizeof(D), n, evenLuma, ycc.a);
    ScatterPlane<D>(out.base + (out.cbStart + out.Chroma(y, k)) * sizeof(D), n, ycc.b);
    ScatterPlane<D>(out.base + (out.crStart + out.Chroma(y, k)) * sizeof(D), n, ycc.c);
  }
}

// The planar layout through the block kernel; with an 8-bit destination, through rescaled byte
// runs and the 8-bit lane kernel, which keeps the odd pixel's chroma as this layout does, and
// the block kernel for the runs beyond the source depth.
template <typename S, typename D>
bool RgbToPlanarPairBlocks(const RgbRows<S>& rows, const Planar422<D>& out, uint64_t width,
                           uint64_t height) {
  const RgbToYCbCrBlocks blocks(rows.colorimetry, rows.fromBits, rows.toBits, rows.fullRange);
  if (!blocks) return false;
  const uint64_t pairs = width / 2;
  const FastKernels& kernels = ActiveFastKernels();
  const RgbByteRescale<S> rescale(rows.fromBits);
  const RgbToYCbCr8Lanes* lanes =
      sizeof(D) == 1 && rows.toBits == 8 && kernels.RGB8ToPlanar420 != nullptr && rescale.valid()
          ? RgbToYCbCr8LanesFor(rows.colorimetry, rows.fullRange)
          : nullptr;
  RunInLineBands(height, false, [&](uint64_t first, uint64_t count) {
    ByteRun scratch;
    for (uint64_t y = first; y < first + count; ++y) {
      if (lanes == nullptr) {
        PlanarPairBlocks(blocks, rows, out, width, y, 0, pairs);
        continue;
      }
      uint8_t* const luma = out.base + y * width;
      uint8_t* const cb = out.base + out.cbStart + out.Chroma(y, 0);
      uint8_t* const cr = out.base + out.crStart + out.Chroma(y, 0);
      RunRescaledRgb(
          rescale, static_cast<uint32_t>(rows.pixelUnits), rows.base + y * rows.stride, width,
          scratch,
          [&](uint64_t x, uint64_t n, uint64_t padded) {
            const bool direct = n == padded;
            uint8_t* const ly = direct ? luma + x : scratch.out;
            uint8_t* const lb = direct ? cb + x / 2 : scratch.out + kByteRun;
            uint8_t* const lr = direct ? cr + x / 2 : scratch.out + 2 * kByteRun;
            BytesToPairPlanes(kernels, *lanes, scratch.rgb, ly, lb, lr, padded);
            if (direct) return;
            std::memcpy(luma + x, ly, n);
            std::memcpy(cb + x / 2, lb, n / 2);
            std::memcpy(cr + x / 2, lr, n / 2);
          },
          [&](uint64_t x, uint64_t n) {
            PlanarPairBlocks(blocks, rows, out, width, y, x / 2, n / 2);
          });
    }
  });
  return true;
}

template <typename S, typename D>
void RgbToPlanarPairs(const PXKT_Image& source, PXKT_Image& destination) {
  const RgbRows<S> rows(source, destination);
  const Planar422<D> out(destination.data, Geometry(source));
  if (RgbToPlanarPairBlocks(rows, out, source.width, source.height)) return;
  for (uint64_t y = 0; y < source.height; ++y) {
    for (uint64_t k = 0; k < source.width / 2; ++k) {
      // The planar layout keeps the odd pixel's chroma; the even pixel gives its luma alone.
      const uint32_t evenLuma = rows.Luma(y, 2 * k);
      const YCbCr odd = rows.Convert(y, 2 * k + 1);
      out.Write(y, k,
                {static_cast<uint32_t>(odd.cb), evenLuma, static_cast<uint32_t>(odd.cr),
                 static_cast<uint32_t>(odd.y)});
    }
  }
}

}  // namespace

int32_t ConvertRGBToYCbCr422Packed(const PXKT_Image& source, PXKT_Image& destination) {
  const bool qvarx8 = destination.order == PixelOrder::QVARX && destination.bitsPerComponent <= 8;
  const bool wordUnits = qvarx8 || destination.bitsPerComponent > 8;
  const uint64_t pixels = Geometry(source).Pixels();
  if (!Covers(destination, ExtentOf(pixels, wordUnits ? 4 : 2))) return PxktResult::kErrFailed;
  if (!HoldsRgbRows(source)) return PxktResult::kErrFailed;
  if (source.height == 0) return PxktResult::kOk;
  const uint32_t shift = qvarx8 ? 8 : 0;
  const uint32_t destinationBits = wordUnits ? 16 : 8;
  DispatchStorage(source.bitsPerComponent, destinationBits, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    RgbToPackedPairs<S, D>(source, destination, shift);
  });
  return PxktResult::kOk;
}

int32_t ConvertRGBToYCbCr422Planar(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.width % 2 != 0 || source.height % 2 != 0) return PxktResult::kErrMismatch;
  const Extent destinationBytes =
      LayoutBytes<Planar422>(Geometry(source), destination.bitsPerComponent);
  if (!HoldsRgbRows(source) || !Covers(destination, destinationBytes)) {
    return PxktResult::kErrMismatch;
  }
  if (source.height == 0) return PxktResult::kOk;
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    RgbToPlanarPairs<S, D>(source, destination);
  });
  return PxktResult::kOk;
}

}  // namespace pxkt

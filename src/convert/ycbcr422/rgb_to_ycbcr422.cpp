#include "convert/ycbcr422/rgb_to_ycbcr422.h"

#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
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
    for (uint64_t y = first; y < last; ++y) {
      uint64_t x = 0;
      if (lanes != nullptr) {
        const uint64_t pairs = UnitsWithSlack(source.size - y * rows.stride, 6, source.width / 2);
        x = 2 * kernel(rows.base + y * rows.stride, out + unit, pairs, *lanes);
        unit += 2 * x;
      }
      if (useBlocks) {
        // A pair begun on the row above ends on this row's first pixel.
        if (!even && x < source.width) pixel(y, x++);
        // Whole pairs: the even pixel gives the chroma, the odd one its luma alone. Each ends
        // within the units the guard checked, so every Cr fits.
        const uint64_t pairs = (source.width - x) / 2;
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
          // Each group's four units built in one word and stored whole; the shift as a local,
          // which the byte stores cannot make the loop read again.
          uint8_t* const groups = out + (unit + 4 * k) * sizeof(D);
          const uint32_t up = shift;
          const auto unitOf = [up](uint16_t v, uint32_t slot) {
            return ((uint64_t{v} << up) & kUnitAllOnes<D>) << (8 * sizeof(D) * slot);
          };
          for (uint64_t i = 0; i < n; ++i) {
            PutLe<4 * sizeof(D)>(groups + 4 * sizeof(D) * i,
                                 unitOf(ycc.b[i], 0) | unitOf(ycc.a[i], 1) | unitOf(ycc.c[i], 2) |
                                     unitOf(oddLuma[i], 3));
          }
        }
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

// The planar layout through the block kernel: the even pixels of a row's pairs give their luma,
// the odd ones their luma and the pair's chroma.
template <typename S, typename D>
bool RgbToPlanarPairBlocks(const RgbRows<S>& rows, const Planar422<D>& out, uint64_t width,
                           uint64_t height) {
  const RgbToYCbCrBlocks blocks(rows.colorimetry, rows.fromBits, rows.toBits, rows.fullRange);
  if (!blocks) return false;
  const uint64_t pairs = width / 2;
  RunInLineBands(height, false, [&](uint64_t first, uint64_t count) {
    ColourBlockArrays evenRgb, oddRgb, ycc;
    uint16_t evenLuma[kColourBlockPairs];
    for (uint64_t y = first; y < first + count; ++y) {
      const uint8_t* row = rows.base + y * rows.stride;
      for (uint64_t k = 0; k < pairs; k += kColourBlockPairs) {
        const uint64_t n = pairs - k < kColourBlockPairs ? pairs - k : kColourBlockPairs;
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

#include "convert/ycbcr422/ycbcr422_to_rgb.h"

#include <type_traits>

#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/lane_rescale.h"
#include "convert/common/storage.h"
#include "convert/common/ycbcr8_lanes.h"
#include "convert/ycbcr422/ycbcr422_layouts.h"

namespace pxkt {

namespace {

inline Extent RgbBytes(const Geometry& g, const PXKT_ImageParameters& p) {
  return ExtentOf(g.Pixels(), p.order == PixelOrder::RGBA ? 4 : 3,
                  StorageBytes(p.bitsPerComponent));
}

// One pair of the source to its two pixels of the destination, written densely: R, G, B (and the
// all-ones A of the storage unit for "RGBA").
template <template <typename> class SourceLayout, typename S, typename D>
struct PairToRgb {
  const SourceLayout<S> in;
  uint8_t* const out;
  const uint64_t pairsPerRow;
  const int workingBits, toBits;
  const uint32_t colorimetry;
  const bool fullRange, alpha;
  const YCbCrToRgbRows<S> convert;

  PairToRgb(const PXKT_Image& source, PXKT_Image& destination, const Geometry& g)
      : in(source.data, g),
        out(destination.data),
        pairsPerRow(g.width / 2),
        workingBits(static_cast<int>(EffectiveDepth(source))),
        toBits(destination.bitsPerComponent),
        colorimetry(source.colorimetry),
        fullRange(source.fullRange != 0),
        alpha(destination.order == PixelOrder::RGBA),
        convert(colorimetry, workingBits, toBits, fullRange) {}

  void operator()(uint64_t y, uint64_t k) const {
    const PairSamples s = in.Read(y, k);
    // The address as a value: a byte store may alias this object, whose fields would be read
    // again after each store.
    uint8_t* const rgbOut = out;
    const bool withAlpha = alpha;
    uint64_t unit = (y * pairsPerRow + k) * (withAlpha ? 8 : 6);
    Rgb first, second;
    convert.Pair(s.y0, s.y1, s.cb, s.cr, first, second);
    for (const Rgb& rgb : {first, second}) {
      StoreUnit<D>(rgbOut, unit++, static_cast<uint32_t>(rgb.r));
      StoreUnit<D>(rgbOut, unit++, static_cast<uint32_t>(rgb.g));
      StoreUnit<D>(rgbOut, unit++, static_cast<uint32_t>(rgb.b));
      if (withAlpha) StoreUnit<D>(rgbOut, unit++, kUnitAllOnes<D>);
    }
  }
};

// 8-bit 4:2:2 at a working depth of 8 bits to "RGB": the lane kernel takes the bulk of each row
// and the pair converter at 8 bits the rest. "CbY0CrY1" is a run of 4-byte pairs to 6-byte pixel
// pairs; the planes take the planar 4:2:0 row kernel, whose chroma rows are here each luma row's
// own. At 8-bit "RGB" the row is written in place; at another depth or with alpha it goes
// through a byte buffer and the depth's rescale table. False when no kernel, no exact lanes or no
// table exist for the frame.
template <template <typename> class SourceLayout, typename S, typename D>
bool PairsToRgb8Fast(const PairToRgb<SourceLayout, S, D>& convert, const Geometry& g) {
  if constexpr (std::is_same_v<S, uint8_t>) {
    if (convert.workingBits != 8) return false;
    const YCbCrToRgb8Lanes* lanes = YCbCrToRgb8LanesFor(convert.colorimetry, convert.fullRange);
    if (lanes == nullptr) return false;
    const bool inPlace = convert.toBits == 8 && !convert.alpha;
    const ByteRescale rescale(convert.toBits);
    const ByteRescale* const table = inPlace ? nullptr : &rescale;
    if (!inPlace && rescale.table == nullptr) return false;
    constexpr bool kPacked = std::is_same_v<SourceLayout<S>, PackedCbY0CrY1<uint8_t>>;
    const auto packedKernel = ActiveFastKernels().CbY0CrY1ToRGB8;
    const auto planarKernel = ActiveFastKernels().Planar420ToRGB8;
    if (kPacked ? packedKernel == nullptr : planarKernel == nullptr) return false;
    const SourceLayout<S>& in = convert.in;
    const uint64_t perRow = convert.pairsPerRow;
    const YCbCrToRgbRows<uint8_t> convert8(convert.colorimetry, 8, 8, convert.fullRange);
    // Pairs [k, k + n) of row y into `rgb`, six bytes a pair.
    const auto lanesRun = [&](uint64_t y, uint64_t k, uint64_t n, uint8_t* rgb) {
      RunKernel(
          n, 16,
          [&](uint64_t i, uint64_t m) {
            if constexpr (kPacked) {
              return packedKernel(in.base + 4 * (y * perRow + k + i), rgb + 6 * i, m, *lanes);
            } else {
              const uint64_t chroma = in.Chroma(y, k + i);
              return planarKernel(in.base + y * in.width + 2 * (k + i),
                                  in.base + in.cbStart + chroma, in.base + in.crStart + chroma,
                                  rgb + 6 * i, m, *lanes);
            }
          },
          [&](uint64_t i) {
            const PairSamples p = in.Read(y, k + i);
            Rgb first, second;
            convert8.Pair(p.y0, p.y1, p.cb, p.cr, first, second);
            StoreRgbPairBytes(first, second, rgb + 6 * i);
          });
    };
    const uint32_t components = convert.alpha ? 4 : 3;
    RunInLineBands(g.height, false, [&](uint64_t firstRow, uint64_t rows) {
      for (uint64_t y = firstRow; y < firstRow + rows; ++y) {
        LaneRowRescaled<D>(table, components, perRow,
                           convert.out + 2 * y * perRow * components * sizeof(D),
                           [&](uint64_t k, uint64_t n, uint8_t* rgb) { lanesRun(y, k, n, rgb); });
      }
    });
    return true;
  } else {
    return false;
  }
}

// True for the frames the 8-bit lane kernels serve, which never take the block kernel.
template <template <typename> class SourceLayout, typename S, typename D>
bool LaneDepths(const PairToRgb<SourceLayout, S, D>& convert) {
  return std::is_same_v<S, uint8_t> && convert.workingBits == 8 &&
         YCbCrToRgb8LanesFor(convert.colorimetry, convert.fullRange) != nullptr;
}

// Every pair of the frame through the pair block kernel, in runs of pixels that go on across
// rows (the width is even, so a run holds whole pairs), in bands of rows on the worker pool.
// False when the kernel is off or the matrix undefined for the frame.
template <template <typename> class SourceLayout, typename S, typename D>
bool PairsToRgbBlocks(const PairToRgb<SourceLayout, S, D>& convert, const Geometry& g) {
  if (LaneDepths(convert)) return false;
  const YCbCrPairsToRgbBlocks blocks(convert.colorimetry, convert.workingBits, convert.toBits,
                                     convert.fullRange);
  if (!blocks) return false;
  const SourceLayout<S>& in = convert.in;
  const auto bands = [&](const auto& source, const auto& destination) {
    RunInLineBands(g.height, false, [&](uint64_t firstRow, uint64_t rows) {
      RunColourBlocks(blocks, firstRow * g.width, rows * g.width, source, destination);
    });
  };
  const auto toRgb = [&](const auto& source) {
    if (convert.alpha) {
      bands(source, InterleavedDestination<D, 4>{convert.out});
    } else {
      bands(source, InterleavedDestination<D, 3>{convert.out});
    }
  };
  if constexpr (std::is_same_v<SourceLayout<S>, PackedCbY0CrY1<S>>) {
    toRgb(PairGroupChromaSource<S>{in.base});
  } else {
    toRgb(PlanarPairSource<S>{in.base, in.base + sizeof(S) * in.cbStart,
                              in.base + sizeof(S) * in.crStart});
  }
  return true;
}

// Converts every pair of the frame row by row.
template <template <typename> class SourceLayout, typename S, typename D>
void PairsToRgb(const PXKT_Image& source, PXKT_Image& destination) {
  const Geometry g(source);
  const PairToRgb<SourceLayout, S, D> convert(source, destination, g);
  if (PairsToRgb8Fast(convert, g)) return;
  if (PairsToRgbBlocks(convert, g)) return;
  for (uint64_t y = 0; y < g.height; ++y) {
    for (uint64_t k = 0; k < g.width / 2; ++k) convert(y, k);
  }
}

template <template <typename> class SourceLayout>
void ConvertPairsToRgb(const PXKT_Image& source, PXKT_Image& destination) {
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    PairsToRgb<SourceLayout, S, D>(source, destination);
  });
}

}  // namespace

int32_t ConvertCbY0CrY1ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  const Geometry g(source);
  if (!HoldsFrame(source, LayoutBytes<PackedCbY0CrY1>(g, source.bitsPerComponent))) {
    return PxktResult::kErrFailed;
  }
  if (!HoldsFrame(destination, RgbBytes(g, destination))) return PxktResult::kErrFailed;
  if (source.width % 2 != 0) return PxktResult::kErrFailed;
  ConvertPairsToRgb<PackedCbY0CrY1>(source, destination);
  return PxktResult::kOk;
}

int32_t ConvertYCbCr422PlanarToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  const Geometry g(source);
  if (source.width % 2 != 0 || source.height % 2 != 0) return PxktResult::kErrMismatch;
  if (!HoldsFrame(source, LayoutBytes<Planar422>(g, source.bitsPerComponent)) ||
      !HoldsFrame(destination, RgbBytes(g, destination))) {
    return PxktResult::kErrMismatch;
  }
  ConvertPairsToRgb<Planar422>(source, destination);
  return PxktResult::kOk;
}

}  // namespace pxkt

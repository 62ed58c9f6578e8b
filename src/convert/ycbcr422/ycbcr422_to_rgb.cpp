#include "convert/ycbcr422/ycbcr422_to_rgb.h"

#include "convert/common/colour_arithmetic.h"
#include "convert/common/storage.h"
#include "convert/ycbcr422/ycbcr422_layouts.h"

namespace pxkt {

namespace {

inline uint64_t RgbBytes(const Geometry& g, const PXKT_ImageParameters& p) {
  return g.Pixels() * (p.order == PixelOrder::RGBA ? 4 : 3) * StorageBytes(p.bitsPerComponent);
}

// Converts every pair of the frame row by row and writes the pixels densely: R, G, B (and the
// all-ones A of the storage unit for "RGBA").
template <template <typename> class SourceLayout, typename S, typename D>
void PairsToRgb(const PXKT_Image& source, PXKT_Image& destination) {
  const Geometry g(source);
  const SourceLayout<S> in(source.data, g);
  const int workingBits = static_cast<int>(EffectiveDepth(source));
  const int toBits = destination.bitsPerComponent;
  const bool fullRange = source.fullRange != 0;
  const bool alpha = destination.order == PixelOrder::RGBA;
  uint8_t* out = destination.data;
  uint64_t unit = 0;
  for (uint64_t y = 0; y < g.height; ++y) {
    for (uint64_t k = 0; k < g.width / 2; ++k) {
      const PairSamples s = in.Read(y, k);
      for (uint32_t luma : {s.y0, s.y1}) {
        const Rgb rgb =
            YCbCrToRgbPixel(luma, s.cb, s.cr, source.colorimetry, workingBits, fullRange);
        StoreUnit<D>(out, unit++, RescaleDepth(rgb.r, workingBits, toBits));
        StoreUnit<D>(out, unit++, RescaleDepth(rgb.g, workingBits, toBits));
        StoreUnit<D>(out, unit++, RescaleDepth(rgb.b, workingBits, toBits));
        if (alpha) StoreUnit<D>(out, unit++, kUnitAllOnes<D>);
      }
    }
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

#include "convert/ycbcr444/rgb_ycbcr444.h"

#include "convert/common/colour_arithmetic.h"
#include "convert/common/storage.h"
#include "convert/ycbcr444/frame_walk.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

uint32_t RgbUnitsPerPixel(const PXKT_ImageParameters& p) {
  return p.order == PixelOrder::RGBA ? 4 : 3;
}

// The matrix runs at the source's effective depth; its clamped result is then rescaled.
struct ToRgb {
  uint32_t colorimetry;
  int workingBits;
  int destinationBits;
  bool fullRange;

  Rgb operator()(uint32_t y, uint32_t cb, uint32_t cr) const {
    const Rgb c = YCbCrToRgbPixel(static_cast<int32_t>(y), static_cast<int32_t>(cb),
                                  static_cast<int32_t>(cr), colorimetry, workingBits, fullRange);
    return {static_cast<int32_t>(RescaleDepth(c.r, workingBits, destinationBits)),
            static_cast<int32_t>(RescaleDepth(c.g, workingBits, destinationBits)),
            static_cast<int32_t>(RescaleDepth(c.b, workingBits, destinationBits))};
  }
};

ToRgb MakeToRgb(const PXKT_Image& source, const PXKT_Image& destination) {
  return {source.colorimetry, static_cast<int>(EffectiveDepth(source)),
          static_cast<int>(destination.bitsPerComponent), source.fullRange != 0};
}

// RGB is rescaled to the destination depth first; the matrix runs at that depth.
struct ToYCbCr {
  uint32_t colorimetry;
  int sourceBits;
  int destinationBits;
  bool fullRange;

  YCbCr operator()(uint32_t r, uint32_t g, uint32_t b) const {
    return RgbToYCbCrPixel(static_cast<int32_t>(RescaleDepth(r, sourceBits, destinationBits)),
                           static_cast<int32_t>(RescaleDepth(g, sourceBits, destinationBits)),
                           static_cast<int32_t>(RescaleDepth(b, sourceBits, destinationBits)),
                           colorimetry, destinationBits, fullRange);
  }
};

ToYCbCr MakeToYCbCr(const PXKT_Image& source, const PXKT_Image& destination) {
  return {destination.colorimetry, static_cast<int>(EffectiveDepth(source)),
          static_cast<int>(destination.bitsPerComponent), destination.fullRange != 0};
}

template <typename S, typename D>
void PackedToRgb(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels) {
  const ToRgb convert = MakeToRgb(source, destination);
  for (uint64_t i = 0; i < pixels; ++i) {
    const uint64_t at = 3 * i;
    const Rgb c = convert(LoadUnit<S>(source.data, at), LoadUnit<S>(source.data, at + 1),
                          LoadUnit<S>(source.data, at + 2));
    StoreUnit<D>(destination.data, at, c.r);
    StoreUnit<D>(destination.data, at + 1, c.g);
    StoreUnit<D>(destination.data, at + 2, c.b);
  }
}

template <typename S, typename D>
void PlanarToRgb(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels,
                 uint32_t destinationUnits) {
  const ToRgb convert = MakeToRgb(source, destination);
  for (uint64_t i = 0; i < pixels; ++i) {
    const Rgb c = convert(LoadUnit<S>(source.data, i), LoadUnit<S>(source.data, pixels + i),
                          LoadUnit<S>(source.data, 2 * pixels + i));
    const uint64_t at = destinationUnits * i;
    StoreUnit<D>(destination.data, at, c.r);
    StoreUnit<D>(destination.data, at + 1, c.g);
    StoreUnit<D>(destination.data, at + 2, c.b);
    if (destinationUnits == 4) StoreUnit<D>(destination.data, at + 3, kUnitAllOnes<D>);
  }
}

// Walks a row-strided RGB source and hands each pixel's Y, Cb, Cr with its index to `store`.
template <typename S, typename Store>
void WalkRgbRows(const PXKT_Image& source, const ToYCbCr& convert, Store store) {
  const uint64_t stride = RowStride(source);
  const uint32_t units = RgbUnitsPerPixel(source);
  uint64_t index = 0;
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* row = source.data + y * stride;
    for (uint32_t x = 0; x < source.width; ++x, ++index) {
      const uint64_t at = static_cast<uint64_t>(units) * x;
      store(index,
            convert(LoadUnit<S>(row, at), LoadUnit<S>(row, at + 1), LoadUnit<S>(row, at + 2)));
    }
  }
}

bool RgbRowsFit(const PXKT_Image& source) {
  return StridedRowsFit(source,
                        UnitBytes(static_cast<uint64_t>(source.width) * RgbUnitsPerPixel(source),
                                  source.bitsPerComponent));
}

}  // namespace

int32_t ConvertYCbCr444ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.size != RequiredBufferSize(source) ||
      destination.size != RequiredBufferSize(destination)) {
    return PxktResult::kErrMismatch;
  }
  const uint64_t pixels = PixelCount(source);
  if (!Covers(source, UnitBytes(3 * pixels, source.bitsPerComponent)) ||
      !Covers(destination, UnitBytes(3 * pixels, destination.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    PackedToRgb<typename decltype(s)::type, typename decltype(d)::type>(source, destination,
                                                                        pixels);
  });
  return PxktResult::kOk;
}

int32_t ConvertPlanar444ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  if (IsOdd(source.width) || IsOdd(source.height)) return PxktResult::kErrMismatch;
  const uint64_t pixels = PixelCount(source);
  const uint32_t destinationUnits = RgbUnitsPerPixel(destination);
  if (!Covers(source, UnitBytes(3 * pixels, source.bitsPerComponent)) ||
      !Covers(destination, UnitBytes(destinationUnits * pixels, destination.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    PlanarToRgb<typename decltype(s)::type, typename decltype(d)::type>(source, destination, pixels,
                                                                        destinationUnits);
  });
  return PxktResult::kOk;
}

int32_t ConvertRGBToYCbCr444(const PXKT_Image& source, PXKT_Image& destination) {
  if (!Covers(destination, UnitBytes(3 * PixelCount(source), destination.bitsPerComponent))) {
    return PxktResult::kErrFailed;
  }
  if (!RgbRowsFit(source)) return PxktResult::kErrFailed;
  const ToYCbCr convert = MakeToYCbCr(source, destination);
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using D = typename decltype(d)::type;
    WalkRgbRows<typename decltype(s)::type>(source, convert, [&](uint64_t i, const YCbCr& c) {
      StoreUnit<D>(destination.data, 3 * i, c.y);
      StoreUnit<D>(destination.data, 3 * i + 1, c.cb);
      StoreUnit<D>(destination.data, 3 * i + 2, c.cr);
    });
  });
  return PxktResult::kOk;
}

int32_t ConvertRGBToPlanar444(const PXKT_Image& source, PXKT_Image& destination) {
  if (IsOdd(source.width) || IsOdd(source.height)) return PxktResult::kErrMismatch;
  const uint64_t pixels = PixelCount(source);
  if (!Covers(destination, UnitBytes(3 * pixels, destination.bitsPerComponent)) ||
      !RgbRowsFit(source)) {
    return PxktResult::kErrMismatch;
  }
  const ToYCbCr convert = MakeToYCbCr(source, destination);
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using D = typename decltype(d)::type;
    WalkRgbRows<typename decltype(s)::type>(source, convert, [&](uint64_t i, const YCbCr& c) {
      StoreUnit<D>(destination.data, i, c.y);
      StoreUnit<D>(destination.data, pixels + i, c.cb);
      StoreUnit<D>(destination.data, 2 * pixels + i, c.cr);
    });
  });
  return PxktResult::kOk;
}

}  // namespace pxkt

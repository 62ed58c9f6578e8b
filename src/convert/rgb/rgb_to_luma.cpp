#include "convert/rgb/rgb_to_luma.h"

#include "convert/common/colour_arithmetic.h"
#include "convert/common/storage.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

template <typename S, typename D>
void LumaPlane(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels) {
  const int from = source.bitsPerComponent;
  const int to = destination.bitsPerComponent;
  const bool fullRange = destination.fullRange != 0;
  for (uint64_t i = 0; i < pixels; ++i) {
    const int32_t r = static_cast<int32_t>(RescaleDepth(LoadUnit<S>(source.data, 3 * i), from, to));
    const int32_t g =
        static_cast<int32_t>(RescaleDepth(LoadUnit<S>(source.data, 3 * i + 1), from, to));
    const int32_t b =
        static_cast<int32_t>(RescaleDepth(LoadUnit<S>(source.data, 3 * i + 2), from, to));
    const YCbCr ycc = RgbToYCbCrPixel(r, g, b, destination.colorimetry, to, fullRange);
    StoreUnit<D>(destination.data, i, static_cast<uint32_t>(ycc.y));
  }
}

}  // namespace

int32_t ConvertRGBToLuma(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = PixelCount(source);
  if (!Covers(source, ExtentOf(pixels, 3, StorageBytes(source.bitsPerComponent))) ||
      !Covers(destination, ExtentOf(pixels, StorageBytes(destination.bitsPerComponent)))) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    LumaPlane<S, D>(source, destination, pixels);
  });
  return PxktResult::kOk;
}

}  // namespace pxkt

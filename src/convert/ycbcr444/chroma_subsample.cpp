#include "convert/ycbcr444/chroma_subsample.h"

#include "convert/common/colour_arithmetic.h"
#include "convert/common/storage.h"
#include "engine/converter_registry.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

enum class Chroma { Sub422, Sub420 };

// Checks shared by both subsamplers, in the order callers rely on; kOk means go on.
int32_t CheckSubsample(const PXKT_Image& source, const PXKT_Image& destination, int32_t mode,
                       Chroma chroma) {
  if (mode != Decimate && mode != ThreeTap) return PxktResult::kErrMismatch;
  if (mode == ThreeTap && (source.bitsPerComponent > 8) != (destination.bitsPerComponent > 8)) {
    return PxktResult::kErrMismatch;
  }
  if (source.size < RequiredBufferSize(source)) return PxktResult::kErrMismatch;
  if (destination.size < RequiredBufferSize(destination)) return PxktResult::kErrMismatch;
  if (destination.width % 2 != 0) return PxktResult::kErrMismatch;
  const bool oddHeightAllowed = chroma == Chroma::Sub422 && mode == Decimate;
  if (destination.height % 2 != 0 && !oddHeightAllowed) return PxktResult::kErrMismatch;
  // The loops walk the source geometry over both buffers, so the two must agree, and each
  // buffer must hold its planes at its own storage width (the size rule sizes 9-bit frames
  // in bytes although their samples are words).
  if (source.width != destination.width || source.height != destination.height) {
    return PxktResult::kErrMismatch;
  }
  using Wide = unsigned __int128;
  const Wide pixels = Wide{source.width} * source.height;
  const Wide chromaSamples = chroma == Chroma::Sub422 ? pixels / 2 : pixels / 4;
  const auto covers = [](const PXKT_Image& image, Wide bytes) {
    return bytes == 0 || (image.data != nullptr && bytes <= image.size);
  };
  if (!covers(source, 3 * pixels * StorageBytes(source.bitsPerComponent)) ||
      !covers(destination,
              (pixels + 2 * chromaSamples) * StorageBytes(destination.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  return PxktResult::kOk;
}

struct Planes {
  uint64_t cb, cr;
};

template <typename S, typename D>
void Decimate444(const PXKT_Image& source, PXKT_Image& destination, Chroma chroma) {
  const uint32_t w = source.width, h = source.height;
  const int s = source.bitsPerComponent, d = destination.bitsPerComponent;
  const uint64_t n = uint64_t{w} * h;
  const Planes out{n, chroma == Chroma::Sub422 ? n + n / 2 : n + n / 4};
  const uint8_t* src = source.data;
  uint8_t* dst = destination.data;
  uint64_t chromaIndex = 0;
  for (uint32_t y = 0; y < h; ++y) {
    const bool chromaRow = chroma == Chroma::Sub422 || y % 2 == 0;
    for (uint32_t x = 0; x < w; ++x) {
      const uint64_t i = uint64_t{y} * w + x;
      StoreUnit<D>(dst, i, RescaleDepth(LoadUnit<S>(src, i), s, d));
      if (chromaRow && x % 2 == 0) {
        StoreUnit<D>(dst, out.cb + chromaIndex, RescaleDepth(LoadUnit<S>(src, n + i), s, d));
        StoreUnit<D>(dst, out.cr + chromaIndex, RescaleDepth(LoadUnit<S>(src, 2 * n + i), s, d));
        ++chromaIndex;
      }
    }
  }
}

// [1 2 1] / 4 at even column x of a chroma row, repeating the first sample at the left edge.
template <typename S>
uint32_t HorizontalTap(const uint8_t* row, uint32_t x) {
  const uint32_t left = LoadUnit<S>(row, x == 0 ? 0 : x - 1);
  return (left + 2 * LoadUnit<S>(row, x) + LoadUnit<S>(row, x + 1)) >> 2;
}

template <typename T>
void Filter444(const PXKT_Image& source, PXKT_Image& destination, Chroma chroma) {
  const uint32_t w = source.width, h = source.height;
  const uint64_t n = uint64_t{w} * h;
  const uint64_t inPlanes[2] = {n, 2 * n};
  const uint64_t outPlanes[2] = {n, chroma == Chroma::Sub422 ? n + n / 2 : n + n / 4};
  const uint8_t* src = source.data;
  uint8_t* dst = destination.data;
  for (uint64_t i = 0; i < n; ++i) StoreUnit<T>(dst, i, LoadUnit<T>(src, i));
  const uint32_t rowStep = chroma == Chroma::Sub422 ? 1 : 2;
  uint64_t chromaIndex = 0;
  for (uint32_t y = 0; y < h; y += rowStep) {
    for (uint32_t x = 0; x < w; x += 2) {
      for (int p = 0; p < 2; ++p) {
        const uint8_t* row = src + (inPlanes[p] + uint64_t{y} * w) * sizeof(T);
        uint32_t value = HorizontalTap<T>(row, x);
        if (chroma == Chroma::Sub420) {
          value = (value + HorizontalTap<T>(row + uint64_t{w} * sizeof(T), x)) >> 1;
        }
        StoreUnit<T>(dst, outPlanes[p] + chromaIndex, value);
      }
      ++chromaIndex;
    }
  }
}

int32_t Subsample(const PXKT_Image& source, PXKT_Image& destination, int32_t mode, Chroma chroma) {
  const int32_t check = CheckSubsample(source, destination, mode, chroma);
  if (check != PxktResult::kOk) return check;
  if (source.height == 0) return PxktResult::kOk;
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    if (mode == Decimate) {
      Decimate444<S, D>(source, destination, chroma);
    } else if constexpr (sizeof(S) == sizeof(D)) {
      Filter444<S>(source, destination, chroma);
    }
  });
  return PxktResult::kOk;
}

}  // namespace

int32_t SubsamplePlanar422(const PXKT_Image& source, PXKT_Image& destination, int32_t mode) {
  return Subsample(source, destination, mode, Chroma::Sub422);
}

int32_t SubsamplePlanar420(const PXKT_Image& source, PXKT_Image& destination, int32_t mode) {
  return Subsample(source, destination, mode, Chroma::Sub420);
}

void RegisterChromaSubsamplers(ConverterRegistry& registry) {
  struct Row {
    uint32_t sampling;
    int32_t (*function)(const PXKT_Image&, PXKT_Image&, int32_t);
  };
  static const Row kRows[] = {
      {Sampling::Sampling422, SubsamplePlanar422},
      {Sampling::Sampling420, SubsamplePlanar420},
  };
  static const uint32_t kDepths[] = {8, 10, 12, 16};
  for (const Row& row : kRows) {
    for (uint32_t s : kDepths) {
      for (uint32_t d : kDepths) {
        const PXKT_ImageParameters from =
            MakeKey(s, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                    PixelOrder::YCbCr, Alignment::LSB);
        const PXKT_ImageParameters to = MakeKey(d, ColorFormat::YCbCr, row.sampling,
                                                Packing::Planar, PixelOrder::YCbCr, Alignment::LSB);
        auto function = row.function;
        registry.RegisterConversion(from, to,
                                    [function](const PXKT_Image& source, PXKT_Image& destination) {
                                      return function(source, destination, Decimate);
                                    });
      }
    }
  }
}

}  // namespace pxkt

#include "convert/ycbcr444/chroma_subsample.h"

#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/storage.h"
#include "convert/ycbcr444/unit_runs.h"
#include "engine/fast_paths.h"
#include "engine/registration.h"
#include "engine/row_bands.h"
#include "layout/planes.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

enum class Chroma { Sub422, Sub420 };

uint32_t SamplingOf(Chroma chroma) {
  return chroma == Chroma::Sub422 ? Sampling::Sampling422 : Sampling::Sampling420;
}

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
  const Extent planeUnits = PlanarLayout(SamplingOf(chroma), source.width, source.height).units;
  if (!Covers(source, FrameExtent(source, 3, StorageBytes(source.bitsPerComponent))) ||
      !Covers(destination, planeUnits * StorageBytes(destination.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  return PxktResult::kOk;
}

struct Planes {
  uint64_t cb, cr;
};

// Bytes 0, 2, 4, ... of `in` to `count` bytes of `out`, sixteen at a time with SSE2 (part of
// baseline x86-64); returns how many it took.
uint64_t EvenBytes(const uint8_t* in, uint8_t* out, uint64_t count) {
  uint64_t k = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0x00FF);
  for (; k + 16 <= count; k += 16) {
    const __m128i a =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k)), low);
    const __m128i b =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * k + 16)), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(a, b));
  }
#endif
  return k;
}

// Bytes widened to words through the byte row, every other byte first gathered into a block;
// what the row leaves goes through the rescale. False when there is no row.
bool WidenBytes(const uint8_t* in, uint8_t* out, uint64_t count, uint64_t step, int s, int d) {
  const auto kernel = ActiveFastKernels().BytesToScaledWords;
  if (kernel == nullptr) return false;
  const float factor = detail::Factors().factor[s][d];
  const DepthRescale rescale(s, d);
  const auto rest = [&](const uint8_t* from, uint8_t* to, uint64_t done, uint64_t n) {
    for (; done < n; ++done) StoreUnit<uint16_t>(to, done, rescale(from[done]));
  };
  if (step == 1) {
    rest(in, out, kernel(in, out, count, factor), count);
    return true;
  }
  uint8_t block[1024];
  for (uint64_t first = 0; first < count; first += sizeof(block)) {
    const uint64_t n = count - first < sizeof(block) ? count - first : sizeof(block);
    const uint8_t* from = in + 2 * first;
    // The last sample of the run is read alone, so the vector gather stays inside the run.
    const uint64_t last = first + n == count ? n - 1 : n;
    for (uint64_t k = EvenBytes(from, block, last); k < n; ++k) block[k] = from[2 * k];
    rest(block, out + 2 * first, kernel(block, out + 2 * first, n, factor), n);
  }
  return true;
}

// Copies `count` samples, rescaling each; equal depths and storage make it a plain copy.
template <typename S, typename D>
void RescaleRun(const uint8_t* src, uint64_t from, uint8_t* dst, uint64_t to, uint64_t count,
                uint64_t step, int s, int d) {
  if (std::is_same<S, D>::value && s == d && step == 1) {
    if (count != 0) std::memcpy(dst + to * sizeof(D), src + from * sizeof(S), count * sizeof(S));
    return;
  }
  // Every other byte at an unchanged depth: the samples themselves. The last sample of a run is
  // read alone, so the vector loop stays inside the run's 2 * count - 1 bytes.
  if (sizeof(S) == 1 && sizeof(D) == 1 && s == d && step == 2 && FastPathsEnabled() && count > 0) {
    uint8_t* o = dst + to;
    const uint8_t* in = src + from;
    uint64_t k = EvenBytes(in, o, count - 1);
    for (; k < count; ++k) o[k] = in[2 * k];
    return;
  }
  if (sizeof(S) == 1 && sizeof(D) == 2 && s < d && FastPathsEnabled() &&
      WidenBytes(src + from, dst + 2 * to, count, step, s, d)) {
    return;
  }
  const bool ran = WithChange<S>(s, d, [&](const auto& change) {
    if (step == 1) {
      MoveUnits<S, D, 1, 1>(src, from, dst, to, count, change);
    } else {
      MoveUnits<S, D, 2, 1>(src, from, dst, to, count, change);
    }
  });
  if (ran) return;
  const UnitRescale<S> rescale(s, d);
  for (uint64_t k = 0; k < count; ++k) {
    StoreUnit<D>(dst, to + k, rescale(LoadUnit<S>(src, from + k * step)));
  }
}

// Keeps the luma plane and the chroma of even columns (of every row for 4:2:2, of even rows for
// 4:2:0), each rescaled to the destination depth.
template <typename S, typename D>
void Decimate444(const PXKT_Image& source, PXKT_Image& destination, Chroma chroma) {
  const uint32_t w = source.width, h = source.height;
  const int s = source.bitsPerComponent, d = destination.bitsPerComponent;
  const uint64_t n = uint64_t{w} * h;
  const PlanarPlanes planes = PlanarLayout(SamplingOf(chroma), w, h);
  const Planes out{planes.cbOffset, planes.crOffset};
  const uint8_t* src = source.data;
  uint8_t* dst = destination.data;
  const bool sub420 = chroma == Chroma::Sub420;
  const uint32_t rowStep = sub420 ? 2 : 1;
  const uint64_t perRow = (w + 1) / 2;
  // Whole row pairs for 4:2:0, so that each band writes the chroma rows of its own lines.
  RunInLineBands(h, sub420, [&](uint64_t first, uint64_t lines) {
    RescaleRun<S, D>(src, first * w, dst, first * w, lines * w, 1, s, d);
    for (uint64_t y = first; y < first + lines; y += rowStep) {
      const uint64_t row = y * w, chromaIndex = y / rowStep * perRow;
      RescaleRun<S, D>(src, n + row, dst, out.cb + chromaIndex, perRow, 2, s, d);
      RescaleRun<S, D>(src, 2 * n + row, dst, out.cr + chromaIndex, perRow, 2, s, d);
    }
  });
}

// One three-tap row of 8-bit chroma, the kernel's rows for 4:2:0 row pairs or 4:2:2 rows; null
// when the fast paths are off.
using ThreeTapRow = uint64_t (*)(const uint8_t* row, const uint8_t* below, uint8_t* out,
                                 uint64_t outputs);

// [1 2 1] / 4 around each even column of a chroma row, the first sample repeated at the left
// edge; for 4:2:0 the mean of the filtered row and the row below it. The kernel takes the leading
// outputs of 8-bit rows and this the rest.
template <typename T>
void FilterChromaRow(const uint8_t* row, const uint8_t* below, uint8_t* dst, uint64_t out,
                     uint32_t w, ThreeTapRow kernel) {
  const auto tap = [](const uint8_t* r, uint32_t left, uint32_t x) {
    return (LoadUnit<T>(r, left) + 2 * LoadUnit<T>(r, x) + LoadUnit<T>(r, x + 1)) >> 2;
  };
  uint64_t x = 0;
  if (sizeof(T) == 1 && kernel != nullptr) x = 2 * kernel(row, below, dst + out, w / 2);
  for (; x < w; x += 2) {
    const uint32_t at = static_cast<uint32_t>(x);
    const uint32_t left = at == 0 ? 0 : at - 1;
    uint32_t value = tap(row, left, at);
    if (below != nullptr) value = (value + tap(below, left, at)) >> 1;
    StoreUnit<T>(dst, out + at / 2, value);
  }
}

// Luma copied and both chroma planes filtered band by band, each band of whole row pairs for
// 4:2:0, so that a band writes its own lines only.
template <typename T>
void Filter444(const PXKT_Image& source, PXKT_Image& destination, Chroma chroma) {
  const uint32_t w = source.width, h = source.height;
  const uint64_t n = uint64_t{w} * h;
  const uint64_t inPlanes[2] = {n, 2 * n};
  const PlanarPlanes planes = PlanarLayout(SamplingOf(chroma), w, h);
  const uint64_t outPlanes[2] = {planes.cbOffset, planes.crOffset};
  const uint8_t* src = source.data;
  uint8_t* dst = destination.data;
  const bool sub420 = chroma == Chroma::Sub420;
  const uint32_t rowStep = sub420 ? 2 : 1;
  const uint64_t lineBytes = uint64_t{w} * sizeof(T);
  const ThreeTapRow kernel = ActiveFastKernels().ThreeTapChroma8;
  RunInLineBands(h, sub420, [&](uint64_t first, uint64_t lines) {
    if (lines * lineBytes != 0) {
      std::memcpy(dst + first * lineBytes, src + first * lineBytes, lines * lineBytes);
    }
    for (int p = 0; p < 2; ++p) {
      for (uint64_t y = first; y < first + lines; y += rowStep) {
        const uint8_t* row = src + inPlanes[p] * sizeof(T) + y * lineBytes;
        FilterChromaRow<T>(row, sub420 ? row + lineBytes : nullptr, dst,
                           outPlanes[p] + y / rowStep * (w / 2), w, kernel);
      }
    }
  });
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

namespace {

// The registry's entries decimate; the three-tap filter is reached through its own entry point.
int32_t DecimatePlanar422(const PXKT_Image& source, PXKT_Image& destination) {
  return SubsamplePlanar422(source, destination, Decimate);
}

int32_t DecimatePlanar420(const PXKT_Image& source, PXKT_Image& destination) {
  return SubsamplePlanar420(source, destination, Decimate);
}

}  // namespace

void RegisterChromaSubsamplers(ConverterRegistry& registry) {
  using Packing::Planar;
  constexpr LayoutKey kPlanar444{ColorFormat::YCbCr, Sampling::Sampling444, Planar,
                                 PixelOrder::YCbCr, Alignment::LSB};
  constexpr LayoutKey kPlanar422{ColorFormat::YCbCr, Sampling::Sampling422, Planar,
                                 PixelOrder::YCbCr, Alignment::LSB};
  constexpr LayoutKey kPlanar420{ColorFormat::YCbCr, Sampling::Sampling420, Planar,
                                 PixelOrder::YCbCr, Alignment::LSB};
  constexpr DepthSet kDepths(8, 10, 12, 16);
  constexpr KernelUse kWiden{"BytesToScaledWordsRow", DepthSet(8), DepthSet(10, 12, 16)};
  static const ConversionRow kRows[] = {
      {kPlanar444, kDepths, kPlanar422, kDepths, Pairing::All, PXKT_NAMED(DecimatePlanar422),
       kWiden},
      {kPlanar444, kDepths, kPlanar420, kDepths, Pairing::All, PXKT_NAMED(DecimatePlanar420),
       kWiden},
  };
  RegisterConversions(registry, kRows);
}

}  // namespace pxkt

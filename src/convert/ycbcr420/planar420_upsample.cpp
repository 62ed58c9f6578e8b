// Planar 4:2:0 to the 4:2:2 and 4:4:4 layouts: chroma repeated over the pixels it covers, every
// sample rescaled to the destination depth, no colour matrix.
#include "convert/common/colour_rows.h"
#include "convert/common/storage.h"
#include "convert/ycbcr420/ycbcr420_converters.h"
#include "convert/ycbcr420/ycbcr420_layout.h"
#include "convert/ycbcr422/pair_runs.h"
#include "engine/fast_paths.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// Spreads planar 4:2:0 frames out to packed or planar 4:2:2 and 4:4:4, changing the sample depth
// where needed but leaving the colours alone. The four entry points share one checking function,
// which validates both buffers before anything is written and then dispatches on the storage
// types. The work is done either by block runs, when fast paths are on, or by a plain pixel loop.
// Both walk the source geometry and take the layout as a template argument.
enum class Upsampled { Packed422, Planar422, Packed444, Planar444 };

// Destination units per pixel: 2 for 4:2:2, 3 for 4:4:4.
uint64_t UnitsPerPixel(Upsampled target) {
  // A 4x2 frame has 8 pixels, so it takes 16 units in 4:2:2 and 24 in 4:4:4. UpsamplePlanar420
  // also uses a result of 2 to recognise the layouts that store pixels in pairs.
  return target == Upsampled::Packed422 || target == Upsampled::Planar422 ? 2 : 3;
}

// The walk over blocks of pairs: each row's lumas with its row pair's chroma, in row bands.
template <Upsampled Target, typename S, typename D>
void UpsampleRuns(const PXKT_Image& source, PXKT_Image& destination) {
  // The source geometry drives the destination writers as well, so the destination's own width and
  // height play no part here.
  const Geometry g(source);
  const Planar420<S> in(source.data, g);
  const int fromBits = source.bitsPerComponent;
  const int toBits = destination.bitsPerComponent;
  // The branches differ only in the destination writer; the reader, the depths and the walk stay
  // the same.
  if constexpr (Target == Upsampled::Packed422) {
    ConvertPairRows(in, PackedCbY0CrY1<D>(destination.data, g), g, fromBits, toBits, false);
  } else if constexpr (Target == Upsampled::Planar422) {
    ConvertPairRows(in, Planar422<D>(destination.data, g), g, fromBits, toBits, false);
  } else if constexpr (Target == Upsampled::Packed444) {
    ConvertPairRows(in, Packed444<D>(destination.data, g), g, fromBits, toBits, false);
  } else {
    ConvertPairRows(in, Planar444<D>(destination.data, g), g, fromBits, toBits, false);
  }
}

template <Upsampled Target, typename S, typename D>
void Upsample(const PXKT_Image& source, PXKT_Image& destination) {
  // The block walk handles the whole frame, so nothing is left for the loop below.
  if (FastPathsEnabled()) {
    UpsampleRuns<Target, S, D>(source, destination);
    return;
  }
  const uint32_t width = source.width;
  const uint32_t height = source.height;
  const int fromBits = source.bitsPerComponent;
  const int toBits = destination.bitsPerComponent;
  const Planar420Planes planes = Planar420Layout(width, height);
  // Size of one full plane in units: in planar 4:4:4, Cb starts at n and Cr at 2 * n.
  const uint64_t n = planes.pixels;
  const PlanarPlanes planar422 = PlanarLayout(Sampling::Sampling422, width, height);
  const uint64_t chromaWidth = width / 2;
  const uint8_t* in = source.data;
  uint8_t* out = destination.data;
  const UnitRescale<S> rescale(fromBits, toBits);
  // Takes a unit index counted from the start of the buffer, so luma and chroma are read and
  // rescaled the same way.
  auto sample = [&](uint64_t unit) { return rescale(LoadUnit<S>(in, unit)); };
  for (uint32_t y = 0; y < height; ++y) {
    const uint64_t row = static_cast<uint64_t>(y) * width;
    const uint64_t chromaRow = (y / 2) * chromaWidth;
    for (uint32_t x = 0; x < width; ++x) {
      const uint64_t p = row + x;
      // Halving both coordinates repeats a sample over its 2x2 block. With width 4, pixels (2, 2)
      // and (3, 3) both give 2 + 1 = 3.
      const uint64_t c = chromaRow + x / 2;
      const uint32_t luma = sample(p);
      const bool pairStart = (x & 1u) == 0;
      if constexpr (Target == Upsampled::Packed422) {
        // Cb, Y0, Cr, Y1 per pixel pair: every luma lands at 2p + 1.
        StoreUnit<D>(out, 2 * p + 1, luma);
        // Without this test the odd pixel would overwrite Cr: for p = 1, unit 2p is 2, where p = 0
        // has just stored its Cr.
        if (pairStart) {
          StoreUnit<D>(out, 2 * p, sample(planes.cbOffset + c));
          StoreUnit<D>(out, 2 * p + 2, sample(planes.crOffset + c));
        }
      } else if constexpr (Target == Upsampled::Planar422) {
        StoreUnit<D>(out, p, luma);
        if (pairStart) {
          // A 4:2:2 chroma plane has a row for every luma row, so its index comes from p and not
          // from c. With width 4, pixel (2, 1) has p = 6 and writes sample 3, read from 4:2:0
          // sample 1.
          StoreUnit<D>(out, planar422.cbOffset + p / 2, sample(planes.cbOffset + c));
          StoreUnit<D>(out, planar422.crOffset + p / 2, sample(planes.crOffset + c));
        }
      } else if constexpr (Target == Upsampled::Packed444) {
        StoreUnit<D>(out, 3 * p, luma);
        StoreUnit<D>(out, 3 * p + 1, sample(planes.cbOffset + c));
        StoreUnit<D>(out, 3 * p + 2, sample(planes.crOffset + c));
      } else {
        StoreUnit<D>(out, p, luma);
        StoreUnit<D>(out, n + p, sample(planes.cbOffset + c));
        StoreUnit<D>(out, 2 * n + p, sample(planes.crOffset + c));
      }
    }
  }
}

// Any failed check returns kErrMismatch with the destination untouched.
template <Upsampled Target>
int32_t UpsamplePlanar420(const PXKT_Image& source, PXKT_Image& destination) {
  // Besides the required sizes, the buffers must cover the walk itself, which follows the
  // source geometry in 64-bit arithmetic.
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  const Extent sourceWalk = planes.units * StorageBytes(source.bitsPerComponent);
  const Extent destinationWalk =
      ExtentOf(planes.pixels, UnitsPerPixel(Target), StorageBytes(destination.bitsPerComponent));
  if (!Covers(source, RequiredBufferSize(source)) || !Covers(source, sourceWalk)) {
    return PxktResult::kErrMismatch;
  }
  if (!Covers(destination, RequiredBufferSize(destination)) ||
      !Covers(destination, destinationWalk)) {
    return PxktResult::kErrMismatch;
  }
  // Odd sides are refused because chroma is indexed by halved coordinates, with one sample for
  // each full 2x2 block.
  if ((source.width & 1u) != 0 || (source.height & 1u) != 0) return PxktResult::kErrMismatch;
  // Only the 4:2:2 layouts need an even destination width, as two pixels share each Cb and Cr
  // there.
  const bool pairs = UnitsPerPixel(Target) == 2;
  if (pairs && (destination.width & 1u) != 0) return PxktResult::kErrMismatch;
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    Upsample<Target, S, D>(source, destination);
  });
  return PxktResult::kOk;
}

}  // namespace

int32_t Planar420ToPacked422(const PXKT_Image& source, PXKT_Image& destination) {
  return UpsamplePlanar420<Upsampled::Packed422>(source, destination);
}

int32_t Planar420ToPlanar422(const PXKT_Image& source, PXKT_Image& destination) {
  return UpsamplePlanar420<Upsampled::Planar422>(source, destination);
}

int32_t Planar420ToPacked444(const PXKT_Image& source, PXKT_Image& destination) {
  return UpsamplePlanar420<Upsampled::Packed444>(source, destination);
}

int32_t Planar420ToPlanar444(const PXKT_Image& source, PXKT_Image& destination) {
  return UpsamplePlanar420<Upsampled::Planar444>(source, destination);
}

}  // namespace pxkt

/*
 * Moves 4:2:2 frames between layouts one pixel pair at a time. Each public function names a
 * reading and a writing layout and passes its own refusal, if it has one, to Resample, which
 * checks the buffers and picks the storage types. ResamplePairs then carries each pair as a
 * PairSamples from In::Read to Out::Write, changing only the depth. Whether chroma is reordered,
 * repeated or overwritten is decided by the writing layout alone.
 */
#include "convert/ycbcr422/ycbcr422_resample.h"

#include "convert/common/colour_rows.h"
#include "convert/common/storage.h"
#include "convert/ycbcr422/pair_runs.h"
#include "convert/ycbcr422/ycbcr422_layouts.h"
#include "engine/fast_paths.h"

namespace pxkt {

namespace {

template <template <typename> class In, template <typename> class Out, typename S, typename D>
void ResamplePairs(const PXKT_Image& source, PXKT_Image& destination) {
  const Geometry g(source);
  const In<S> in(source.data, g);
  const Out<D> out(destination.data, g);
  if (FastPathsEnabled()) {
    // Row pairs stay in one band: a 4:2:0 destination keeps the odd row's chroma.
    ConvertPairRows(in, out, g, source.bitsPerComponent, destination.bitsPerComponent, true);
    return;
  }
  const UnitRescale<S> rescale(source.bitsPerComponent, destination.bitsPerComponent);
  // Rows must ascend: with a 4:2:0 destination, row 1 has to overwrite the chroma row 0 wrote.
  for (uint64_t y = 0; y < g.height; ++y) {
    for (uint64_t k = 0; k < g.width / 2; ++k) {
      const PairSamples s = in.Read(y, k);
      // The braces fill PairSamples by position, so the order is Cb, Y0, Cr, Y1 whatever the
      // layout stores.
      out.Write(y, k, {rescale(s.cb), rescale(s.y0), rescale(s.cr), rescale(s.y1)});
    }
  }
}

// The common checks, each -7 with nothing written: both buffers hold their frames, then the
// function's own destination checks, then an even source width.
template <template <typename> class In, template <typename> class Out>
int32_t Resample(const PXKT_Image& source, PXKT_Image& destination, bool destinationRefused) {
  const Geometry g(source);
  if (!HoldsFrame(source, LayoutBytes<In>(g, source.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  // Sized by the source's geometry at the destination's depth: 4 x 2 pixels to 4:4:4 take 24
  // units, or 48 bytes in two-byte storage.
  if (!HoldsFrame(destination, LayoutBytes<Out>(g, destination.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  if (destinationRefused) return PxktResult::kErrMismatch;
  // The walk covers width / 2 pairs, so a width of 5 would leave the last column unconverted.
  if (source.width % 2 != 0) return PxktResult::kErrMismatch;
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    ResamplePairs<In, Out, S, D>(source, destination);
  });
  return PxktResult::kOk;
}

// Row pairs share a 4:2:0 chroma row; the walked height must be even too, which equals the
// destination's whenever the geometries agree.
bool OddRows(const PXKT_Image& source, const PXKT_Image& destination) {
  return destination.height % 2 != 0 || source.height % 2 != 0;
}

}  // namespace

int32_t ConvertCbY0CrY1To444Packed(const PXKT_Image& source, PXKT_Image& destination) {
  return Resample<PackedCbY0CrY1, Packed444>(source, destination, false);
}

int32_t ConvertCbY0CrY1To444Planar(const PXKT_Image& source, PXKT_Image& destination) {
  return Resample<PackedCbY0CrY1, Planar444>(source, destination, false);
}

int32_t ConvertCbY0CrY1ToPlanar422(const PXKT_Image& source, PXKT_Image& destination) {
  return Resample<PackedCbY0CrY1, Planar422>(source, destination, false);
}

int32_t ConvertCbY0CrY1ToPlanar420(const PXKT_Image& source, PXKT_Image& destination) {
  return Resample<PackedCbY0CrY1, Planar420>(
      source, destination, OddRows(source, destination) || destination.width % 2 != 0);
}

// In row 0 of a 4-pixel-wide frame, pair 1 gathers luma 2 and 3 and chroma 1 into units 4 to 7.
int32_t ConvertPlanar422ToCbY0CrY1(const PXKT_Image& source, PXKT_Image& destination) {
  return Resample<Planar422, PackedCbY0CrY1>(source, destination, false);
}

int32_t ConvertPlanar422To444Packed(const PXKT_Image& source, PXKT_Image& destination) {
  return Resample<Planar422, Packed444>(source, destination, false);
}

int32_t ConvertPlanar422To444Planar(const PXKT_Image& source, PXKT_Image& destination) {
  return Resample<Planar422, Planar444>(source, destination, false);
}

// Source chroma row 3 ends up in destination chroma row 1, over what row 2 put there.
int32_t ConvertPlanar422ToPlanar420(const PXKT_Image& source, PXKT_Image& destination) {
  return Resample<Planar422, Planar420>(source, destination, OddRows(source, destination));
}

}  // namespace pxkt

#include "convert/ycbcr444/ycbcr444_repack.h"

#include "convert/common/colour_rows.h"
#include "convert/common/storage.h"
#include "convert/ycbcr444/frame_walk.h"
#include "layout/planes.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// Rescales one sample from the source depth to the destination depth, inlined into the walks.
using Change = UnitRescale<uint16_t>;

Change MakeChange(const PXKT_Image& source, const PXKT_Image& destination) {
  return Change(source.bitsPerComponent, destination.bitsPerComponent);
}

template <typename Walk>
int32_t WithStorage(const PXKT_Image& source, const PXKT_Image& destination, Walk walk) {
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    walk(UnitTag<typename decltype(s)::type>{}, UnitTag<typename decltype(d)::type>{});
  });
  return PxktResult::kOk;
}

// Units of a planar 4:2:x destination: the Y plane and two chroma planes of chromaUnits each.
bool PlanarCovers(const PXKT_Image& image, uint64_t pixels, uint64_t chromaUnits) {
  return Covers(image,
                UnitBytes(Extent{pixels} + ExtentOf(chromaUnits, 2), image.bitsPerComponent));
}

bool BothCover(const PXKT_Image& source, Extent sourceUnits, const PXKT_Image& destination,
               Extent destinationUnits) {
  return Covers(source, UnitBytes(sourceUnits, source.bitsPerComponent)) &&
         Covers(destination, UnitBytes(destinationUnits, destination.bitsPerComponent));
}

// Writes Cb, Y0, Cr, Y1 with each chroma the truncated mean of the changed pair.
template <typename D>
void StorePair(uint8_t* base, uint64_t at, uint32_t y0, uint32_t y1, uint32_t cb0, uint32_t cb1,
               uint32_t cr0, uint32_t cr1) {
  StoreUnit<D>(base, at, (cb0 + cb1) / 2);
  StoreUnit<D>(base, at + 1, y0);
  StoreUnit<D>(base, at + 2, (cr0 + cr1) / 2);
  StoreUnit<D>(base, at + 3, y1);
}

}  // namespace

int32_t Packed444ToPlanar444(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = PixelCount(source);
  if (!BothCover(source, ExtentOf(pixels, 3), destination, ExtentOf(pixels, 3)))
    return PxktResult::kErrMismatch;
  const Change change = MakeChange(source, destination);
  return WithStorage(source, destination, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // The addresses as values: a byte store may alias the records.
    const uint8_t* const in = source.data;
    uint8_t* const out = destination.data;
    for (uint64_t i = 0; i < pixels; ++i) {
      StoreUnit<D>(out, i, change(LoadUnit<S>(in, 3 * i)));
      StoreUnit<D>(out, pixels + i, change(LoadUnit<S>(in, 3 * i + 1)));
      StoreUnit<D>(out, 2 * pixels + i, change(LoadUnit<S>(in, 3 * i + 2)));
    }
  });
}

int32_t Planar444ToPacked444(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = PixelCount(source);
  if (!BothCover(source, ExtentOf(pixels, 3), destination, ExtentOf(pixels, 3)))
    return PxktResult::kErrMismatch;
  const Change change = MakeChange(source, destination);
  return WithStorage(source, destination, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // The addresses as values: a byte store may alias the records.
    const uint8_t* const in = source.data;
    uint8_t* const out = destination.data;
    for (uint64_t i = 0; i < pixels; ++i) {
      StoreUnit<D>(out, 3 * i, change(LoadUnit<S>(in, i)));
      StoreUnit<D>(out, 3 * i + 1, change(LoadUnit<S>(in, pixels + i)));
      StoreUnit<D>(out, 3 * i + 2, change(LoadUnit<S>(in, 2 * pixels + i)));
    }
  });
}

int32_t Packed444ToPlanar422(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = PixelCount(source);
  // Each chroma plane holds pixels / 2 samples: with an odd pixel count the last pixel's
  // chroma has no place, and writing it would overrun the Cb plane into the Cr plane.
  const uint64_t chroma = ChromaPlaneUnits(Sampling::Sampling422, pixels);
  if (!Covers(source, UnitBytes(ExtentOf(pixels, 3), source.bitsPerComponent)) ||
      !PlanarCovers(destination, pixels, chroma)) {
    return PxktResult::kErrMismatch;
  }
  const Change change = MakeChange(source, destination);
  return WithStorage(source, destination, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // The addresses as values: a byte store may alias the records.
    const uint8_t* const in = source.data;
    uint8_t* const out = destination.data;
    for (uint64_t k = 0; k < pixels; ++k) {
      StoreUnit<D>(out, k, change(LoadUnit<S>(in, 3 * k)));
      const uint64_t c = k / 2;
      if ((k & 1u) != 0 || c >= chroma) continue;
      StoreUnit<D>(out, pixels + c, change(LoadUnit<S>(in, 3 * k + 1)));
      StoreUnit<D>(out, pixels + chroma + c, change(LoadUnit<S>(in, 3 * k + 2)));
    }
  });
}

int32_t Packed444ToPlanar420(const PXKT_Image& source, PXKT_Image& destination) {
  if (IsOdd(source.width) || IsOdd(source.height)) return PxktResult::kErrMismatch;
  const uint64_t pixels = PixelCount(source);
  const uint64_t chroma = ChromaPlaneUnits(Sampling::Sampling420, pixels);
  if (!StridedRowsFit(source, UnitBytes(ExtentOf(source.width, 3), source.bitsPerComponent)) ||
      !PlanarCovers(destination, pixels, chroma)) {
    return PxktResult::kErrMismatch;
  }
  const Change change = MakeChange(source, destination);
  const uint64_t stride = RowStride(source);
  const uint64_t chromaWidth = source.width / 2;
  return WithStorage(source, destination, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // The addresses as values: a byte store may alias the records.
    const uint8_t* const in = source.data;
    uint8_t* const out = destination.data;
    uint64_t k = 0;
    for (uint32_t y = 0; y < source.height; ++y) {
      const uint8_t* row = in + y * stride;
      for (uint32_t x = 0; x < source.width; ++x, ++k) {
        const uint64_t at = 3ull * x;
        const uint64_t c = (y / 2) * chromaWidth + x / 2;
        StoreUnit<D>(out, k, change(LoadUnit<S>(row, at)));
        StoreUnit<D>(out, pixels + c, change(LoadUnit<S>(row, at + 1)));
        StoreUnit<D>(out, pixels + chroma + c, change(LoadUnit<S>(row, at + 2)));
      }
    }
  });
}

int32_t Packed444ToCbY0CrY1(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.size < RequiredBufferSize(source) ||
      destination.size < RequiredBufferSize(destination) || IsOdd(destination.width) ||
      IsOdd(destination.height)) {
    return PxktResult::kErrMismatch;
  }
  const uint64_t pixels = PixelCount(source);
  if (!BothCover(source, ExtentOf(pixels, 3), destination, ExtentOf(pixels, 2)))
    return PxktResult::kErrMismatch;
  const Change change = MakeChange(source, destination);
  return WithStorage(source, destination, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // The addresses as values: a byte store may alias the records.
    const uint8_t* const in = source.data;
    uint8_t* const out = destination.data;
    for (uint64_t k = 0; k + 1 < pixels; k += 2) {
      const uint64_t at = 3 * k;
      StorePair<D>(out, 2 * k, change(LoadUnit<S>(in, at)), change(LoadUnit<S>(in, at + 3)),
                   change(LoadUnit<S>(in, at + 1)), change(LoadUnit<S>(in, at + 4)),
                   change(LoadUnit<S>(in, at + 2)), change(LoadUnit<S>(in, at + 5)));
    }
  });
}

int32_t Planar444ToCbY0CrY1(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.size < RequiredBufferSize(source) ||
      destination.size < RequiredBufferSize(destination) || IsOdd(destination.width)) {
    return PxktResult::kErrMismatch;
  }
  const uint64_t pixels = PixelCount(source);
  if (!BothCover(source, ExtentOf(pixels, 3), destination, ExtentOf(pixels, 2)))
    return PxktResult::kErrMismatch;
  const Change change = MakeChange(source, destination);
  return WithStorage(source, destination, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // The addresses as values: a byte store may alias the records.
    const uint8_t* const in = source.data;
    uint8_t* const out = destination.data;
    // The planes are dense and the width even, so the pairs of every row follow each other.
    for (uint64_t k = 0; k + 1 < pixels; k += 2) {
      const uint64_t cb = pixels + k;
      const uint64_t cr = 2 * pixels + k;
      StorePair<D>(out, 2 * k, change(LoadUnit<S>(in, k)), change(LoadUnit<S>(in, k + 1)),
                   change(LoadUnit<S>(in, cb)), change(LoadUnit<S>(in, cb + 1)),
                   change(LoadUnit<S>(in, cr)), change(LoadUnit<S>(in, cr + 1)));
    }
  });
}

}  // namespace pxkt

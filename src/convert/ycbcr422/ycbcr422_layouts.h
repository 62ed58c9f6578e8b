// Unit positions of the plain 4:2:2, 4:2:0 and 4:4:4 YCbCr layouts, addressed by pixel pair, so
// each converter of the family walks rows and pairs and leaves the offsets to these. A converter
// places both of its buffers with the geometry it walks (the source's), so its guards and its
// writes agree even when a direct caller passes records of different geometry.
#pragma once

#include <algorithm>
#include <cstdint>

#include "convert/common/storage.h"
#include "layout/extent.h"
#include "layout/planes.h"
#include "model/image_model.h"
#include "pxkt.h"

namespace pxkt {

// The samples of one pixel pair: both pixels share Cb and Cr.
struct PairSamples {
  uint32_t cb, y0, cr, y1;
};

// One 8-byte "QVARX" 4:2:2 group of four little-endian words Cb, Y0, Cr, Y1, values MSB-aligned.
// Byte storage reads the high byte of each word; word storage the whole word.
template <typename S>
inline PairSamples LoadQVARX422Pair(const uint8_t* group) {
  if constexpr (sizeof(S) == 1) {
    return {group[1], group[3], group[5], group[7]};
  } else {
    return {LoadLe16(group), LoadLe16(group + 2), LoadLe16(group + 4), LoadLe16(group + 6)};
  }
}

inline constexpr uint64_t kQVARX422GroupBytes = 8;

// The walk of a converter: the frame's geometry in 64 bits; the units a layout occupies are
// extents, so a guard built from them cannot wrap.
struct Geometry {
  uint64_t width, height;
  explicit Geometry(const PXKT_ImageParameters& p) : width(p.width), height(p.height) {}
  uint64_t Pixels() const { return width * height; }
};

// True when the buffer holds its layout's required size and the `walkBytes` a converter touches.
inline bool HoldsFrame(const PXKT_Image& image, Extent walkBytes) {
  return Covers(image, std::max<Extent>(RequiredBufferSize(image), walkBytes));
}

// Bytes a layout occupies for the walked geometry at a depth's storage unit.
template <template <typename> class Layout>
inline Extent LayoutBytes(const Geometry& g, uint32_t bitsPerComponent) {
  return Layout<uint8_t>::Units(g) * StorageBytes(bitsPerComponent);
}

// Packed "CbY0CrY1": pair groups Cb, Y0, Cr, Y1, rows of width / 2 groups, no padding.
template <typename T>
struct PackedCbY0CrY1 {
  uint8_t* base;
  uint64_t pairsPerRow;

  PackedCbY0CrY1(uint8_t* data, const Geometry& g) : base(data), pairsPerRow(g.width / 2) {}
  static Extent Units(const Geometry& g) { return ExtentOf(g.width / 2 * g.height, 4); }

  PairSamples Read(uint64_t y, uint64_t k) const {
    const uint64_t u = 4 * (y * pairsPerRow + k);
    return {LoadUnit<T>(base, u), LoadUnit<T>(base, u + 1), LoadUnit<T>(base, u + 2),
            LoadUnit<T>(base, u + 3)};
  }
  void Write(uint64_t y, uint64_t k, const PairSamples& s) const {
    const uint64_t u = 4 * (y * pairsPerRow + k);
    StoreUnit<T>(base, u, s.cb);
    StoreUnit<T>(base, u + 1, s.y0);
    StoreUnit<T>(base, u + 2, s.cr);
    StoreUnit<T>(base, u + 3, s.y1);
  }
};

// Planar 4:2:2 "YCbCr": Y plane (N units), then Cb and Cr planes of width / 2 units per row.
template <typename T>
struct Planar422 {
  uint8_t* base;
  uint64_t width, cbStart, crStart;

  Planar422(uint8_t* data, const Geometry& g)
      : base(data),
        width(g.width),
        cbStart(g.Pixels()),
        crStart(g.Pixels() + ChromaPlaneUnits(Sampling::Sampling422, g.Pixels())) {}
  static Extent Units(const Geometry& g) {
    return Extent{g.Pixels()} + ExtentOf(ChromaPlaneUnits(Sampling::Sampling422, g.Pixels()), 2);
  }
  uint64_t Chroma(uint64_t y, uint64_t k) const { return y * (width / 2) + k; }

  PairSamples Read(uint64_t y, uint64_t k) const {
    const uint64_t luma = y * width + 2 * k;
    const uint64_t c = Chroma(y, k);
    return {LoadUnit<T>(base, cbStart + c), LoadUnit<T>(base, luma), LoadUnit<T>(base, crStart + c),
            LoadUnit<T>(base, luma + 1)};
  }
  void Write(uint64_t y, uint64_t k, const PairSamples& s) const {
    const uint64_t luma = y * width + 2 * k;
    const uint64_t c = Chroma(y, k);
    StoreUnit<T>(base, luma, s.y0);
    StoreUnit<T>(base, luma + 1, s.y1);
    StoreUnit<T>(base, cbStart + c, s.cb);
    StoreUnit<T>(base, crStart + c, s.cr);
  }
};

// Planar 4:2:0 "YCbCr": Y plane, then Cb and Cr planes of width / 2 units per row pair. Every
// row writes its chroma, so the odd row of a pair is the one that stays.
template <typename T>
struct Planar420 {
  uint8_t* base;
  uint64_t width, cbStart, crStart;

  Planar420(uint8_t* data, const Geometry& g)
      : base(data),
        width(g.width),
        cbStart(g.Pixels()),
        crStart(g.Pixels() + ChromaPlaneUnits(Sampling::Sampling420, g.Pixels())) {}
  static Extent Units(const Geometry& g) {
    return Extent{g.Pixels()} + ExtentOf(ChromaPlaneUnits(Sampling::Sampling420, g.Pixels()), 2);
  }

  void Write(uint64_t y, uint64_t k, const PairSamples& s) const {
    const uint64_t luma = y * width + 2 * k;
    const uint64_t c = (y / 2) * (width / 2) + k;
    StoreUnit<T>(base, luma, s.y0);
    StoreUnit<T>(base, luma + 1, s.y1);
    StoreUnit<T>(base, cbStart + c, s.cb);
    StoreUnit<T>(base, crStart + c, s.cr);
  }
};

// Packed 4:4:4 "YCbCr": Y, Cb, Cr per pixel; both pixels of a pair repeat its chroma.
template <typename T>
struct Packed444 {
  uint8_t* base;
  uint64_t width;

  Packed444(uint8_t* data, const Geometry& g) : base(data), width(g.width) {}
  static Extent Units(const Geometry& g) { return ExtentOf(g.Pixels(), 3); }

  void Write(uint64_t y, uint64_t k, const PairSamples& s) const {
    const uint64_t u = 3 * (y * width + 2 * k);
    StoreUnit<T>(base, u, s.y0);
    StoreUnit<T>(base, u + 1, s.cb);
    StoreUnit<T>(base, u + 2, s.cr);
    StoreUnit<T>(base, u + 3, s.y1);
    StoreUnit<T>(base, u + 4, s.cb);
    StoreUnit<T>(base, u + 5, s.cr);
  }
};

// Planar 4:4:4 "YCbCr": three full-size planes; both pixels of a pair repeat its chroma.
template <typename T>
struct Planar444 {
  uint8_t* base;
  uint64_t width, plane;

  Planar444(uint8_t* data, const Geometry& g) : base(data), width(g.width), plane(g.Pixels()) {}
  static Extent Units(const Geometry& g) { return ExtentOf(g.Pixels(), 3); }

  void Write(uint64_t y, uint64_t k, const PairSamples& s) const {
    const uint64_t x = y * width + 2 * k;
    StoreUnit<T>(base, x, s.y0);
    StoreUnit<T>(base, x + 1, s.y1);
    StoreUnit<T>(base, plane + x, s.cb);
    StoreUnit<T>(base, plane + x + 1, s.cb);
    StoreUnit<T>(base, 2 * plane + x, s.cr);
    StoreUnit<T>(base, 2 * plane + x + 1, s.cr);
  }
};

}  // namespace pxkt

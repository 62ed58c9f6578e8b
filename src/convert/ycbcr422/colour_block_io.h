// The arrays a converter of the 4:2:2 and 4:2:0 families fills from its source, converts with one
// colour block kernel call and writes out, and the stores of packed RGB they share. The loops are
// plain element loops over fixed storage types so the compiler can vectorise them.
#pragma once

#include <cstdint>

#include "convert/common/colour_blocks.h"
#include "convert/common/fast_kernels.h"

namespace pxkt {

// Pixel pairs per block: both pixels of a pair take a slot of each array.
inline constexpr uint64_t kColourBlockPairs = kColourBlock / 2;

// Three component arrays of one block.
struct ColourBlockArrays {
  uint16_t a[kColourBlock], b[kColourBlock], c[kColourBlock];
};

// The YCbCr to RGB kernel with its form, or null where the fast paths are off or the matrix is
// not defined for the frame (the plain code then runs, as the reference).
struct YCbCrToRgbBlocks {
  YCbCrToRgbBlockRow row;
  YCbCrToRgbBlockForm form;

  YCbCrToRgbBlocks(uint32_t colorimetry, int workingBits, int toBits, bool fullRange)
      : row(ActiveFastKernels().YCbCrToRgbBlock),
        form(colorimetry, workingBits, toBits, fullRange) {
    if (!form.valid()) row = nullptr;
  }

  explicit operator bool() const { return row != nullptr; }

  // Converts the first `n` values of `in` (Y, Cb, Cr) into `out` (R, G, B).
  void operator()(const ColourBlockArrays& in, ColourBlockArrays& out, uint64_t n) const {
    ConvertColourBlock(row, form, in.a, in.b, in.c, out.a, out.b, out.c, n);
  }
};

// The RGB to YCbCr kernel with its form, or null as above.
struct RgbToYCbCrBlocks {
  RgbToYCbCrBlockRow row;
  RgbToYCbCrBlockForm form;

  RgbToYCbCrBlocks(uint32_t colorimetry, int fromBits, int toBits, bool fullRange)
      : row(ActiveFastKernels().RgbToYCbCrBlock), form(colorimetry, fromBits, toBits, fullRange) {
    if (!form.valid()) row = nullptr;
  }

  explicit operator bool() const { return row != nullptr; }

  // The first `n` values of `in` (R, G, B) to Y, Cb, Cr in `out`.
  void operator()(const ColourBlockArrays& in, ColourBlockArrays& out, uint64_t n) const {
    ConvertColourBlock(row, form, in.a, in.b, in.c, out.a, out.b, out.c, n);
  }
  // Their luma alone, into `luma`.
  void Luma(const ColourBlockArrays& in, uint16_t* luma, uint64_t n) const {
    ConvertColourBlock(row, form, in.a, in.b, in.c, luma, nullptr, nullptr, n);
  }
};

// One value into unit `i` of storage D: a byte, or a little-endian word.
template <typename D>
PXKT_ALWAYS_INLINE void PutUnit(uint8_t* out, uint64_t i, uint16_t v) {
  if constexpr (sizeof(D) == 1) {
    out[i] = static_cast<uint8_t>(v);
  } else {
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

// One value from unit `i` of storage S.
template <typename S>
PXKT_ALWAYS_INLINE uint16_t GetUnit(const uint8_t* in, uint64_t i) {
  if constexpr (sizeof(S) == 1) {
    return in[i];
  } else {
    return static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));
  }
}

// `n` pixels of R, G, B arrays to packed units of storage D from `out` on, `Components` units a
// pixel; a fourth unit is the storage's all-ones alpha.
template <typename D, uint32_t Components>
inline void StoreRgbBlock(uint8_t* out, const ColourBlockArrays& rgb, uint64_t n) {
  constexpr uint16_t kAlpha = static_cast<uint16_t>(kUnitAllOnes<D>);
  for (uint64_t i = 0; i < n; ++i) {
    PutUnit<D>(out, Components * i, rgb.a[i]);
    PutUnit<D>(out, Components * i + 1, rgb.b[i]);
    PutUnit<D>(out, Components * i + 2, rgb.c[i]);
    if constexpr (Components == 4) PutUnit<D>(out, Components * i + 3, kAlpha);
  }
}

// `n` pixels of packed RGB units of storage S from `in` on, `components` units a pixel, into the
// arrays (R, G, B); the stride is a template constant so the loop has none to multiply.
template <typename S, uint32_t Components>
inline void LoadRgbBlock(const uint8_t* in, ColourBlockArrays& rgb, uint64_t n) {
  for (uint64_t i = 0; i < n; ++i) {
    rgb.a[i] = GetUnit<S>(in, Components * i);
    rgb.b[i] = GetUnit<S>(in, Components * i + 1);
    rgb.c[i] = GetUnit<S>(in, Components * i + 2);
  }
}

// The even and the odd pixels of `pairs` pairs of packed RGB into two sets of arrays.
template <typename S, uint32_t Components>
inline void LoadRgbPairs(const uint8_t* in, ColourBlockArrays& even, ColourBlockArrays& odd,
                         uint64_t pairs) {
  for (uint64_t k = 0; k < pairs; ++k) {
    const uint64_t u = 2 * Components * k;
    even.a[k] = GetUnit<S>(in, u);
    even.b[k] = GetUnit<S>(in, u + 1);
    even.c[k] = GetUnit<S>(in, u + 2);
    odd.a[k] = GetUnit<S>(in, u + Components);
    odd.b[k] = GetUnit<S>(in, u + Components + 1);
    odd.c[k] = GetUnit<S>(in, u + Components + 2);
  }
}

}  // namespace pxkt

// Block walks of the colour converters: a run of pixels is read into three arrays of 16-bit
// values, converted by one block kernel call, and written back. The reads and writes are loops
// of fixed stride over one storage type each, with no per-pixel branch, so the compiler can
// vectorise them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/common/colour_blocks.h"
#include "convert/common/fast_kernels.h"
#include "layout/units.h"

namespace pxkt {

// A storage unit of type S at `index` units from `p`: a byte, or a little-endian word.
template <typename S>
PXKT_ALWAYS_INLINE uint16_t ReadBlockUnit(const uint8_t* p, size_t index) {
  if constexpr (sizeof(S) == 1) {
    return p[index];
  } else {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // One word load the vectoriser understands, instead of two bytes put together.
    uint16_t v;
    std::memcpy(&v, p + 2 * index, sizeof v);
    return v;
#else
    return static_cast<uint16_t>(LoadUnit<uint16_t>(p, index));
#endif
  }
}

// StoreUnit<D>: a byte takes the value's low eight bits.
template <typename D>
PXKT_ALWAYS_INLINE void WriteBlockUnit(uint8_t* p, size_t index, uint16_t value) {
  if constexpr (sizeof(D) == 1) {
    p[index] = static_cast<uint8_t>(value);
  } else {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(p + 2 * index, &value, sizeof value);
#else
    StoreUnit<uint16_t>(p, index, value);
#endif
  }
}

// Units 0, 1 and 2 of `count` pixels of kUnits interleaved units each, from `in`.
template <typename S, uint32_t kUnits>
inline void GatherInterleaved(const uint8_t* __restrict in, uint64_t count, uint16_t* __restrict a,
                              uint16_t* __restrict b, uint16_t* __restrict c) {
  for (uint64_t i = 0; i < count; ++i) {
    a[i] = ReadBlockUnit<S>(in, kUnits * i);
    b[i] = ReadBlockUnit<S>(in, kUnits * i + 1);
    c[i] = ReadBlockUnit<S>(in, kUnits * i + 2);
  }
}

// `count` pixels of three interleaved units, with a fourth unit of all ones when kUnits is 4.
template <typename D, uint32_t kUnits>
inline void ScatterInterleaved(uint8_t* __restrict out, uint64_t count,
                               const uint16_t* __restrict a, const uint16_t* __restrict b,
                               const uint16_t* __restrict c) {
  for (uint64_t i = 0; i < count; ++i) {
    WriteBlockUnit<D>(out, kUnits * i, a[i]);
    WriteBlockUnit<D>(out, kUnits * i + 1, b[i]);
    WriteBlockUnit<D>(out, kUnits * i + 2, c[i]);
    if constexpr (kUnits == 4) {
      WriteBlockUnit<D>(out, kUnits * i + 3, static_cast<uint16_t>(kUnitAllOnes<D>));
    }
  }
}

// `count` units of one plane.
template <typename S>
inline void GatherPlane(const uint8_t* __restrict in, uint64_t count, uint16_t* __restrict a) {
  for (uint64_t i = 0; i < count; ++i) a[i] = ReadBlockUnit<S>(in, i);
}

template <typename D>
inline void ScatterPlane(uint8_t* __restrict out, uint64_t count, const uint16_t* __restrict a) {
  for (uint64_t i = 0; i < count; ++i) WriteBlockUnit<D>(out, i, a[i]);
}

// Pixels [first, first + count) in runs of kColourBlock: `gather(first, n, a, b, c)` reads a run
// into the source arrays, the kernel converts it, `scatter(first, n, x, y, z)` writes it. With
// `chroma` false an RGB source gives its luma alone and the scatter's y and z are null.
template <typename Row, typename Form, typename Gather, typename Scatter>
inline void RunColourBlocks(Row row, const Form& form, uint64_t first, uint64_t count,
                            Gather gather, Scatter scatter, bool chroma = true) {
  alignas(32) uint16_t in[3][kColourBlock];
  alignas(32) uint16_t out[3][kColourBlock];
  uint16_t* const second = chroma ? out[1] : nullptr;
  uint16_t* const third = chroma ? out[2] : nullptr;
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = count - done < kColourBlock ? count - done : kColourBlock;
    gather(first + done, n, in[0], in[1], in[2]);
    ConvertColourBlock(row, form, in[0], in[1], in[2], out[0], second, third, n);
    scatter(first + done, n, static_cast<const uint16_t*>(out[0]),
            static_cast<const uint16_t*>(second), static_cast<const uint16_t*>(third));
    done += n;
  }
}

}  // namespace pxkt

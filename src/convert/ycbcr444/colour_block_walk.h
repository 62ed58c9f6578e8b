// Block walks of the colour converters: a run of pixels is read into three arrays of 16-bit
// values, converted by one block kernel call, and written back. The reads and writes are loops
// of fixed stride and fixed trip count over one storage type each, with no per-pixel branch, so
// the compiler vectorises them; beside the processor's vector rows the same loops are compiled
// for AVX2 as well. They only move values, so every variant writes the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "convert/common/colour_blocks.h"
#include "convert/common/fast_kernels.h"
#include "engine/fast_paths.h"
#include "engine/row_bands.h"
#include "layout/units.h"
#include "platform/worker_pool.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define PXKT_WALK_HAS_AVX2 1
#define PXKT_WALK_AVX2 __attribute__((target("avx2")))
#else
#define PXKT_WALK_HAS_AVX2 0
#define PXKT_WALK_AVX2
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define PXKT_WALK_LITTLE_ENDIAN 1
#else
#define PXKT_WALK_LITTLE_ENDIAN 0
#endif

namespace pxkt {

// A storage unit of type S at `index` units from `p`: a byte, or a little-endian word.
template <typename S>
PXKT_ALWAYS_INLINE uint16_t ReadBlockUnit(const uint8_t* p, size_t index) {
  if constexpr (sizeof(S) == 1) {
    return p[index];
  } else {
#if PXKT_WALK_LITTLE_ENDIAN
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
#if PXKT_WALK_LITTLE_ENDIAN
    std::memcpy(p + 2 * index, &value, sizeof value);
#else
    StoreUnit<uint16_t>(p, index, value);
#endif
  }
}

// Pixels per inner loop: a trip count the compiler knows, which it vectorises without a
// remainder loop of its own; the last pixels of a run, fewer than a chunk, go one by one.
inline constexpr uint64_t kWalkChunk = 32;

// A pixel of four units as one little-endian word of four units.
template <typename S>
using FourUnits = std::conditional_t<sizeof(S) == 1, uint32_t, uint64_t>;

template <typename S>
PXKT_ALWAYS_INLINE FourUnits<S> ReadFourUnits(const uint8_t* p) {
  FourUnits<S> w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <typename S>
PXKT_ALWAYS_INLINE void WriteFourUnits(uint8_t* p, FourUnits<S> w) {
  std::memcpy(p, &w, sizeof w);
}

// Unit k of a four-unit word.
template <typename S>
PXKT_ALWAYS_INLINE uint16_t UnitOf(FourUnits<S> w, uint32_t k) {
  return static_cast<uint16_t>((w >> (kUnitBits<S> * k)) & kUnitAllOnes<S>);
}

// Units 0, 1 and 2 of `count` pixels of kUnits (3 or 4) interleaved units each.
template <typename S, uint32_t kUnits>
PXKT_ALWAYS_INLINE void GatherInterleaved(const uint8_t* __restrict in, uint64_t count,
                                          uint16_t* __restrict a, uint16_t* __restrict b,
                                          uint16_t* __restrict c) {
  static_assert(kUnits == 3 || kUnits == 4, "three components, or three and one more");
  uint64_t i = 0;
  for (; i + kWalkChunk <= count; i += kWalkChunk) {
    const uint8_t* const p = in + kUnits * sizeof(S) * i;
    for (uint64_t j = 0; j < kWalkChunk; ++j) {
      if constexpr (kUnits == 4 && PXKT_WALK_LITTLE_ENDIAN) {
        // A whole pixel a load, split by shifts: a group with a unit left out does not
        // vectorise.
        const FourUnits<S> w = ReadFourUnits<S>(p + 4 * sizeof(S) * j);
        a[i + j] = UnitOf<S>(w, 0);
        b[i + j] = UnitOf<S>(w, 1);
        c[i + j] = UnitOf<S>(w, 2);
      } else {
        a[i + j] = ReadBlockUnit<S>(p, kUnits * j);
        b[i + j] = ReadBlockUnit<S>(p, kUnits * j + 1);
        c[i + j] = ReadBlockUnit<S>(p, kUnits * j + 2);
      }
    }
  }
  for (; i < count; ++i) {
    a[i] = ReadBlockUnit<S>(in, kUnits * i);
    b[i] = ReadBlockUnit<S>(in, kUnits * i + 1);
    c[i] = ReadBlockUnit<S>(in, kUnits * i + 2);
  }
}

// `count` pixels of three interleaved units, with a fourth unit of all ones when kUnits is 4.
template <typename D, uint32_t kUnits>
PXKT_ALWAYS_INLINE void ScatterInterleaved(uint8_t* __restrict out, uint64_t count,
                                           const uint16_t* __restrict a,
                                           const uint16_t* __restrict b,
                                           const uint16_t* __restrict c) {
  static_assert(kUnits == 3 || kUnits == 4, "three components, or three and an alpha");
  constexpr uint16_t kOnes = static_cast<uint16_t>(kUnitAllOnes<D>);
  uint64_t i = 0;
  for (; i + kWalkChunk <= count; i += kWalkChunk) {
    uint8_t* const p = out + kUnits * sizeof(D) * i;
    for (uint64_t j = 0; j < kWalkChunk; ++j) {
      if constexpr (kUnits == 4 && PXKT_WALK_LITTLE_ENDIAN) {
        // A whole pixel a store, put together by shifts; a byte takes its value's low bits.
        using W = FourUnits<D>;
        constexpr uint32_t kBits = kUnitBits<D>;
        constexpr W kMask = kUnitAllOnes<D>;
        const W w = (W{a[i + j]} & kMask) | ((W{b[i + j]} & kMask) << kBits) |
                    ((W{c[i + j]} & kMask) << (2 * kBits)) | (W{kOnes} << (3 * kBits));
        WriteFourUnits<D>(p + 4 * sizeof(D) * j, w);
      } else {
        WriteBlockUnit<D>(p, kUnits * j, a[i + j]);
        WriteBlockUnit<D>(p, kUnits * j + 1, b[i + j]);
        WriteBlockUnit<D>(p, kUnits * j + 2, c[i + j]);
        if constexpr (kUnits == 4) WriteBlockUnit<D>(p, kUnits * j + 3, kOnes);
      }
    }
  }
  for (; i < count; ++i) {
    WriteBlockUnit<D>(out, kUnits * i, a[i]);
    WriteBlockUnit<D>(out, kUnits * i + 1, b[i]);
    WriteBlockUnit<D>(out, kUnits * i + 2, c[i]);
    if constexpr (kUnits == 4) WriteBlockUnit<D>(out, kUnits * i + 3, kOnes);
  }
}

// `count` units of one plane.
template <typename S>
PXKT_ALWAYS_INLINE void GatherPlane(const uint8_t* __restrict in, uint64_t count,
                                    uint16_t* __restrict a) {
  uint64_t i = 0;
  for (; i + kWalkChunk <= count; i += kWalkChunk) {
    for (uint64_t j = 0; j < kWalkChunk; ++j) a[i + j] = ReadBlockUnit<S>(in, i + j);
  }
  for (; i < count; ++i) a[i] = ReadBlockUnit<S>(in, i);
}

template <typename D>
PXKT_ALWAYS_INLINE void ScatterPlane(uint8_t* __restrict out, uint64_t count,
                                     const uint16_t* __restrict a) {
  uint64_t i = 0;
  for (; i + kWalkChunk <= count; i += kWalkChunk) {
    for (uint64_t j = 0; j < kWalkChunk; ++j) WriteBlockUnit<D>(out, i + j, a[i + j]);
  }
  for (; i < count; ++i) WriteBlockUnit<D>(out, i, a[i]);
}

// Sources: Gather(first, n, a, b, c) reads pixels [first, first + n) into the three arrays.
// Pixels of kUnits interleaved units; pixel `origin` is the one at `data`.
template <typename S, uint32_t kUnits>
struct InterleavedSource {
  const uint8_t* data;
  uint64_t origin = 0;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* a, uint16_t* b,
                                 uint16_t* c) const {
    GatherInterleaved<S, kUnits>(data + kUnits * sizeof(S) * (first - origin), n, a, b, c);
  }
};

// Three planes of `plane` units each.
template <typename S>
struct PlanarSource {
  const uint8_t* data;
  uint64_t plane;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* a, uint16_t* b,
                                 uint16_t* c) const {
    GatherPlane<S>(data + sizeof(S) * first, n, a);
    GatherPlane<S>(data + sizeof(S) * (plane + first), n, b);
    GatherPlane<S>(data + sizeof(S) * (2 * plane + first), n, c);
  }
};

// Destinations: Scatter(first, n, x, y, z) writes the converted pixels [first, first + n).
template <typename D, uint32_t kUnits>
struct InterleavedDestination {
  uint8_t* data;
  PXKT_ALWAYS_INLINE void Scatter(uint64_t first, uint64_t n, const uint16_t* x, const uint16_t* y,
                                  const uint16_t* z) const {
    ScatterInterleaved<D, kUnits>(data + kUnits * sizeof(D) * first, n, x, y, z);
  }
};

template <typename D>
struct PlanarDestination {
  uint8_t* data;
  uint64_t plane;
  PXKT_ALWAYS_INLINE void Scatter(uint64_t first, uint64_t n, const uint16_t* x, const uint16_t* y,
                                  const uint16_t* z) const {
    ScatterPlane<D>(data + sizeof(D) * first, n, x);
    ScatterPlane<D>(data + sizeof(D) * (plane + first), n, y);
    ScatterPlane<D>(data + sizeof(D) * (2 * plane + first), n, z);
  }
};

// The luma alone, into one plane.
template <typename D>
struct LumaDestination {
  uint8_t* data;
  PXKT_ALWAYS_INLINE void Scatter(uint64_t first, uint64_t n, const uint16_t* x, const uint16_t*,
                                  const uint16_t*) const {
    ScatterPlane<D>(data + sizeof(D) * first, n, x);
  }
};

namespace detail {

template <typename Row, typename Form, typename Source, typename Destination>
PXKT_ALWAYS_INLINE void ColourBlocks(Row row, const Form& form, uint64_t first, uint64_t count,
                                     const Source& source, const Destination& destination,
                                     bool chroma) {
  alignas(32) uint16_t in[3][kColourBlock];
  alignas(32) uint16_t out[3][kColourBlock];
  uint16_t* const second = chroma ? out[1] : nullptr;
  uint16_t* const third = chroma ? out[2] : nullptr;
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = count - done < kColourBlock ? count - done : kColourBlock;
    source.Gather(first + done, n, in[0], in[1], in[2]);
    ConvertColourBlock(row, form, in[0], in[1], in[2], out[0], second, third, n);
    destination.Scatter(first + done, n, out[0], second, third);
    done += n;
  }
}

template <typename Row, typename Form, typename Source, typename Destination>
void ColourBlocksBaseline(Row row, const Form& form, uint64_t first, uint64_t count,
                          const Source& source, const Destination& destination, bool chroma) {
  ColourBlocks(row, form, first, count, source, destination, chroma);
}

template <typename Row, typename Form, typename Source, typename Destination>
PXKT_WALK_AVX2 void ColourBlocksAvx2(Row row, const Form& form, uint64_t first, uint64_t count,
                                     const Source& source, const Destination& destination,
                                     bool chroma) {
  ColourBlocks(row, form, first, count, source, destination, chroma);
}

// True when the walk runs beside a faster row than the C one on a processor with AVX2: the C
// rows alone (a processor without the faster rows, or set for testing) take the baseline walk.
template <typename Row>
bool WideWalk(Row row) {
#if PXKT_WALK_HAS_AVX2
  static const FastKernels c = CFastKernels();
  if constexpr (std::is_same_v<Row, YCbCrToRgbBlockRow>) {
    return CpuHasAvx2() && row != c.YCbCrToRgbBlock;
  } else {
    return CpuHasAvx2() && row != c.RgbToYCbCrBlock;
  }
#else
  static_cast<void>(row);
  return false;
#endif
}

}  // namespace detail

// Pixels [first, first + count) in runs of kColourBlock: the source reads a run into the source
// arrays, the kernel converts it, the destination writes it. With `chroma` false an RGB source
// gives its luma alone and the destination's second and third arrays are null.
template <typename Row, typename Form, typename Source, typename Destination>
void RunColourBlocks(Row row, const Form& form, uint64_t first, uint64_t count,
                     const Source& source, const Destination& destination, bool chroma = true) {
  if (detail::WideWalk(row)) {
    detail::ColourBlocksAvx2(row, form, first, count, source, destination, chroma);
  } else {
    detail::ColourBlocksBaseline(row, form, first, count, source, destination, chroma);
  }
}

// Calls lines(firstLine, lineCount) for bands of a frame's `height` lines on the worker pool,
// planned as the row-band runs plan theirs (one band when the caller asks for one task).
template <typename Lines>
void InLineBands(uint32_t height, const Lines& lines) {
  const BandLayout layout = PlanRowBands(height, false, 0);
  if (layout.tasks <= 1) {
    lines(uint64_t{0}, uint64_t{height});
    return;
  }
  struct Context {
    const Lines* lines;
    uint32_t height;
    BandLayout layout;
  } context{&lines, height, layout};
  RunIndexed(
      layout.tasks,
      [](void* p, size_t index) {
        const Context& c = *static_cast<const Context*>(p);
        const uint64_t first = static_cast<uint64_t>(index) * c.layout.linesPerBand;
        if (first >= c.height) return;
        const uint64_t count =
            index + 1 == c.layout.tasks ? c.height - first : uint64_t{c.layout.linesPerBand};
        (*c.lines)(first, count);
      },
      &context);
}

}  // namespace pxkt

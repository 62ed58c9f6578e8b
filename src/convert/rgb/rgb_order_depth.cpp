#include "convert/rgb/rgb_order_depth.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_arithmetic.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/group_lanes.h"
#include "convert/common/rescale_tables.h"
#include "convert/common/storage.h"
#include "convert/rgb/rgb_rescale_runs.h"
#include "engine/fast_paths.h"
#include "engine/row_bands.h"
#include "layout/group_codecs.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// Where R, G and B sit inside one pixel of a packed RGB layout; a fourth unit is alpha.
struct RgbLayout {
  uint32_t units;
  uint32_t r, g, b;
};

constexpr RgbLayout kRgbLayout{3, 0, 1, 2};
constexpr RgbLayout kRgbaLayout{4, 0, 1, 2};
constexpr RgbLayout kBgrLayout{3, 2, 1, 0};
constexpr RgbLayout kBgraLayout{4, 2, 1, 0};

struct RepackPlan {
  RgbLayout from;
  RgbLayout to;
  uint32_t fromDepth;
  uint32_t toDepth;
};

// Byte sources rescale through a table, the others through RescaleDepth itself.
template <typename S>
struct Rescale {
  const int from, to;
  const uint32_t* const table;
  Rescale(int fromBits, int toBits)
      : from(fromBits),
        to(toBits),
        table(sizeof(S) == 1 ? RescaleTable8(fromBits, toBits) : nullptr) {}
  uint32_t operator()(const uint8_t* row, size_t i) const {
    if (sizeof(S) == 1 && table != nullptr) return table[row[i]];
    return RescaleDepth(LoadUnit<S>(row, i), from, to);
  }
};

bool SameLayout(const RgbLayout& a, const RgbLayout& b) {
  return a.units == b.units && a.r == b.r && a.g == b.g && a.b == b.b;
}

// Calls fn(from units, to units, swap) with the plan's layouts as integral constants, so a walk
// written once over them holds no per-pixel branch; `swap` exchanges the first and third units.
template <typename Fn>
void WithLayouts(const RepackPlan& plan, Fn&& fn) {
  using Three = std::integral_constant<uint32_t, 3>;
  using Four = std::integral_constant<uint32_t, 4>;
  const bool swap = plan.from.r != plan.to.r;
  const auto pick = [&](auto from, auto to) {
    swap ? fn(from, to, std::true_type{}) : fn(from, to, std::false_type{});
  };
  if (plan.from.units == 3) {
    plan.to.units == 3 ? pick(Three{}, Three{}) : pick(Three{}, Four{});
  } else {
    plan.to.units == 3 ? pick(Four{}, Three{}) : pick(Four{}, Four{});
  }
}

// Bytes widened to words in an unchanged three-unit layout: value i of a row becomes unit i, so a
// kernel takes the bulk of each run of values (the whole frame when rows are not padded).
template <typename S, typename D>
bool WidenRows(const PXKT_Image& source, uint8_t* out, uint64_t stride, const RepackPlan& plan,
               const Rescale<S>& rescale) {
  const auto kernel = ActiveFastKernels().BytesToScaledWords;
  if (kernel == nullptr || sizeof(S) != 1 || sizeof(D) != 2 || plan.fromDepth < 1 ||
      plan.fromDepth >= plan.toDepth || plan.toDepth > 16 || plan.from.units != 3 ||
      !SameLayout(plan.from, plan.to)) {
    return false;
  }
  const float factor = detail::Factors().factor[plan.fromDepth][plan.toDepth];
  const uint64_t rowValues = 3 * static_cast<uint64_t>(source.width);
  const bool dense = stride == rowValues;
  const uint64_t runs = dense ? 1 : source.height;
  const uint64_t runValues = dense ? rowValues * source.height : rowValues;
  for (uint64_t y = 0; y < runs; ++y) {
    const uint8_t* in = source.data + y * stride;
    uint8_t* o = out + 2 * y * runValues;
    for (uint64_t i = kernel(in, o, runValues, factor); i < runValues; ++i) {
      StoreUnit<D>(o, i, rescale(in, i));
    }
  }
  return true;
}

// One pixel of U-byte units as the low units of a little-endian integer.
template <size_t U>
using PixelWord = std::conditional_t<U == 1, uint32_t, uint64_t>;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kLittleEndian = true;
#else
constexpr bool kLittleEndian = false;
#endif

// RepackRows with the layouts as constants and `value(row, i)` the rescaled unit i of a row, so
// the loop holds no per-unit branch or call. `Swap` exchanges the first and third components.
// With `Whole` on a little-endian machine a pixel is one integer store (which pays where the
// values come from a table); a three-unit store's extra unit is overwritten by the next pixel, so
// the last pixel of a row takes the unit-wise stores.
template <typename D, bool Whole, uint32_t FromUnits, uint32_t ToUnits, bool Swap, typename Value>
void RepackRowsAs(const PXKT_Image& source, uint8_t* out, uint64_t stride, Value value) {
  constexpr uint32_t kFirst = Swap ? 2 : 0, kThird = Swap ? 0 : 2;
  using W = PixelWord<sizeof(D)>;
  constexpr uint32_t kBits = 8 * sizeof(D);
  constexpr W kUnit = kUnitAllOnes<D>;
  constexpr W kAlpha = ToUnits == 4 ? kUnit << (3 * kBits) : 0;
  constexpr uint64_t kOutPixel = ToUnits * sizeof(D);
  const uint64_t width = source.width;
  const uint64_t whole = !(kLittleEndian && Whole) ? 0 : ToUnits == 4 ? width : width - 1;
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* row = source.data + stride * y;
    uint8_t* o = out + y * width * kOutPixel;
    uint64_t x = 0;
    for (; x < whole; ++x) {
      const uint64_t i = x * FromUnits;
      const W v = (W{value(row, i + kFirst)} & kUnit) | ((W{value(row, i + 1)} & kUnit) << kBits) |
                  ((W{value(row, i + kThird)} & kUnit) << (2 * kBits)) | kAlpha;
      std::memcpy(o + x * kOutPixel, &v, sizeof(W));
    }
    for (; x < width; ++x) {
      const uint64_t i = x * FromUnits, at = x * ToUnits;
      const uint32_t first = value(row, i + kFirst), second = value(row, i + 1),
                     third = value(row, i + kThird);
      StoreUnit<D>(o, at, first);
      StoreUnit<D>(o, at + 1, second);
      StoreUnit<D>(o, at + 2, third);
      if (ToUnits == 4) StoreUnit<D>(o, at + 3, kUnitAllOnes<D>);
    }
  }
}

template <typename D, bool Whole, typename Value>
void RepackRowsFast(const PXKT_Image& source, uint8_t* out, uint64_t stride, const RepackPlan& plan,
                    Value value) {
  WithLayouts(plan, [&](auto from, auto to, auto swap) {
    RepackRowsAs<D, Whole, decltype(from)::value, decltype(to)::value, decltype(swap)::value>(
        source, out, stride, value);
  });
}

// An unchanged three-unit layout at an unchanged depth and unit is a copy of each row (a fourth
// unit is not copied: the destination's alpha is all ones).
template <typename S, typename D>
bool CopyRows(const PXKT_Image& source, uint8_t* out, uint64_t stride, const RepackPlan& plan) {
  if (sizeof(S) != sizeof(D) || plan.fromDepth != plan.toDepth || plan.to.units != 3 ||
      !SameLayout(plan.from, plan.to)) {
    return false;
  }
  const uint64_t rowBytes = static_cast<uint64_t>(source.width) * plan.from.units * sizeof(S);
  for (uint32_t y = 0; y < source.height; ++y) {
    std::memcpy(out + y * rowBytes, source.data + stride * y, rowBytes);
  }
  return true;
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#if defined(__SSE2__)
template <int Bytes>
inline __m128i ShiftBytes(__m128i v) {
  if constexpr (Bytes >= 0) {
    return _mm_slli_si128(v, Bytes);
  } else {
    return _mm_srli_si128(v, -Bytes);
  }
}

// Pixel k of a vector moved k x Step bytes (up for a positive step), kept by masks[k].
template <int Step, size_t Pixels, size_t... K>
inline __m128i ShiftPixels(__m128i v, const uint8_t (&masks)[Pixels][16],
                           std::index_sequence<K...>) {
  __m128i w = _mm_setzero_si128();
  ((w = _mm_or_si128(w, _mm_and_si128(ShiftBytes<static_cast<int>(K) * Step>(v),
                                      _mm_load_si128(reinterpret_cast<const __m128i*>(masks[K]))))),
   ...);
  return w;
}
#endif

// A move between layouts of one unit size that keeps or narrows the depth (narrowing is a right
// shift of each unit by `down`) over one run of `width` pixels: each pixel is one integer load,
// the first and third units exchanged by shifts, alpha set, one integer store. A store may write
// a unit past its pixel, which the next pixel then overwrites, so the last pixel of the run (or
// each pixel where a read would pass the run) takes the unit-wise code. On SSE2 whole vectors go
// first, 16 / (units x U) pixels of the wider layout at a time, the units two places away brought
// in by byte shifts; a vector store past its pixels is overwritten the same way.
template <size_t U, uint32_t FromUnits, uint32_t ToUnits, bool Swap>
void MovePixels(const uint8_t* row, uint8_t* o, uint64_t width, uint32_t down) {
  using W = PixelWord<U>;
  constexpr uint32_t kBits = 8 * U;
  constexpr W kUnit = (W{1} << kBits) - 1;
  constexpr W kMiddle = kUnit << kBits, kFirst = kUnit, kThird = kUnit << (2 * kBits);
  constexpr W kAlpha = ToUnits == 4 ? kUnit << (3 * kBits) : 0;
  // Each unit's own bits after the shift; the bits a unit takes from the one above are cleared.
  const W kept = W{kUnit >> down} * (W{1} | (W{1} << kBits) | (W{1} << (2 * kBits)));
  constexpr uint64_t inPixel = FromUnits * U, outPixel = ToUnits * U;
  // Pixels x < wide are read and written whole without passing the run.
  const uint64_t wide = FromUnits == 3 || ToUnits == 3 ? width - 1 : width;
  uint64_t x = 0;
#if defined(__SSE2__)
  {
    // A vector holds whole pixels in the wider of the two layouts; a three-unit side is spread to
    // it or gathered from it by byte shifts, pixel k by k units.
    constexpr uint32_t kUnits = FromUnits > ToUnits ? FromUnits : ToUnits;
    constexpr uint64_t kPixels = 16 / (kUnits * U);
    // Byte masks of the first, middle, third and alpha units of the whole pixels of a vector, and
    // of pixel k's colour units in the wider layout and in the three-unit one.
    alignas(16) uint8_t masks[4][16] = {}, wider[kPixels][16] = {}, narrow[kPixels][16] = {};
    for (uint64_t b = 0; b < kPixels * kUnits * U; ++b) masks[b / U % kUnits][b] = 0xFF;
    for (uint64_t k = 0; k < kPixels; ++k) {
      for (uint64_t b = 0; b < 3 * U; ++b) {
        wider[k][k * kUnits * U + b] = 0xFF;
        narrow[k][3 * k * U + b] = 0xFF;
      }
    }
    const auto mask = [](const uint8_t* m) {
      return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
    };
    const __m128i first = mask(masks[0]), middle = mask(masks[1]), third = mask(masks[2]);
    const __m128i alpha = mask(masks[3]);
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(down));
    const __m128i units = U == 1 ? _mm_set1_epi8(static_cast<char>(0xFFu >> down))
                                 : _mm_set1_epi16(static_cast<short>(0xFFFFu >> down));
    constexpr auto kEach = std::make_index_sequence<kPixels>{};
    for (; x * inPixel + 16 <= width * inPixel && x * outPixel + 16 <= width * outPixel;
         x += kPixels) {
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x * inPixel));
      __m128i v = _mm_and_si128(_mm_srl_epi16(in, count), units);
      if constexpr (FromUnits < kUnits) v = ShiftPixels<static_cast<int>(U)>(v, wider, kEach);
      __m128i w;
      if constexpr (Swap) {
        w = _mm_or_si128(_mm_and_si128(v, middle),
                         _mm_or_si128(_mm_and_si128(_mm_srli_si128(v, 2 * U), first),
                                      _mm_and_si128(_mm_slli_si128(v, 2 * U), third)));
      } else {
        w = _mm_and_si128(v, _mm_or_si128(middle, _mm_or_si128(first, third)));
      }
      if constexpr (ToUnits == 4) w = _mm_or_si128(w, alpha);
      if constexpr (ToUnits < kUnits) w = ShiftPixels<-static_cast<int>(U)>(w, narrow, kEach);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x * outPixel), w);
    }
  }
#endif
  for (; x < wide; ++x) {
    W v;
    std::memcpy(&v, row + x * inPixel, sizeof(W));
    v = (v >> down) & kept;
    if (Swap) v = (v & kMiddle) | ((v >> (2 * kBits)) & kFirst) | ((v & kFirst) << (2 * kBits));
    v = (v & (kFirst | kMiddle | kThird)) | kAlpha;
    std::memcpy(o + x * outPixel, &v, sizeof(W));
  }
  using D = std::conditional_t<U == 1, uint8_t, uint16_t>;
  constexpr uint32_t kA = Swap ? 2 : 0, kC = Swap ? 0 : 2;
  for (; x < width; ++x) {
    const uint64_t i = x * FromUnits, at = x * ToUnits;
    const uint32_t a = LoadUnit<D>(row, i + kA) >> down, b = LoadUnit<D>(row, i + 1) >> down,
                   c = LoadUnit<D>(row, i + kC) >> down;
    StoreUnit<D>(o, at, a);
    StoreUnit<D>(o, at + 1, b);
    StoreUnit<D>(o, at + 2, c);
    if (ToUnits == 4) StoreUnit<D>(o, at + 3, kUnitAllOnes<D>);
  }
}

template <size_t U>
void MoveRows(const PXKT_Image& source, uint8_t* out, uint64_t stride, const RepackPlan& plan) {
  const uint32_t down = plan.fromDepth - plan.toDepth;
  const uint64_t width = source.width;
  const uint8_t* const data = source.data;
  const uint32_t height = source.height;
  WithLayouts(plan, [&](auto from, auto to, auto swap) {
    constexpr uint64_t kOutPixel = decltype(to)::value * U;
    for (uint64_t y = 0; y < height; ++y) {
      MovePixels<U, decltype(from)::value, decltype(to)::value, decltype(swap)::value>(
          data + stride * y, out + y * width * kOutPixel, width, down);
    }
  });
}

template <typename S, typename D>
bool ShiftMoves(const PXKT_Image& source, uint8_t* out, uint64_t stride, const RepackPlan& plan) {
  // Depths above the storage word are read as their own values, not shifted.
  if (sizeof(S) != sizeof(D) || plan.toDepth < 1 || plan.fromDepth < plan.toDepth ||
      plan.fromDepth > 8 * sizeof(S)) {
    return false;
  }
  MoveRows<sizeof(S)>(source, out, stride, plan);
  return true;
}

// A widening through the rescale lanes: an unchanged three-unit layout is rescaled in place of
// the copy (the whole frame as one run when rows are not padded); any other pair of layouts has
// each stretch of a row staged in a buffer that stays in cache: moved into a three-unit layout
// and then rescaled, or rescaled and then moved into a four-unit one (whose alpha is all ones).
template <typename S, typename D>
bool ScaleUpRows(const PXKT_Image& source, uint8_t* out, uint64_t stride, const RepackPlan& plan) {
  const int from = static_cast<int>(plan.fromDepth), to = static_cast<int>(plan.toDepth);
  if constexpr (sizeof(S) > sizeof(D)) {
    return false;
  } else {
    if (!CanScaleUpRun(sizeof(S), from, to)) return false;
    // From bytes a table and one pass beat the lanes and a second pass wherever units move.
    if (sizeof(S) == 1 && !SameLayout(plan.from, plan.to)) return false;
    const uint64_t width = source.width, height = source.height;
    const uint8_t* const data = source.data;
    if (plan.to.units == 3 && SameLayout(plan.from, plan.to)) {
      const uint64_t rowValues = 3 * width;
      const bool dense = stride == rowValues * sizeof(S);
      const uint64_t runs = dense ? 1 : height, runValues = dense ? rowValues * height : rowValues;
      for (uint64_t y = 0; y < runs; ++y) {
        ScaleUpRun<S, D>(data + y * stride, out + y * runValues * sizeof(D), runValues, from, to);
      }
      return true;
    }
    WithLayouts(plan, [&](auto f, auto t, auto swap) {
      constexpr uint32_t kFrom = decltype(f)::value, kTo = decltype(t)::value;
      constexpr bool kSwap = decltype(swap)::value;
      constexpr uint64_t kStretch = 512;
      alignas(16) uint8_t staged[kStretch * 4 * sizeof(D)];
      for (uint64_t y = 0; y < height; ++y) {
        const uint8_t* row = data + y * stride;
        uint8_t* o = out + y * width * kTo * sizeof(D);
        for (uint64_t x = 0; x < width; x += kStretch) {
          const uint64_t n = std::min(kStretch, width - x);
          const uint8_t* in = row + x * kFrom * sizeof(S);
          uint8_t* at = o + x * kTo * sizeof(D);
          if constexpr (kTo == 3) {
            // Units moved first, so a dropped alpha is never rescaled.
            MovePixels<sizeof(S), kFrom, kTo, kSwap>(in, staged, n, 0);
            ScaleUpRun<S, D>(staged, at, n * kTo, from, to);
          } else {
            ScaleUpRun<S, D>(in, staged, n * kFrom, from, to);
            MovePixels<sizeof(D), kFrom, kTo, kSwap>(staged, at, n, 0);
          }
        }
      }
    });
    return true;
  }
}
#else
template <typename S, typename D>
bool ShiftMoves(const PXKT_Image&, uint8_t*, uint64_t, const RepackPlan&) {
  return false;
}

template <typename S, typename D>
bool ScaleUpRows(const PXKT_Image&, uint8_t*, uint64_t, const RepackPlan&) {
  return false;
}
#endif

// Source rows are `stride` bytes apart (a source may pad its rows); the destination is dense.
template <typename S, typename D>
void RepackRows(const PXKT_Image& source, uint8_t* out, uint64_t stride, const RepackPlan& plan) {
  const Rescale<S> rescale(static_cast<int>(plan.fromDepth), static_cast<int>(plan.toDepth));
  if (WidenRows<S, D>(source, out, stride, plan, rescale)) return;
  if (FastPathsEnabled()) {
    if (CopyRows<S, D>(source, out, stride, plan)) return;
    if (ShiftMoves<S, D>(source, out, stride, plan)) return;
    if (ScaleUpRows<S, D>(source, out, stride, plan)) return;
    if constexpr (sizeof(S) == 1) {
      if (const uint32_t* table = rescale.table) {
        RepackRowsFast<D, true>(source, out, stride, plan,
                                [table](const uint8_t* row, uint64_t i) { return table[row[i]]; });
        return;
      }
    } else {
      const DepthRescale words(static_cast<int>(plan.fromDepth), static_cast<int>(plan.toDepth));
      RepackRowsFast<D, false>(source, out, stride, plan, [words](const uint8_t* row, uint64_t i) {
        return words(LoadUnit<uint16_t>(row, i));
      });
      return;
    }
  }
  size_t o = 0;
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* row = source.data + stride * y;
    for (uint32_t x = 0; x < source.width; ++x, o += plan.to.units) {
      const size_t i = static_cast<size_t>(x) * plan.from.units;
      const uint32_t r = rescale(row, i + plan.from.r);
      const uint32_t g = rescale(row, i + plan.from.g);
      const uint32_t b = rescale(row, i + plan.from.b);
      StoreUnit<D>(out, o + plan.to.r, r);
      StoreUnit<D>(out, o + plan.to.g, g);
      StoreUnit<D>(out, o + plan.to.b, b);
      if (plan.to.units == 4) StoreUnit<D>(out, o + 3, kUnitAllOnes<D>);
    }
  }
}

int32_t Repack(const PXKT_Image& source, PXKT_Image& destination, const RepackPlan& plan) {
  if (source.width == 0 || source.height == 0) return PxktResult::kOk;
  const uint64_t rowBytes =
      uint64_t{source.width} * plan.from.units * StorageBytes(source.bitsPerComponent);
  const Extent outBytes =
      FrameExtent(source, plan.to.units, StorageBytes(destination.bitsPerComponent));
  // size / height is the row stride, so the source holds its rows exactly when it covers them.
  if (!Covers(source, ExtentOf(rowBytes, source.height)) || !Covers(destination, outBytes)) {
    return PxktResult::kErrMismatch;
  }
  const uint64_t stride = source.size / source.height;
  const uint64_t outRowBytes =
      uint64_t{source.width} * plan.to.units * StorageBytes(destination.bitsPerComponent);
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // Each band is a frame of its own lines, written to its own destination lines.
    RunInLineBands(source.height, false, [&](uint64_t line, uint64_t lines) {
      PXKT_Image band = source;
      band.data = source.data + line * stride;
      band.height = static_cast<uint32_t>(lines);
      band.size = lines * stride;
      RepackRows<S, D>(band, destination.data + line * outRowBytes, stride, plan);
    });
  });
  return PxktResult::kOk;
}

#if defined(__SSE2__)
// DecodeGroup10 on four groups, each component shifted up by `count` into R, G words in `lo` and
// the B word in `hi`; a shift of up to 6 keeps each within its word.
inline void Group10RgbLanes(__m128i v, __m128i count, __m128i& lo, __m128i& hi) {
  __m128i c[3];
  GroupComponentLanes<false>(v, count, c);
  lo = _mm_or_si128(c[2], _mm_slli_epi32(c[1], 16));
  hi = c[0];
}
#endif

// Groups from the first on to words of 10 to 16 bits, or to bytes of up to 8 bits, through the
// lanes; returns where it stopped.
template <typename D>
uint64_t DecodeGroupLanes(const uint8_t* in, uint64_t groups, uint8_t* out, uint32_t depth) {
#if defined(__SSE2__)
  if (sizeof(D) == 2 && depth >= 10 && depth <= 16 && FastPathsEnabled()) {
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(depth - 10));
    return ExpandGroupLanes(in, out, groups, [count](__m128i v, __m128i& lo, __m128i& hi) {
      Group10RgbLanes(v, count, lo, hi);
    });
  }
  if (sizeof(D) == 1 && depth >= 1 && depth <= 8 && FastPathsEnabled()) {
    // The shift by at least the two low bits leaves the stored byte shifted by the rest.
    const GroupByteShift shift(8 - depth);
    return NarrowGroupLanes(in, out, groups,
                            [&shift](__m128i v) { return PickGroupBytes<2, 1, 0>(v, shift); });
  }
#else
  (void)in;
  (void)groups;
  (void)out;
  (void)depth;
#endif
  return 0;
}

// Groups as R, G, B from the group's B, G, R, shifted up (Wide) or down to the depth; the
// direction is a constant so that the loop holds no per-unit branch.
template <typename D, bool Wide>
void DecodeGroupsAs(const uint8_t* in, uint64_t groups, uint8_t* out, uint32_t shift) {
  const auto scale = [shift](uint32_t c) { return Wide ? (c << shift) & 0xFFFFu : c >> shift; };
  for (uint64_t k = 0; k < groups; ++k) {
    const Group10 v = DecodeGroup10(in + 4 * k);
    StoreUnit<D>(out, 3 * k, scale(v.c2));
    StoreUnit<D>(out, 3 * k + 1, scale(v.c1));
    StoreUnit<D>(out, 3 * k + 2, scale(v.c0));
  }
}

// The 10-bit device group is one pixel; a run of groups goes through the lanes, then the rest
// one group at a time.
template <typename D>
void DecodeGroupRun(const uint8_t* in, uint64_t groups, uint8_t* out, uint32_t depth) {
  const bool wide = depth >= 10;
  const uint32_t shift = wide ? std::min(depth - 10, 16u) : 10 - depth;
  const uint64_t k = DecodeGroupLanes<D>(in, groups, out, depth);
  if (wide) {
    DecodeGroupsAs<D, true>(in + 4 * k, groups - k, out + 3 * sizeof(D) * k, shift);
  } else {
    DecodeGroupsAs<D, false>(in + 4 * k, groups - k, out + 3 * sizeof(D) * k, shift);
  }
}

int32_t ConvertQVARX10ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t groups = source.size / 4;
  const Extent outBytes = ExtentOf(groups, 3, StorageBytes(destination.bitsPerComponent));
  if (source.size % 4 != 0 || !Covers(source, source.size) || !Covers(destination, outBytes)) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(10, destination.bitsPerComponent, [&](auto, auto d) {
    using D = typename decltype(d)::type;
    // Shared out by lines: a padded source holds more groups than pixels.
    RunInShareBands(groups, source.height, [&](uint64_t first, uint64_t count) {
      DecodeGroupRun<D>(source.data + 4 * first, count, destination.data + 3 * sizeof(D) * first,
                        destination.bitsPerComponent);
    });
  });
  return PxktResult::kOk;
}

}  // namespace

int32_t ConvertRGBToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  // An MSB-aligned 6-bit source is the one MSB depth read at its own depth.
  const bool msb6 = source.alignment == Alignment::MSB && source.bitsPerComponent == 6;
  const RepackPlan plan{source.order == PixelOrder::RGBA ? kRgbaLayout : kRgbLayout,
                        destination.order == PixelOrder::RGBA ? kRgbaLayout : kRgbLayout,
                        msb6 ? 6u : EffectiveDepth(source), destination.bitsPerComponent};
  return Repack(source, destination, plan);
}

int32_t ConvertBGRToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  if (destination.alignment != Alignment::LSB) return PxktResult::kErrMismatch;
  const RepackPlan plan{source.order == PixelOrder::BGRA ? kBgraLayout : kBgrLayout, kRgbLayout,
                        EffectiveDepth(source), destination.bitsPerComponent};
  return Repack(source, destination, plan);
}

int32_t ConvertRGBToBGR(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.alignment != Alignment::LSB) return PxktResult::kErrMismatch;
  const RepackPlan plan{kRgbLayout,
                        destination.order == PixelOrder::BGRA ? kBgraLayout : kBgrLayout,
                        source.bitsPerComponent, EffectiveDepth(destination)};
  return Repack(source, destination, plan);
}

int32_t ConvertQVARXToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t n = source.bitsPerComponent;
  if (n == 10) return ConvertQVARX10ToRGB(source, destination);
  if (n == 9) return PxktResult::kErrMismatch;
  // Up to 8 bits the device order is "BGRA" with an unused fourth byte; above 10 bits "BGR".
  PXKT_Image view = source;
  view.order = n <= 8 ? PixelOrder::BGRA : PixelOrder::BGR;
  view.alignment = Alignment::MSB;
  return ConvertBGRToRGB(view, destination);
}

}  // namespace pxkt

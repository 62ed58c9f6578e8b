#include "convert/ycbcr444/ycbcr444_repack.h"

#include <cstring>
#include <type_traits>

#include "convert/common/colour_rows.h"
#include "convert/common/storage.h"
#include "convert/ycbcr444/frame_walk.h"
#include "convert/ycbcr444/unit_runs.h"
#include "engine/row_bands.h"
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

// Calls walk(UnitTag<S>, UnitTag<D>, change) with the frame's storage and depth change while the
// fast paths are on, and returns whether it did; otherwise the per-unit walks below run, and stay
// the reference.
template <typename Walk>
bool WithRuns(const PXKT_Image& source, const PXKT_Image& destination, Walk walk) {
  const int from = source.bitsPerComponent, to = destination.bitsPerComponent;
  bool done = false;
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    done = WithChange<typename decltype(s)::type>(from, to,
                                                  [&](const auto& change) { walk(s, d, change); });
  });
  return done;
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

// a[i] = (a[i] + b[i]) / 2 for i < count; the values are below 2^31.
void MeanInto(uint32_t* a, const uint32_t* b, uint32_t count) {
  uint32_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(a + i);
    const __m128i sum = _mm_add_epi32(_mm_loadu_si128(at),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    _mm_storeu_si128(at, _mm_srli_epi32(sum, 1));
  }
#endif
  for (; i < count; ++i) a[i] = (a[i] + b[i]) / 2;
}

#if defined(__SSE2__)
// Calls f(lanes) with a form of the change that has Lanes() and returns true, false for a factor
// too large for its lanes. A byte table goes through the half-up lanes where they give its values,
// else through its factor's lanes, which always do.
template <typename F>
bool WithPairLanes(const FactorChange& change, F&& f) {
  if (!change.FitsLanes()) return false;
  f(change);
  return true;
}
template <typename F>
bool WithPairLanes(const TableChange& change, F&& f) {
  if (!change.halfUp) return WithPairLanes(change.lanes, f);
  f(HalfUpLanes{change.lanes.factor});
  return true;
}
template <typename Change, typename F>
bool WithPairLanes(const Change& change, F&& f) {
  f(change);
  return true;
}

// Eight units of storage S from `p` as words.
template <typename S>
PXKT_ALWAYS_INLINE __m128i LoadEightUnits(const uint8_t* p) {
  if constexpr (sizeof(S) == 1) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
  } else {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
}

// The unchanged values of four pixel pairs, one pair a 32-bit lane: the first pixel's Y, Cb, Cr
// and the second's.
struct FourPairs {
  __m128i y0, y1, cb0, cb1, cr0, cr1;
};

// Four pairs of packed pixels (24 units) from `at`: three registers of the pairs' 32-bit halves
// (Y0 Cb0, Cr0 Y1, Cb1 Cr1), sorted with shuffles.
template <typename S>
PXKT_ALWAYS_INLINE FourPairs LoadPackedPairs(const uint8_t* at) {
  const __m128i low = _mm_set1_epi32(0xFFFF);
  const __m128 r0 = _mm_castsi128_ps(LoadEightUnits<S>(at));
  const __m128 r1 = _mm_castsi128_ps(LoadEightUnits<S>(at + 8 * sizeof(S)));
  const __m128 r2 = _mm_castsi128_ps(LoadEightUnits<S>(at + 16 * sizeof(S)));
  const __m128i a = _mm_castps_si128(
      _mm_shuffle_ps(r0, _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0)));
  const __m128i b = _mm_castps_si128(_mm_shuffle_ps(_mm_shuffle_ps(r0, r1, _MM_SHUFFLE(0, 0, 1, 1)),
                                                    _mm_shuffle_ps(r1, r2, _MM_SHUFFLE(2, 2, 3, 3)),
                                                    _MM_SHUFFLE(2, 0, 2, 0)));
  const __m128i c = _mm_castps_si128(
      _mm_shuffle_ps(_mm_shuffle_ps(r0, r1, _MM_SHUFFLE(1, 1, 2, 2)), r2, _MM_SHUFFLE(3, 0, 2, 0)));
  return {_mm_and_si128(a, low), _mm_srli_epi32(b, 16), _mm_srli_epi32(a, 16),
          _mm_and_si128(c, low), _mm_and_si128(b, low), _mm_srli_epi32(c, 16)};
}

// Four pairs of three planes: each plane's eight units hold a value's pair in each lane.
template <typename S>
PXKT_ALWAYS_INLINE FourPairs LoadPlanarPairs(const uint8_t* y, const uint8_t* cb,
                                             const uint8_t* cr) {
  const __m128i low = _mm_set1_epi32(0xFFFF);
  const __m128i ys = LoadEightUnits<S>(y), cbs = LoadEightUnits<S>(cb);
  const __m128i crs = LoadEightUnits<S>(cr);
  return {_mm_and_si128(ys, low),  _mm_srli_epi32(ys, 16),  _mm_and_si128(cbs, low),
          _mm_srli_epi32(cbs, 16), _mm_and_si128(crs, low), _mm_srli_epi32(crs, 16)};
}

// Two values a lane (first in the low half) as units of storage D, each cut to its unit: eight
// units at `out`.
template <typename D>
PXKT_ALWAYS_INLINE void StoreLanePairs(uint8_t* out, __m128i first, __m128i second) {
  if constexpr (sizeof(D) == 1) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i words =
        _mm_or_si128(_mm_and_si128(first, low), _mm_slli_epi32(_mm_and_si128(second, low), 16));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  } else {
    const __m128i words =
        _mm_or_si128(_mm_and_si128(first, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(second, 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
  }
}

// The four lanes of `a` at `first` and those of `b` at `second` as units of storage D, each cut
// to its unit. The low 16 bits sign-extended survive the signed pack.
template <typename D>
PXKT_ALWAYS_INLINE void StoreLaneQuads(uint8_t* first, uint8_t* second, __m128i a, __m128i b) {
  if constexpr (sizeof(D) == 1) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i words = _mm_packs_epi32(_mm_and_si128(a, low), _mm_and_si128(b, low));
    const __m128i bytes = _mm_packus_epi16(words, words);
    const uint32_t lo = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
    const uint32_t hi = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4)));
    std::memcpy(first, &lo, 4);
    std::memcpy(second, &hi, 4);
  } else {
    const __m128i words = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                                          _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first), words);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(second), _mm_unpackhi_epi64(words, words));
  }
}

// Four pairs of storage D as StorePair writes them: the means of the changed 32-bit values first,
// then each result cut to its unit.
template <typename D, typename Lanes>
PXKT_ALWAYS_INLINE void StoreCbY0CrY1(uint8_t* out, const FourPairs& v, const Lanes& change) {
  const __m128i cb = _mm_srli_epi32(_mm_add_epi32(change.Lanes(v.cb0), change.Lanes(v.cb1)), 1);
  const __m128i cr = _mm_srli_epi32(_mm_add_epi32(change.Lanes(v.cr0), change.Lanes(v.cr1)), 1);
  if constexpr (sizeof(D) == 1) {
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i first = _mm_or_si128(_mm_and_si128(cb, low),
                                       _mm_slli_epi32(_mm_and_si128(change.Lanes(v.y0), low), 8));
    const __m128i second = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(cr, low), 16),
                                        _mm_slli_epi32(change.Lanes(v.y1), 24));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(first, second));
  } else {
    const __m128i low = _mm_set1_epi32(0xFFFF);
    const __m128i first =
        _mm_or_si128(_mm_and_si128(cb, low), _mm_slli_epi32(change.Lanes(v.y0), 16));
    const __m128i second =
        _mm_or_si128(_mm_and_si128(cr, low), _mm_slli_epi32(change.Lanes(v.y1), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi32(first, second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi32(first, second));
  }
}

// PairRuns's pairs four at a time through the lanes; returns how many it took.
template <typename S, typename D, uint32_t Step, typename Lanes>
uint64_t FourPairBlocks(const uint8_t* in, uint64_t y, uint64_t cb, uint64_t cr, uint8_t* out,
                        uint64_t pairs, const Lanes& change) {
  static_assert(Step == 6 || Step == 2, "packed or planar pairs");
  uint64_t p = 0;
  for (; p + 4 <= pairs; p += 4) {
    const FourPairs v =
        Step == 6 ? LoadPackedPairs<S>(in + (y + 6 * p) * sizeof(S))
                  : LoadPlanarPairs<S>(in + (y + 2 * p) * sizeof(S), in + (cb + 2 * p) * sizeof(S),
                                       in + (cr + 2 * p) * sizeof(S));
    StoreCbY0CrY1<D>(out + 4 * sizeof(D) * p, v, change);
  }
  return p;
}

// Packed pixels [first, first + count) to three planes of storage D eight at a time, each value
// changed; returns how many it took.
template <typename S, typename D, typename Lanes>
uint64_t EightPixelPlanes(const uint8_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr, uint64_t first,
                          uint64_t count, const Lanes& change) {
  uint64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t k = first + i;
    const FourPairs v = LoadPackedPairs<S>(in + 3 * k * sizeof(S));
    StoreLanePairs<D>(y + k * sizeof(D), change.Lanes(v.y0), change.Lanes(v.y1));
    StoreLanePairs<D>(cb + k * sizeof(D), change.Lanes(v.cb0), change.Lanes(v.cb1));
    StoreLanePairs<D>(cr + k * sizeof(D), change.Lanes(v.cr0), change.Lanes(v.cr1));
  }
  return i;
}

// Four pairs as 24 packed units of storage D from their changed values, each cut to its unit: the
// pairs' 32-bit halves (Y0 Cb0, Cr0 Y1, Cb1 Cr1) put in order with shuffles.
template <typename D, typename Lanes>
PXKT_ALWAYS_INLINE void StorePackedPairs(uint8_t* out, const FourPairs& v, const Lanes& change) {
  const __m128i low = _mm_set1_epi32(sizeof(D) == 1 ? 0xFF : 0xFFFF);
  const auto half = [&](__m128i first, __m128i second) {
    return _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(change.Lanes(first), low),
                     _mm_slli_epi32(_mm_and_si128(change.Lanes(second), low), 16)));
  };
  const __m128 a = half(v.y0, v.cb0), b = half(v.cr0, v.y1), c = half(v.cb1, v.cr1);
  const auto pick = [](__m128 first, __m128 second) {
    return _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
  };
  const __m128i r0 = pick(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 0, 0)),
                          _mm_shuffle_ps(c, a, _MM_SHUFFLE(1, 1, 0, 0)));
  const __m128i r1 = pick(_mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 1, 1)),
                          _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 2, 2, 2)));
  const __m128i r2 = pick(_mm_shuffle_ps(c, a, _MM_SHUFFLE(3, 3, 2, 2)),
                          _mm_shuffle_ps(b, c, _MM_SHUFFLE(3, 3, 3, 3)));
  __m128i* o = reinterpret_cast<__m128i*>(out);
  if constexpr (sizeof(D) == 1) {
    _mm_storeu_si128(o, _mm_packus_epi16(r0, r1));
    _mm_storel_epi64(o + 1, _mm_packus_epi16(r2, r2));
  } else {
    _mm_storeu_si128(o, r0);
    _mm_storeu_si128(o + 1, r1);
    _mm_storeu_si128(o + 2, r2);
  }
}

// Pixels [first, first + count) of three planes to packed pixels of storage D eight at a time,
// each value changed; returns how many it took.
template <typename S, typename D, typename Lanes>
uint64_t EightPixelsPacked(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                           uint64_t first, uint64_t count, const Lanes& change) {
  uint64_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint64_t k = (first + i) * sizeof(S);
    StorePackedPairs<D>(out + 3 * (first + i) * sizeof(D),
                        LoadPlanarPairs<S>(y + k, cb + k, cr + k), change);
  }
  return i;
}

// `pairs` packed pixel pairs from `in` to planes of storage D four at a time, each value changed:
// both lumas at `y`, and unless `cb` is null the chroma of each pair's even (or with OddChroma its
// odd) pixel at `cb` and `cr`; returns how many pairs it took.
template <typename S, typename D, bool OddChroma, typename Lanes>
uint64_t FourPairPlanes(const uint8_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr, uint64_t pairs,
                        const Lanes& change) {
  uint64_t p = 0;
  for (; p + 4 <= pairs; p += 4) {
    const FourPairs v = LoadPackedPairs<S>(in + 6 * p * sizeof(S));
    StoreLanePairs<D>(y + 2 * p * sizeof(D), change.Lanes(v.y0), change.Lanes(v.y1));
    if (cb == nullptr) continue;
    StoreLaneQuads<D>(cb + p * sizeof(D), cr + p * sizeof(D),
                      change.Lanes(OddChroma ? v.cb1 : v.cb0),
                      change.Lanes(OddChroma ? v.cr1 : v.cr0));
  }
  return p;
}
#endif

// StorePair for every pixel pair: pair p's first pixel has its Y, Cb and Cr at units
// y + Step * p, cb + Step * p and cr + Step * p of the source, its second pixel Next units
// further.
template <typename S, typename D, uint32_t Step, uint32_t Next, typename Change>
void PairRuns(const uint8_t* in, uint64_t y, uint64_t cb, uint64_t cr, uint8_t* out, uint64_t pairs,
              const Change& change) {
#if defined(__SSE2__)
  WithPairLanes(change, [&](const auto& lanes) {
    const uint64_t done = FourPairBlocks<S, D, Step>(in, y, cb, cr, out, pairs, lanes);
    y += Step * done, cb += Step * done, cr += Step * done;
    out += 4 * sizeof(D) * done;
    pairs -= done;
  });
#endif
  if (const FactorChange* lanes = LanesOf(change)) {
    // A widening takes a few instructions a value: whole arrays go through the lanes.
    uint32_t y0[kUnitRun], y1[kUnitRun], cb0[kUnitRun], cb1[kUnitRun], cr0[kUnitRun], cr1[kUnitRun];
    ForEachRun(pairs, [&](uint64_t p, uint32_t n) {
      const uint64_t at = Step * p;
      GatherUnits<S, Step>(in, y + at, n, y0);
      GatherUnits<S, Step>(in, y + at + Next, n, y1);
      GatherUnits<S, Step>(in, cb + at, n, cb0);
      GatherUnits<S, Step>(in, cb + at + Next, n, cb1);
      GatherUnits<S, Step>(in, cr + at, n, cr0);
      GatherUnits<S, Step>(in, cr + at + Next, n, cr1);
      for (uint32_t* v : {y0, y1, cb0, cb1, cr0, cr1}) lanes->Run(v, n);
      MeanInto(cb0, cb1, n);
      MeanInto(cr0, cr1, n);
      ScatterUnits<D, 4>(out, 4 * p, n, cb0);
      ScatterUnits<D, 4>(out, 4 * p + 1, n, y0);
      ScatterUnits<D, 4>(out, 4 * p + 2, n, cr0);
      ScatterUnits<D, 4>(out, 4 * p + 3, n, y1);
    });
    return;
  }
  const uint8_t* const ys = in + y * sizeof(S);
  const uint8_t* const cbs = in + cb * sizeof(S);
  const uint8_t* const crs = in + cr * sizeof(S);
  for (uint64_t p = 0; p < pairs; ++p) {
    const uint64_t at = Step * p;
    StorePair<D>(out, 4 * p, change(LoadUnit<S>(ys, at)), change(LoadUnit<S>(ys, at + Next)),
                 change(LoadUnit<S>(cbs, at)), change(LoadUnit<S>(cbs, at + Next)),
                 change(LoadUnit<S>(crs, at)), change(LoadUnit<S>(crs, at + Next)));
  }
}

}  // namespace

int32_t Packed444ToPlanar444(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = PixelCount(source);
  if (!BothCover(source, ExtentOf(pixels, 3), destination, ExtentOf(pixels, 3)))
    return PxktResult::kErrMismatch;
  const bool ran = WithRuns(source, destination, [&](auto s, auto d, const auto& change) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    RunInPixelBands(source.width, source.height, [&](uint64_t first, uint64_t count) {
#if defined(__SSE2__)
      WithPairLanes(change, [&](const auto& lanes) {
        uint8_t* const y = destination.data;
        const uint64_t done =
            EightPixelPlanes<S, D>(source.data, y, y + pixels * sizeof(D),
                                   y + 2 * pixels * sizeof(D), first, count, lanes);
        first += done;
        count -= done;
      });
#endif
      if constexpr (!std::is_same<std::decay_t<decltype(change)>, FactorChange>::value) {
        // One pass, each pixel's three units read together.
        const uint8_t* const in = source.data;
        uint8_t* const y = destination.data;
        uint8_t* const cb = y + pixels * sizeof(D);
        uint8_t* const cr = cb + pixels * sizeof(D);
        // The change and the bounds as values: a byte store may alias what is read by reference.
        const auto unit = change;
        const uint64_t end = first + count;
        for (uint64_t i = first; i < end; ++i) {
          StoreUnit<D>(y, i, unit(LoadUnit<S>(in, 3 * i)));
          StoreUnit<D>(cb, i, unit(LoadUnit<S>(in, 3 * i + 1)));
          StoreUnit<D>(cr, i, unit(LoadUnit<S>(in, 3 * i + 2)));
        }
      } else {
        ForEachRun(count, [&](uint64_t i, uint32_t n) {
          i += first;
          for (uint32_t c = 0; c < 3; ++c) {
            MoveUnits<S, D, 3, 1>(source.data, 3 * i + c, destination.data, c * pixels + i, n,
                                  change);
          }
        });
      }
    });
  });
  if (ran) return PxktResult::kOk;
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
  const bool ran = WithRuns(source, destination, [&](auto s, auto d, const auto& change) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    RunInPixelBands(source.width, source.height, [&](uint64_t first, uint64_t count) {
#if defined(__SSE2__)
      WithPairLanes(change, [&](const auto& lanes) {
        const uint8_t* const y = source.data;
        const uint64_t done =
            EightPixelsPacked<S, D>(y, y + pixels * sizeof(S), y + 2 * pixels * sizeof(S),
                                    destination.data, first, count, lanes);
        first += done;
        count -= done;
      });
#endif
      if constexpr (!std::is_same<std::decay_t<decltype(change)>, FactorChange>::value) {
        // One pass, each pixel's three units stored together.
        const uint8_t* const y = source.data;
        const uint8_t* const cb = y + pixels * sizeof(S);
        const uint8_t* const cr = cb + pixels * sizeof(S);
        uint8_t* const out = destination.data;
        // The change and the bounds as values: a byte store may alias what is read by reference.
        const auto unit = change;
        const uint64_t end = first + count;
        for (uint64_t i = first; i < end; ++i) {
          StoreUnit<D>(out, 3 * i, unit(LoadUnit<S>(y, i)));
          StoreUnit<D>(out, 3 * i + 1, unit(LoadUnit<S>(cb, i)));
          StoreUnit<D>(out, 3 * i + 2, unit(LoadUnit<S>(cr, i)));
        }
      } else {
        ForEachRun(count, [&](uint64_t i, uint32_t n) {
          i += first;
          for (uint32_t c = 0; c < 3; ++c) {
            MoveUnits<S, D, 1, 3>(source.data, c * pixels + i, destination.data, 3 * i + c, n,
                                  change);
          }
        });
      }
    });
  });
  if (ran) return PxktResult::kOk;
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
  const bool ran = WithRuns(source, destination, [&](auto s, auto d, const auto& change) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // Pixel pairs: the luma of both, the chroma of the even one (an odd width puts pairs
    // across lines, so the pairs are shared out by lines).
    RunInShareBands(chroma, source.height, [&](uint64_t first, uint64_t count) {
#if defined(__SSE2__)
      WithPairLanes(change, [&](const auto& lanes) {
        uint8_t* const y = destination.data;
        uint8_t* const cb = y + pixels * sizeof(D);
        const uint64_t done = FourPairPlanes<S, D, false>(
            source.data + 6 * first * sizeof(S), y + 2 * first * sizeof(D), cb + first * sizeof(D),
            cb + (chroma + first) * sizeof(D), count, lanes);
        first += done;
        count -= done;
      });
#endif
      ForEachRun<kUnitRun / 2>(count, [&](uint64_t c, uint32_t n) {
        c += first;
        MoveUnits<S, D, 3, 1>(source.data, 6 * c, destination.data, 2 * c, 2 * n, change);
        MoveUnits<S, D, 6, 1>(source.data, 6 * c + 1, destination.data, pixels + c, n, change);
        MoveUnits<S, D, 6, 1>(source.data, 6 * c + 2, destination.data, pixels + chroma + c, n,
                              change);
      });
    });
    // An odd pixel count leaves a last pixel whose chroma has no place.
    if (2 * chroma < pixels) {
      MoveUnits<S, D, 3, 1>(source.data, 6 * chroma, destination.data, 2 * chroma,
                            static_cast<uint32_t>(pixels - 2 * chroma), change);
    }
  });
  if (ran) return PxktResult::kOk;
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
  const uint64_t stride = RowStride(source);
  const uint64_t chromaWidth = source.width / 2;
  const bool ran = WithRuns(source, destination, [&](auto s, auto d, const auto& change) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    const uint64_t width = source.width;
    // Line pairs, so each band writes the chroma lines of its own squares.
    RunInLineBands(source.height, true, [&](uint64_t line, uint64_t lines) {
      for (uint64_t y = line; y < line + lines; ++y) {
        const uint8_t* row = source.data + y * stride;
        // Each chroma sample is that of the last pixel of its square: the odd row's odd column.
        const uint64_t at = pixels + (y / 2) * chromaWidth;
        uint64_t done = 0;
#if defined(__SSE2__)
        WithPairLanes(change, [&](const auto& lanes) {
          // Even rows hold luma only.
          uint8_t* const cb = IsOdd(y) ? destination.data + at * sizeof(D) : nullptr;
          uint8_t* const cr = IsOdd(y) ? cb + chroma * sizeof(D) : nullptr;
          done = FourPairPlanes<S, D, true>(row, destination.data + y * width * sizeof(D), cb, cr,
                                            chromaWidth, lanes);
        });
#endif
        ForEachRun(width - 2 * done, [&](uint64_t x, uint32_t n) {
          x += 2 * done;
          MoveUnits<S, D, 3, 1>(row, 3 * x, destination.data, y * width + x, n, change);
        });
        if (!IsOdd(y)) continue;
        ForEachRun(chromaWidth - done, [&](uint64_t c, uint32_t n) {
          c += done;
          MoveUnits<S, D, 6, 1>(row, 6 * c + 4, destination.data, at + c, n, change);
          MoveUnits<S, D, 6, 1>(row, 6 * c + 5, destination.data, at + chroma + c, n, change);
        });
      }
    });
  });
  if (ran) return PxktResult::kOk;
  const Change change = MakeChange(source, destination);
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
  const bool ran = WithRuns(source, destination, [&](auto s, auto d, const auto& change) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // The width is even, so each line holds whole pairs: the lines go in bands on the pool.
    const uint64_t lineBytes = 3 * sizeof(S) * uint64_t{source.width};
    const BandFunction band = [&](const PXKT_Image& b, PXKT_Image& o) {
      PairRuns<S, D, 6, 3>(b.data, 0, 1, 2, o.data, PixelCount(b) / 2, change);
      return PxktResult::kOk;
    };
    if (lineBytes > UINT32_MAX || source.height == 0) {
      band(source, destination);
    } else {
      RunInRowBands(band, source, destination, static_cast<uint32_t>(lineBytes),
                    static_cast<uint32_t>(2 * sizeof(D)), false);
    }
  });
  if (ran) return PxktResult::kOk;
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
  const bool ran = WithRuns(source, destination, [&](auto s, auto d, const auto& change) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    // The width is even, so the pairs of each line follow those of the line before.
    RunInShareBands(pixels / 2, source.height, [&](uint64_t first, uint64_t count) {
      PairRuns<S, D, 2, 1>(source.data, 2 * first, pixels + 2 * first, 2 * pixels + 2 * first,
                           destination.data + 4 * sizeof(D) * first, count, change);
    });
  });
  if (ran) return PxktResult::kOk;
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

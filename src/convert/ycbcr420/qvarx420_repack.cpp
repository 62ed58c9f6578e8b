// Captured "QVARX" 4:2:0 frames repacked into planar 4:2:0, 4:4:4 words and 8-bit "BGRA".
#include <cstring>
#include <limits>

#include "convert/common/colour_arithmetic.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/storage.h"
#include "convert/common/word_triples.h"
#include "convert/ycbcr420/ycbcr420_converters.h"
#include "convert/ycbcr420/ycbcr420_layout.h"
#include "convert/ycbcr422/pair_runs.h"
#include "engine/fast_paths.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

uint32_t ShiftDepth(uint32_t value, uint32_t fromBits, uint32_t toBits) {
  return toBits >= fromBits ? value << (toBits - fromBits) : value >> (fromBits - toBits);
}

template <typename D>
void QVARXToPlanar(const PXKT_Image& source, PXKT_Image& destination, uint64_t groups,
                   uint32_t fromBits, uint32_t toBits) {
  const uint32_t bits = source.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  uint64_t cb = planes.cbOffset;
  uint64_t cr = planes.crOffset;
  for (uint64_t g = 0; g < groups; ++g) {
    const QVARX420Samples v = LoadQVARX420Group(source.data + g * groupBytes, bits);
    StoreUnit<D>(destination.data, 2 * g, ShiftDepth(v.y0, fromBits, toBits));
    StoreUnit<D>(destination.data, 2 * g + 1, ShiftDepth(v.y1, fromBits, toBits));
    const bool evenRow = ((g / groupsPerRow) & 1u) == 0;
    StoreUnit<D>(destination.data, evenRow ? cb++ : cr++, ShiftDepth(v.c, fromBits, toBits));
  }
}

// The runs of a group walk, with the fast paths on: a row's groups are decoded a block at a time
// into arrays, shifted there and written with plain loops; rows go in bands.

// How a group holds its samples: three bytes, three 10-bit values, or three MSB words; or, for
// the top eight bits alone, the first three bytes or the high bytes of the three words.
enum class Groups { Bytes, Ten, Words, HighOfBytes, HighOfWords };

template <Groups K>
inline constexpr uint64_t kGroupBytes = K == Groups::Words || K == Groups::HighOfWords ? 6 : 4;

// C, Y0, Y1 of n groups, as LoadQVARX420Group or LoadQVARX420HighBytes gives them.
template <Groups K>
void DecodeGroups(const uint8_t* in, uint64_t n, uint16_t* c, uint16_t* y) {
  uint64_t k = 0;
#if defined(__SSE2__)
  if constexpr (kGroupBytes<K> == 4 && kWordsAreLittleEndian) {
    // Four groups a vector, one group a 32-bit lane b0 | b1 << 8 | b2 << 16 | b3 << 24; the two
    // lumas of a group land as one lane Y0 | Y1 << 16, the arrays' own order.
    const auto lanes = [](const uint8_t* p, __m128i& chroma, __m128i& lumas) {
      const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i byte = _mm_set1_epi32(0xFF);
      if constexpr (K == Groups::Ten) {
        const __m128i two = _mm_set1_epi32(3);
        const __m128i top = _mm_set1_epi32(0x3FC);
        chroma = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(g, byte), 2),
                              _mm_and_si128(_mm_srli_epi32(g, 24), two));
        const __m128i y0 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(g, 6), top),
                                        _mm_and_si128(_mm_srli_epi32(g, 26), two));
        const __m128i y1 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(g, 14), top),
                                        _mm_and_si128(_mm_srli_epi32(g, 28), two));
        lumas = _mm_or_si128(y0, _mm_slli_epi32(y1, 16));
      } else {
        chroma = _mm_and_si128(g, byte);
        lumas = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(g, 8), byte),
                             _mm_and_si128(g, _mm_set1_epi32(0xFF0000)));
      }
    };
    for (; k + 8 <= n; k += 8) {
      __m128i c0, y0, c1, y1;
      lanes(in + 4 * k, c0, y0);
      lanes(in + 4 * k + 16, c1, y1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c + k), _mm_packs_epi32(c0, c1));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 2 * k), y0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 2 * k + 8), y1);
    }
  }
#endif
  if constexpr (kGroupBytes<K> == 6 && kWordsAreLittleEndian) {
    // Eight bytes a group while the next group is in the run too: C, then both lumas at once.
    for (; k + 1 < n; ++k) {
      uint64_t w;
      std::memcpy(&w, in + 6 * k, 8);
      if constexpr (K == Groups::Words) {
        c[k] = static_cast<uint16_t>(w);
        const uint32_t lumas = static_cast<uint32_t>(w >> 16);
        std::memcpy(y + 2 * k, &lumas, 4);
      } else {
        c[k] = static_cast<uint16_t>((w >> 8) & 0xFF);
        y[2 * k] = static_cast<uint16_t>((w >> 24) & 0xFF);
        y[2 * k + 1] = static_cast<uint16_t>((w >> 40) & 0xFF);
      }
    }
  }
  for (in += kGroupBytes<K> * k; k < n; ++k, in += kGroupBytes<K>) {
    if constexpr (K == Groups::Bytes || K == Groups::HighOfBytes) {
      c[k] = in[0];
      y[2 * k] = in[1];
      y[2 * k + 1] = in[2];
    } else if constexpr (K == Groups::Ten) {
      const Group10 g = DecodeGroup10(in);
      c[k] = static_cast<uint16_t>(g.c0);
      y[2 * k] = static_cast<uint16_t>(g.c1);
      y[2 * k + 1] = static_cast<uint16_t>(g.c2);
    } else if constexpr (K == Groups::Words) {
      c[k] = static_cast<uint16_t>(LoadLe16(in));
      y[2 * k] = static_cast<uint16_t>(LoadLe16(in + 2));
      y[2 * k + 1] = static_cast<uint16_t>(LoadLe16(in + 4));
    } else {
      c[k] = in[1];
      y[2 * k] = in[3];
      y[2 * k + 1] = in[5];
    }
  }
}

// The C of n groups alone.
template <Groups K>
void DecodeChroma(const uint8_t* in, uint64_t n, uint16_t* c) {
  for (uint64_t k = 0; k < n; ++k, in += kGroupBytes<K>) {
    if constexpr (K == Groups::Bytes || K == Groups::HighOfBytes) {
      c[k] = in[0];
    } else if constexpr (K == Groups::Ten) {
      c[k] = static_cast<uint16_t>(Group10Component(in, 0));
    } else if constexpr (K == Groups::Words) {
      c[k] = static_cast<uint16_t>(LoadLe16(in));
    } else {
      c[k] = in[1];
    }
  }
}

// ShiftDepth over an array; the values keep their low 16 bits, all a store keeps of them.
void ShiftRun(uint16_t* v, uint64_t n, uint32_t fromBits, uint32_t toBits) {
  if (fromBits == toBits) return;
  const bool up = toBits > fromBits;
  const uint32_t shift = up ? toBits - fromBits : fromBits - toBits;
  if (shift >= 16) {
    // Shifts the lanes cannot take (no depth pair here needs them): the scalar function.
    for (uint64_t i = 0; i < n; ++i)
      v[i] = static_cast<uint16_t>(ShiftDepth(v[i], fromBits, toBits));
    return;
  }
  uint64_t i = 0;
#if defined(__SSE2__)
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
  if (up) {
    for (; i + 8 <= n; i += 8) {
      __m128i* p = reinterpret_cast<__m128i*>(v + i);
      _mm_storeu_si128(p, _mm_sll_epi16(_mm_loadu_si128(p), count));
    }
  } else {
    for (; i + 8 <= n; i += 8) {
      __m128i* p = reinterpret_cast<__m128i*>(v + i);
      _mm_storeu_si128(p, _mm_srl_epi16(_mm_loadu_si128(p), count));
    }
  }
#endif
  for (; i < n; ++i) v[i] = static_cast<uint16_t>(up ? v[i] << shift : v[i] >> shift);
}

template <Groups K, typename D>
bool QVARXToPlanarRuns(const PXKT_Image& source, PXKT_Image& destination, uint64_t groups,
                       uint32_t fromBits, uint32_t toBits) {
  const uint64_t groupsPerRow = source.width / 2;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  return RunQVARX420GroupRuns(groups, groupsPerRow, planes.cbOffset, planes.crOffset,
                              [&](uint64_t group, uint64_t chroma, uint64_t n) {
                                uint16_t c[kPairRun], y[2 * kPairRun];
                                DecodeGroups<K>(source.data + group * kGroupBytes<K>, n, c, y);
                                ShiftRun(y, 2 * n, fromBits, toBits);
                                ShiftRun(c, n, fromBits, toBits);
                                StoreUnits<D>(destination.data, 2 * group, y, 2 * n);
                                StoreUnits<D>(destination.data, chroma, c, n);
                              });
}

// Calls fn(Groups-tag) with the group form of a depth.
template <bool HighBytes, typename Fn>
bool DispatchGroups(uint32_t bits, Fn&& fn) {
  if constexpr (HighBytes) {
    if (bits <= 10) return fn(std::integral_constant<Groups, Groups::HighOfBytes>{});
    return fn(std::integral_constant<Groups, Groups::HighOfWords>{});
  } else {
    if (bits <= 8) return fn(std::integral_constant<Groups, Groups::Bytes>{});
    if (bits <= 10) return fn(std::integral_constant<Groups, Groups::Ten>{});
    return fn(std::integral_constant<Groups, Groups::Words>{});
  }
}

// A row's pairs with both chroma samples: its own groups for the lumas, the C of the row pair's
// even row for Cb and of its odd row for Cr (the groups the per-group walk reads).
template <Groups K>
void ReadRowPairs(const uint8_t* data, uint64_t row, uint64_t k, uint64_t n, uint64_t groupsPerRow,
                  PairRun& r) {
  const uint64_t own = row * groupsPerRow + k;
  // The row's own C is one of the two: Cb on an even row, Cr on an odd one.
  if ((row & 1u) == 0) {
    DecodeGroups<K>(data + own * kGroupBytes<K>, n, r.cb, r.y);
    DecodeChroma<K>(data + (own + groupsPerRow) * kGroupBytes<K>, n, r.cr);
  } else {
    DecodeGroups<K>(data + own * kGroupBytes<K>, n, r.cr, r.y);
    DecodeChroma<K>(data + (own - groupsPerRow) * kGroupBytes<K>, n, r.cb);
  }
}

// Pairs of a row as 4:4:4 words, 12 bytes a pair in the order `join` lays them out.
template <Groups K, typename Join>
bool QVARXToWordPairs(const PXKT_Image& source, uint8_t* out, uint64_t groups, uint32_t fromBits,
                      uint32_t toBits, const Join& join) {
  const uint64_t groupsPerRow = source.width / 2;
  return RunGroupRows(groups, groupsPerRow, [&](uint64_t first, uint64_t end) {
    PairRun run;
    for (uint64_t row = first; row < end; ++row) {
      const uint64_t count = RowGroups(row, groups, groupsPerRow);
      for (uint64_t k = 0; k < count; k += kPairRun) {
        const uint64_t n = count - k < kPairRun ? count - k : kPairRun;
        ReadRowPairs<K>(source.data, row, k, n, groupsPerRow, run);
        ShiftRun(run.y, 2 * n, fromBits, toBits);
        ShiftRun(run.cb, n, fromBits, toBits);
        ShiftRun(run.cr, n, fromBits, toBits);
        WriteJoined<uint16_t>(out, 6 * (row * groupsPerRow + k), 6 * n, run, n, join);
      }
    }
  });
}

#if defined(__SSE2__)
// The chroma bytes of eight byte groups, C in the low byte of each 32-bit lane of a and b.
inline void StoreByteGroupChroma(__m128i a, __m128i b, uint8_t* c) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i chroma = _mm_packs_epi32(_mm_and_si128(a, byte), _mm_and_si128(b, byte));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(c), _mm_packus_epi16(chroma, chroma));
}

// The chroma bytes of eight word groups: the high byte of each word of their first triple.
inline void StoreWordGroupChroma(__m128i firstWords, uint8_t* c) {
  const __m128i chroma = _mm_srli_epi16(firstWords, 8);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(c), _mm_packus_epi16(chroma, chroma));
}
#endif

// The top bytes of n groups straight into byte rows: C, and Y0 Y1.
template <Groups K>
void DecodeHighBytes(const uint8_t* in, uint64_t n, uint8_t* c, uint8_t* y) {
  static_assert(K == Groups::HighOfBytes || K == Groups::HighOfWords, "top bytes only");
  uint64_t k = 0;
#if defined(__SSE2__)
  if constexpr (K == Groups::HighOfBytes) {
    // Four groups a vector, a group a 32-bit lane C | Y0 << 8 | Y1 << 16 | X << 24.
    const auto lumas = [](__m128i g) {
      // Y0 | Y1 << 8 in the low half, sign-extended so that the saturating pack keeps it.
      return _mm_srai_epi32(_mm_slli_epi32(_mm_srli_epi32(g, 8), 16), 16);
    };
    for (; k + 8 <= n; k += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k + 16));
      StoreByteGroupChroma(a, b, c + k);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 2 * k), _mm_packs_epi32(lumas(a), lumas(b)));
    }
  } else {
    // Eight groups a step while the step's loads, 4 bytes past its eighth group, stay in the run.
    for (; k + 9 <= n; k += 8) {
      __m128i w[3];
      LoadWordTriples(in + 6 * k, w);
      StoreWordGroupChroma(w[0], c + k);
      const __m128i lo = _mm_srli_epi16(_mm_unpacklo_epi16(w[1], w[2]), 8);
      const __m128i hi = _mm_srli_epi16(_mm_unpackhi_epi16(w[1], w[2]), 8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 2 * k), _mm_packus_epi16(lo, hi));
    }
  }
#endif
  for (in += kGroupBytes<K> * k; k < n; ++k, in += kGroupBytes<K>) {
    constexpr int kStep = K == Groups::HighOfBytes ? 1 : 2;
    const int first = K == Groups::HighOfBytes ? 0 : 1;
    c[k] = in[first];
    y[2 * k] = in[first + kStep];
    y[2 * k + 1] = in[first + 2 * kStep];
  }
}

template <Groups K>
void DecodeHighChroma(const uint8_t* in, uint64_t n, uint8_t* c) {
  uint64_t k = 0;
#if defined(__SSE2__)
  if constexpr (K == Groups::HighOfBytes) {
    for (; k + 8 <= n; k += 8) {
      StoreByteGroupChroma(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k + 16)),
                           c + k);
    }
  } else {
    for (; k + 9 <= n; k += 8) {
      __m128i w[3];
      LoadWordTriples(in + 6 * k, w);
      StoreWordGroupChroma(w[0], c + k);
    }
  }
#endif
  const int first = K == Groups::HighOfBytes ? 0 : 1;
  for (in += kGroupBytes<K> * k; k < n; ++k, in += kGroupBytes<K>) c[k] = in[first];
}

// 8-bit BGRA through the 8-bit lane kernel of planar 4:2:0 rows: the sample bytes of a block of
// pairs as three byte rows, the kernel's RGB bytes, then B, G, R, 0 per pixel. Blocks the kernel
// leaves (a lane exception) go through the pixel formula.
template <Groups K>
bool QVARXToBGRALanes(const PXKT_Image& source, PXKT_Image& destination, uint64_t groups,
                      decltype(FastKernels::Planar420ToRGB8) kernel,
                      const YCbCrToRgb8Lanes& lanes) {
  const uint64_t groupsPerRow = source.width / 2;
  const uint32_t colorimetry = source.colorimetry;
  constexpr uint64_t kPairs = kPairRun;
  return RunGroupRows(groups, groupsPerRow, [&](uint64_t first, uint64_t end) {
    uint8_t y8[2 * kPairs], cb8[kPairs], cr8[kPairs];
    // Zeroed once, so that the reads past the last pixel's three bytes find set bytes.
    uint8_t rgb[6 * kPairs + 4] = {};
    for (uint64_t row = first; row < end; ++row) {
      const uint64_t count = RowGroups(row, groups, groupsPerRow);
      for (uint64_t k = 0; k < count; k += kPairs) {
        const uint64_t n = count - k < kPairs ? count - k : kPairs;
        // The row's own C is its Cb on an even row, its Cr on an odd one.
        const uint64_t own = row * groupsPerRow + k;
        const bool even = (row & 1u) == 0;
        const uint64_t other = even ? own + groupsPerRow : own - groupsPerRow;
        DecodeHighBytes<K>(source.data + own * kGroupBytes<K>, n, even ? cb8 : cr8, y8);
        DecodeHighChroma<K>(source.data + other * kGroupBytes<K>, n, even ? cr8 : cb8);
        RunKernel(
            n, 16,
            [&](uint64_t p, uint64_t m) {
              return kernel(y8 + 2 * p, cb8 + p, cr8 + p, rgb + 6 * p, m, lanes);
            },
            [&](uint64_t p) {
              // Always full range at a working depth of 8 bits, whatever the frame says.
              StorePairFormulaRgb8(y8[2 * p], y8[2 * p + 1], cb8[p], cr8[p], colorimetry,
                                   rgb + 6 * p);
            });
        StoreRgbBytesAsBgra(rgb, 2 * n, destination.data + 8 * (row * groupsPerRow + k));
      }
    }
  });
}

// The checks every packed-output repacker shares; `outputMultiple` is its destination unit.
bool RepackArgumentsBad(const PXKT_Image& source, const PXKT_Image& destination,
                        uint64_t outputMultiple) {
  const uint64_t groupBytes = QVARX420GroupBytes(source.bitsPerComponent);
  return source.data == nullptr || destination.data == nullptr || source.size == 0 ||
         destination.size == 0 || source.size >= destination.size ||
         source.size % groupBytes != 0 || destination.size % outputMultiple != 0 ||
         source.width == 0;
}

// Groups a source-driven repacker walks: its whole groups, within the frame, provided each has
// both chroma rows in the buffer; `ok` is false when the walk would leave the buffers.
struct RepackWalk {
  bool ok;
  uint64_t groups;
};

RepackWalk PlanRepackWalk(const PXKT_Image& source, const PXKT_Image& destination,
                          uint64_t outputBytesPerGroup) {
  const uint64_t groupBytes = QVARX420GroupBytes(source.bitsPerComponent);
  const uint64_t groupsPerRow = source.width / 2;
  // A 10-bit frame is sized for three bytes per pixel but laid out in the first two.
  const Extent frameGroups = ExtentOf(groupsPerRow, source.height);
  uint64_t groups = source.size / groupBytes;
  if (groups > frameGroups) groups = static_cast<uint64_t>(frameGroups);
  // Without a whole pixel pair per row there is no chroma pairing to follow.
  const bool ok = groupsPerRow != 0 &&
                  ExtentOf(QVARX420ReadExtent(groups, groupsPerRow), groupBytes) <= source.size &&
                  ExtentOf(groups, outputBytesPerGroup) <= destination.size;
  return {ok, groups};
}

}  // namespace

int32_t ConvertQVARX420ToPlanar(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t bits = source.bitsPerComponent;
  const int32_t sizeCode = bits <= 8 ? PxktResult::kErrFailed : PxktResult::kErrMismatch;
  const int32_t oddCode = bits <= 10 ? PxktResult::kErrFailed : PxktResult::kErrMismatch;
  const int32_t destinationCode = sizeCode;
  const uint64_t pixels = PixelCount(source);
  const Extent frameBytes = ExtentOf(pixels, bits <= 10 ? 2 : 3);
  // The library sizes a 10-bit frame at three bytes per pixel; its layout fills the first two.
  const bool sizeMatches = source.size == frameBytes ||
                           (bits > 8 && bits <= 10 && source.size == RequiredBufferSize(source));
  if (!sizeMatches || !Covers(source, frameBytes)) return sizeCode;
  if ((source.height & 1u) != 0 || (source.width & 1u) != 0) return oddCode;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  const Extent planarBytes = planes.units * StorageBytes(destination.bitsPerComponent);
  if (destination.size != planarBytes || !Covers(destination, planarBytes)) {
    return destinationCode;
  }
  const uint64_t groups = pixels / 2;
  const uint32_t fromBits = QVARX420WorkingDepth(bits);
  const uint32_t toBits = destination.bitsPerComponent;
  if (FastPathsEnabled() && DispatchGroups<false>(bits, [&](auto kind) {
        if (toBits <= 8) {
          return QVARXToPlanarRuns<decltype(kind)::value, uint8_t>(source, destination, groups,
                                                                   fromBits, toBits);
        }
        return QVARXToPlanarRuns<decltype(kind)::value, uint16_t>(source, destination, groups,
                                                                  fromBits, toBits);
      })) {
    return PxktResult::kOk;
  }
  if (toBits <= 8) {
    QVARXToPlanar<uint8_t>(source, destination, groups, fromBits, toBits);
  } else {
    QVARXToPlanar<uint16_t>(source, destination, groups, fromBits, toBits);
  }
  return PxktResult::kOk;
}

int32_t QVARX420ToPlanarValues(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.data == nullptr || destination.data == nullptr || source.size == 0 ||
      destination.size == 0 || source.size != destination.size || source.size % 6 != 0 ||
      destination.size % 6 != 0 || source.width == 0) {
    return PxktResult::kErrFailed;
  }
  const uint64_t groups = source.size / 6;
  const uint64_t groupsPerRow = source.width / 2;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  if (groupsPerRow == 0 ||
      2 * Planar420WalkUnits(groups, groupsPerRow, planes) > destination.size) {
    return PxktResult::kErrFailed;
  }
  // The 12-bit value sits in the top of each source word and goes to the low bits.
  if (FastPathsEnabled() &&
      QVARXToPlanarRuns<Groups::Words, uint16_t>(source, destination, groups, 16, 12)) {
    return PxktResult::kOk;
  }
  QVARXToPlanar<uint16_t>(source, destination, groups, 16, 12);
  return PxktResult::kOk;
}

int32_t QVARX420ToCbYCr16(const PXKT_Image& source, PXKT_Image& destination) {
  // The destination drives the walk: one 12-byte pixel pair per source group.
  const uint64_t groups = destination.size / 12;
  const uint32_t bits = source.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  if (groups == 0) return PxktResult::kOk;
  if (groupsPerRow == 0 || destination.data == nullptr ||
      !Covers(source, ExtentOf(QVARX420ReadExtent(groups, groupsPerRow), groupBytes))) {
    return PxktResult::kErrMismatch;
  }
  const uint32_t fromBits = QVARX420WorkingDepth(bits);
  if (FastPathsEnabled() && DispatchGroups<false>(bits, [&](auto kind) {
        return QVARXToWordPairs<decltype(kind)::value>(source, destination.data, groups, fromBits,
                                                       16, JoinCbYCr);
      })) {
    return PxktResult::kOk;
  }
  uint8_t* out = destination.data;
  for (uint64_t g = 0; g < groups; ++g, out += 12) {
    const QVARX420Samples v = LoadQVARX420Group(source.data + g * groupBytes, bits);
    const uint64_t cbGroup = QVARX420CbGroup(g, groupsPerRow);
    const uint32_t cb = LoadQVARX420Group(source.data + cbGroup * groupBytes, bits).c;
    const uint32_t cr =
        LoadQVARX420Group(source.data + (cbGroup + groupsPerRow) * groupBytes, bits).c;
    const uint32_t words[6] = {cb, v.y0, cr, cb, v.y1, cr};
    for (int i = 0; i < 6; ++i) StoreLe16(out + 2 * i, ShiftDepth(words[i], fromBits, 16));
  }
  return PxktResult::kOk;
}

int32_t QVARX420ToBGRA8(const PXKT_Image& source, PXKT_Image& destination) {
  if (RepackArgumentsBad(source, destination, 4)) return PxktResult::kErrFailed;
  const RepackWalk walk = PlanRepackWalk(source, destination, 8);
  if (!walk.ok) return PxktResult::kErrFailed;
  const uint32_t bits = source.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  const auto lanesKernel = ActiveFastKernels().Planar420ToRGB8;
  const YCbCrToRgb8Lanes* lanes =
      lanesKernel != nullptr ? YCbCrToRgb8LanesFor(source.colorimetry, true) : nullptr;
  if (lanes != nullptr && DispatchGroups<true>(bits, [&](auto kind) {
        return QVARXToBGRALanes<decltype(kind)::value>(source, destination, walk.groups,
                                                       lanesKernel, *lanes);
      })) {
    return PxktResult::kOk;
  }
  uint8_t* out = destination.data;
  for (uint64_t g = 0; g < walk.groups; ++g) {
    const QVARX420Samples v = LoadQVARX420HighBytes(source.data + g * groupBytes, bits);
    const uint64_t cbGroup = QVARX420CbGroup(g, groupsPerRow);
    const uint32_t cb = LoadQVARX420HighBytes(source.data + cbGroup * groupBytes, bits).c;
    const uint32_t cr =
        LoadQVARX420HighBytes(source.data + (cbGroup + groupsPerRow) * groupBytes, bits).c;
    for (uint32_t luma : {v.y0, v.y1}) {
      // Always full range at a working depth of 8 bits, whatever the frame says.
      const Rgb p = YCbCrToRgbPixel(luma, cb, cr, source.colorimetry, 8, true);
      out[0] = static_cast<uint8_t>(p.b);
      out[1] = static_cast<uint8_t>(p.g);
      out[2] = static_cast<uint8_t>(p.r);
      out[3] = 0;
      out += 4;
    }
  }
  return PxktResult::kOk;
}

int32_t QVARX420ToPacked444(const PXKT_Image& source, PXKT_Image& destination) {
  if (RepackArgumentsBad(source, destination, 6)) return PxktResult::kErrFailed;
  const RepackWalk walk = PlanRepackWalk(source, destination, 12);
  if (!walk.ok) return PxktResult::kErrFailed;
  const uint32_t bits = source.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  // The words keep the source depth: 12-bit values come down from the top of their words.
  const uint32_t fromBits = QVARX420WorkingDepth(bits);
  const uint32_t toBits = bits <= 10 ? fromBits : bits;
  if (FastPathsEnabled() && DispatchGroups<false>(bits, [&](auto kind) {
        return QVARXToWordPairs<decltype(kind)::value>(source, destination.data, walk.groups,
                                                       fromBits, toBits, JoinPacked444);
      })) {
    return PxktResult::kOk;
  }
  uint8_t* out = destination.data;
  for (uint64_t g = 0; g < walk.groups; ++g, out += 12) {
    const QVARX420Samples v = LoadQVARX420Group(source.data + g * groupBytes, bits);
    const uint64_t cbGroup = QVARX420CbGroup(g, groupsPerRow);
    const uint32_t cb = LoadQVARX420Group(source.data + cbGroup * groupBytes, bits).c;
    const uint32_t cr =
        LoadQVARX420Group(source.data + (cbGroup + groupsPerRow) * groupBytes, bits).c;
    const uint32_t words[6] = {v.y0, cb, cr, v.y1, cb, cr};
    for (int i = 0; i < 6; ++i) StoreLe16(out + 2 * i, ShiftDepth(words[i], fromBits, toBits));
  }
  return PxktResult::kOk;
}

}  // namespace pxkt

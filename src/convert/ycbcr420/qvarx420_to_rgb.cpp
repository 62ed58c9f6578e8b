// Captured "QVARX" 4:2:0 frames to packed RGB. The 8-bit destination is the capture hot path: the
// integer arithmetic shared with the 4:2:2 capture path, in bands of whole row pairs so every
// band holds both chroma rows of its pixels. Deeper destinations go through the floating-point
// colour arithmetic: the pair block kernel a row at a time where one is active, else per pixel.
#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/fixed_point_lanes.h"
#include "convert/common/fixed_point_ycbcr.h"
#include "convert/common/storage.h"
#include "convert/ycbcr420/ycbcr420_converters.h"
#include "convert/ycbcr420/ycbcr420_layout.h"
#include "engine/row_bands.h"

namespace pxkt {

namespace {

uint64_t LineBytes(const PXKT_Image& source) {
  return static_cast<uint64_t>(source.width / 2) * QVARX420GroupBytes(source.bitsPerComponent);
}

// Groups of the first `bytes` bytes whose samples can be read: the 8-bit path reads only the
// first three bytes of a 4-byte group, but the whole of a 6-byte group.
uint64_t ReadableGroups(uint64_t bytes, uint32_t bits, bool highBytesOnly) {
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t needed = highBytesOnly && groupBytes == 4 ? 3 : groupBytes;
  return bytes < needed ? 0 : (bytes - needed) / groupBytes + 1;
}

// Groups the walk converts: those in buffer order, within the frame, that have both chroma rows.
uint64_t ConvertedGroups(const PXKT_Image& source, bool highBytesOnly) {
  const Extent frame = ExtentOf(LineBytes(source), source.height);
  const uint64_t bytes = source.size < frame ? source.size : static_cast<uint64_t>(frame);
  return QVARX420WalkableGroups(ReadableGroups(bytes, source.bitsPerComponent, highBytesOnly),
                                source.width / 2);
}

// Whole groups of the row starting at `rowStart` that a kernel may read, with the same groups of
// the odd row at `crStart`, inside the first `bytes` bytes: the 6-byte kernel reads 4 bytes past
// its last group.
uint64_t WholeGroups(uint64_t bytes, uint64_t rowStart, uint64_t crStart, uint64_t groupBytes) {
  const uint64_t last = rowStart > crStart ? rowStart : crStart;
  const uint64_t available = bytes > last ? bytes - last : 0;
  return groupBytes == 4 ? available / 4 : UnitsWithSlack(available, groupBytes, UINT64_MAX);
}

// Walked row by row: the chroma row pair is fixed for a row, and one chroma pair serves both
// pixels of a group. A fast kernel takes the whole groups at the start of each row.
template <uint32_t GroupBytes>
void FixedPointGroups(const uint8_t* in, uint64_t bytes, uint8_t* out, uint64_t groups,
                      uint64_t groupsPerRow, const FixedPointCoefficients& k,
                      const FixedPointLanes& lanes) {
  constexpr uint32_t kStep = GroupBytes == 4 ? 1 : 2;
  constexpr uint32_t kFirst = GroupBytes == 4 ? 0 : 1;
  const auto kernel = GroupBytes == 4 ? ActiveFastKernels().QVARX420ToRGB8
                                      : ActiveFastKernels().QVARX420WordsToRGB8;
  const uint64_t lineBytes = groupsPerRow * GroupBytes;
  uint64_t g = 0;
  for (uint64_t row = 0; g < groups; ++row) {
    const uint64_t cbStart = (row & ~uint64_t{1}) * lineBytes;
    const uint8_t* cb = in + cbStart + kFirst;
    const uint8_t* cr = cb + lineBytes;
    const uint64_t end = groups - g < groupsPerRow ? groups : g + groupsPerRow;
    uint64_t p = 0;
    if (kernel != nullptr) {
      const uint64_t whole = WholeGroups(bytes, row * lineBytes, cbStart + lineBytes, GroupBytes);
      const uint64_t pairs = end - g < whole ? end - g : whole;
      p = kernel(in + g * GroupBytes, in + cbStart, in + cbStart + lineBytes, out + 6 * g, pairs,
                 lanes);
      g += p;
    }
    for (; g < end; ++g, ++p) {
      const uint8_t* group = in + g * GroupBytes + kFirst;
      const FixedPointChroma chroma =
          MakeFixedPointChroma(k, cb[p * GroupBytes], cr[p * GroupBytes]);
      FixedPointPixel(k, chroma, group[kStep], out + 6 * g);
      FixedPointPixel(k, chroma, group[2 * kStep], out + 6 * g + 3);
    }
  }
}

// One band: the whole-frame routine on a sub-frame of whole row pairs.
int32_t FixedPointBand(const PXKT_Image& source, PXKT_Image& destination,
                       const FixedPointCoefficients& k, const FixedPointLanes& lanes) {
  if (source.size > ExtentOf(LineBytes(source), source.height)) return PxktResult::kErrFailed;
  if ((source.height & 1u) != 0 || (source.width & 1u) != 0) return PxktResult::kErrFailed;
  const uint64_t groups = ConvertedGroups(source, true);
  if (groups == 0) return PxktResult::kOk;
  if (source.data == nullptr || !Covers(destination, ExtentOf(groups, 6)))
    return PxktResult::kErrFailed;
  if (QVARX420GroupBytes(source.bitsPerComponent) == 4) {
    FixedPointGroups<4>(source.data, source.size, destination.data, groups, source.width / 2, k,
                        lanes);
  } else {
    FixedPointGroups<6>(source.data, source.size, destination.data, groups, source.width / 2, k,
                        lanes);
  }
  return PxktResult::kOk;
}

int32_t FixedPointToRgb(const PXKT_Image& source, PXKT_Image& destination, uint32_t taskCount) {
  if ((source.height & 1u) != 0 || !IsValidColorimetry(source.colorimetry)) {
    return PxktResult::kErrFailed;
  }
  // Checked before any band starts, so a short destination is left untouched, not half written.
  if ((source.width & 1u) == 0 &&
      !Covers(destination, ExtentOf(ConvertedGroups(source, true), 6))) {
    return PxktResult::kErrFailed;
  }
  const FixedPointCoefficients& k = kFixedPointCoefficients[source.colorimetry - 1];
  const FixedPointLanes& lanes = kFixedPointLanes[source.colorimetry - 1];
  const uint64_t lineBytes = LineBytes(source);
  if (lineBytes > UINT32_MAX) return PxktResult::kErrFailed;
  return RunInRowBands(
      [&k, &lanes](const PXKT_Image& s, PXKT_Image& d) { return FixedPointBand(s, d, k, lanes); },
      source, destination, static_cast<uint32_t>(lineBytes), 3, true, taskCount);
}

// One row's groups as a source of the pair block kernel: the luma of each pixel from the row's
// groups, a pair's Cb and Cr from the same group of the row pair's two lines. Pixel `origin` is
// the first of the group at `luma`. `Bits` is 8, 10 or 16 for the three group encodings;
// the vector moves give the very values LoadQVARX420Group gives.
template <uint32_t Bits>
struct QVARX420RowSource {
  static constexpr uint64_t kGroupBytes = Bits <= 10 ? 4 : 6;
  const uint8_t* luma;
  const uint8_t* cb;
  const uint8_t* cr;
  uint64_t origin;

  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* y, uint16_t* b,
                                 uint16_t* r) const {
    const uint64_t at = (first - origin) / 2;
    Groups(luma + kGroupBytes * at, cb + kGroupBytes * at, cr + kGroupBytes * at, n / 2, y, b, r);
  }

  PXKT_ALWAYS_INLINE static void Groups(const uint8_t* l, const uint8_t* c0, const uint8_t* c1,
                                        uint64_t pairs, uint16_t* y, uint16_t* b, uint16_t* r) {
    uint64_t k = 0;
#if defined(__SSE2__)
    if constexpr (Bits == 8) {
      // Bytes C, Y0, Y1 and a spare of each group: Y0 | Y1 << 8 to words, then to a word each.
      const __m128i low = _mm_set1_epi32(0xFF);
      const __m128i zero = _mm_setzero_si128();
      for (; k + 8 <= pairs; k += 8) {
        const __m128i a = detail::Load16(l + 4 * k), a2 = detail::Load16(l + 4 * k + 16);
        const __m128i both = detail::PackLowWords(_mm_srli_epi32(a, 8), _mm_srli_epi32(a2, 8));
        detail::Store16(y + 2 * k, _mm_unpacklo_epi8(both, zero));
        detail::Store16(y + 2 * k + 8, _mm_unpackhi_epi8(both, zero));
        detail::Store16(b + k,
                        _mm_packs_epi32(_mm_and_si128(detail::Load16(c0 + 4 * k), low),
                                        _mm_and_si128(detail::Load16(c0 + 4 * k + 16), low)));
        detail::Store16(r + k,
                        _mm_packs_epi32(_mm_and_si128(detail::Load16(c1 + 4 * k), low),
                                        _mm_and_si128(detail::Load16(c1 + 4 * k + 16), low)));
      }
    } else if constexpr (Bits == 10) {
      // The 10-bit group as one 32-bit lane: Y0 into its low word, Y1 into its high one.
      const __m128i high2 = _mm_set1_epi32(0x3FC), low2 = _mm_set1_epi32(3);
      const __m128i upperHigh = _mm_set1_epi32(0x03FC0000), upperLow = _mm_set1_epi32(0x00030000);
      const __m128i byte = _mm_set1_epi32(0xFF);
      const auto chroma = [&](__m128i w) {
        return _mm_or_si128(_mm_slli_epi32(_mm_and_si128(w, byte), 2),
                            _mm_and_si128(_mm_srli_epi32(w, 24), low2));
      };
      const auto luma = [&](__m128i w) {
        const __m128i y0 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(w, 6), high2),
                                        _mm_and_si128(_mm_srli_epi32(w, 26), low2));
        const __m128i y1 = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(w, 2), upperHigh),
                                        _mm_and_si128(_mm_srli_epi32(w, 12), upperLow));
        return _mm_or_si128(y0, y1);
      };
      for (; k + 8 <= pairs; k += 8) {
        detail::Store16(y + 2 * k, luma(detail::Load16(l + 4 * k)));
        detail::Store16(y + 2 * k + 8, luma(detail::Load16(l + 4 * k + 16)));
        detail::Store16(b + k, _mm_packs_epi32(chroma(detail::Load16(c0 + 4 * k)),
                                               chroma(detail::Load16(c0 + 4 * k + 16))));
        detail::Store16(r + k, _mm_packs_epi32(chroma(detail::Load16(c1 + 4 * k)),
                                               chroma(detail::Load16(c1 + 4 * k + 16))));
      }
    }
#endif
#if defined(__SSE2__)
    if constexpr (Bits == 16) {
      // Words C, Y0, Y1: two groups in the 64-bit halves of a register, eight bytes from each
      // group's start, so a chunk reads two bytes into the group after it, which must be there.
      const auto two = [](const uint8_t* g) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(g)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(g + 6)));
      };
      // Four groups' Y0 | Y1 << 16, or their C in the low words, as 32-bit lanes.
      const auto luma = [&](const uint8_t* g) {
        const __m128i a = _mm_shuffle_epi32(_mm_srli_epi64(two(g), 16), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i b =
            _mm_shuffle_epi32(_mm_srli_epi64(two(g + 12), 16), _MM_SHUFFLE(2, 0, 2, 0));
        return _mm_unpacklo_epi64(a, b);
      };
      const auto chroma = [&](const uint8_t* g) {
        const __m128i a = _mm_shuffle_epi32(two(g), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128i b = _mm_shuffle_epi32(two(g + 12), _MM_SHUFFLE(2, 0, 2, 0));
        return _mm_unpacklo_epi64(a, b);
      };
      for (; k + 9 <= pairs; k += 8) {
        detail::Store16(y + 2 * k, luma(l + 6 * k));
        detail::Store16(y + 2 * k + 8, luma(l + 6 * k + 24));
        detail::Store16(b + k, detail::PackLowWords(chroma(c0 + 6 * k), chroma(c0 + 6 * k + 24)));
        detail::Store16(r + k, detail::PackLowWords(chroma(c1 + 6 * k), chroma(c1 + 6 * k + 24)));
      }
    }
#endif
    for (; k < pairs; ++k) {
      const QVARX420Samples v = LoadQVARX420Group(l + kGroupBytes * k, Bits);
      y[2 * k] = static_cast<uint16_t>(v.y0);
      y[2 * k + 1] = static_cast<uint16_t>(v.y1);
      b[k] = static_cast<uint16_t>(LoadQVARX420Group(c0 + kGroupBytes * k, Bits).c);
      r[k] = static_cast<uint16_t>(LoadQVARX420Group(c1 + kGroupBytes * k, Bits).c);
    }
  }
};

// The groups through the pair block kernel in bands of rows, a row at a time: its chroma groups
// sit side by side on the row pair's two lines.
template <uint32_t Bits>
void GroupsToRgbBlocks(const uint8_t* in, uint8_t* out, uint64_t groups, uint64_t groupsPerRow,
                       const YCbCrPairsToRgbBlocks& blocks) {
  constexpr uint64_t kGroupBytes = QVARX420RowSource<Bits>::kGroupBytes;
  const uint64_t rows = (groups + groupsPerRow - 1) / groupsPerRow;
  const InterleavedDestination<uint16_t, 3> destination{out};
  RunInLineBands(rows, true, [&](uint64_t firstRow, uint64_t count) {
    for (uint64_t row = firstRow; row < firstRow + count; ++row) {
      const uint64_t g = row * groupsPerRow;
      const uint64_t n = groups - g < groupsPerRow ? groups - g : groupsPerRow;
      const uint8_t* const cb = in + QVARX420CbGroup(g, groupsPerRow) * kGroupBytes;
      const QVARX420RowSource<Bits> source{in + g * kGroupBytes, cb,
                                           cb + groupsPerRow * kGroupBytes, 2 * g};
      RunColourBlocks(blocks, 2 * g, 2 * n, source, destination);
    }
  });
}

int32_t FloatingPointToRgb(const PXKT_Image& source, PXKT_Image& destination) {
  if ((source.height & 1u) != 0 || (source.width & 1u) != 0) return PxktResult::kErrMismatch;
  const uint64_t groups = ConvertedGroups(source, false);
  if (groups == 0) return PxktResult::kOk;
  if (source.data == nullptr || !Covers(destination, ExtentOf(groups, 12))) {
    return PxktResult::kErrMismatch;
  }
  const uint32_t bits = source.bitsPerComponent;
  const int depth = static_cast<int>(QVARX420WorkingDepth(bits));
  const int toBits = destination.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  const bool fullRange = source.fullRange != 0;
  uint8_t* out = destination.data;
  if (const YCbCrPairsToRgbBlocks blocks(source.colorimetry, depth, toBits, fullRange); blocks) {
    if (bits <= 8) {
      GroupsToRgbBlocks<8>(source.data, out, groups, groupsPerRow, blocks);
    } else if (bits <= 10) {
      GroupsToRgbBlocks<10>(source.data, out, groups, groupsPerRow, blocks);
    } else {
      GroupsToRgbBlocks<16>(source.data, out, groups, groupsPerRow, blocks);
    }
    return PxktResult::kOk;
  }
  // Tables at a working depth of 8 bits, the hoisted forms above it.
  const YCbCrToRgbRows<uint8_t> convert(source.colorimetry, depth, toBits, fullRange);
  for (uint64_t g = 0; g < groups; ++g) {
    const QVARX420Samples v = LoadQVARX420Group(source.data + g * groupBytes, bits);
    const uint64_t cbGroup = QVARX420CbGroup(g, groupsPerRow);
    const uint32_t cb = LoadQVARX420Group(source.data + cbGroup * groupBytes, bits).c;
    const uint32_t cr =
        LoadQVARX420Group(source.data + (cbGroup + groupsPerRow) * groupBytes, bits).c;
    Rgb pair[2];
    convert.Pair(v.y0, v.y1, cb, cr, pair[0], pair[1]);
    for (const Rgb& p : pair) {
      StoreLe16(out, static_cast<uint32_t>(p.r));
      StoreLe16(out + 2, static_cast<uint32_t>(p.g));
      StoreLe16(out + 4, static_cast<uint32_t>(p.b));
      out += 6;
    }
  }
  return PxktResult::kOk;
}

}  // namespace

int32_t ConvertQVARX420ToRGBInBands(const PXKT_Image& source, PXKT_Image& destination,
                                    uint32_t taskCount) {
  if (destination.bitsPerComponent == 8) return FixedPointToRgb(source, destination, taskCount);
  return FloatingPointToRgb(source, destination);
}

int32_t ConvertQVARX420ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  return ConvertQVARX420ToRGBInBands(source, destination, 0);
}

}  // namespace pxkt

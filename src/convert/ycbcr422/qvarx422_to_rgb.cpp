#include "convert/ycbcr422/qvarx422_to_rgb.h"

#include <cstdint>

#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/fixed_point_ycbcr.h"
#include "convert/common/storage.h"
#include "convert/common/ycbcr8_lanes.h"
#include "convert/ycbcr422/pair_runs.h"
#include "convert/ycbcr422/ycbcr422_layouts.h"
#include "engine/row_bands.h"

namespace pxkt {

namespace {

// The fixed-point path reads the top 8 bits of every value: the high byte of each word.
template <typename S>
inline PairSamples LoadTop8(const uint8_t* group) {
  PairSamples s = LoadQVARX422Pair<S>(group);
  if constexpr (sizeof(S) == 2) s = {s.cb >> 8, s.y0 >> 8, s.cr >> 8, s.y1 >> 8};
  return s;
}

// One band: every whole pair of the band's source, 6 destination bytes per pair. The coefficient
// set is a template constant so the divisions compile to multiplications.
template <uint32_t Colorimetry, typename S>
int32_t QVARX422BandToRGB8(const PXKT_Image& source, PXKT_Image& destination) {
  constexpr FixedPointCoefficients k = kFixedPointCoefficients[Colorimetry - 1];
  const uint64_t pairs = source.size / kQVARX422GroupBytes;
  if (!Covers(source, ExtentOf(pairs, kQVARX422GroupBytes)) ||
      !Covers(destination, ExtentOf(pairs, 6))) {
    return PxktResult::kErrFailed;
  }
  uint64_t p = 0;
  // Both storages carry the top eight bits in the high byte of each word, so one kernel serves.
  if (const auto kernel = ActiveFastKernels().QVARX422ToRGB8) {
    p = kernel(source.data, destination.data, pairs, kFixedPointLanes[Colorimetry - 1]);
  }
  const uint8_t* in = source.data + p * kQVARX422GroupBytes;
  uint8_t* out = destination.data + p * 6;
  for (; p < pairs; ++p, in += kQVARX422GroupBytes, out += 6) {
    const PairSamples s = LoadTop8<S>(in);
    const FixedPointChroma c = MakeFixedPointChroma(k, s.cb, s.cr);
    FixedPointPixel(k, c, s.y0, out);
    FixedPointPixel(k, c, s.y1, out + 3);
  }
  return PxktResult::kOk;
}

using BandConverter = int32_t (*)(const PXKT_Image&, PXKT_Image&);

// Indexed by colorimetry - 1, then byte (0) or word (1) source storage.
constexpr BandConverter kBandConverters[3][2] = {
    {&QVARX422BandToRGB8<1, uint8_t>, &QVARX422BandToRGB8<1, uint16_t>},
    {&QVARX422BandToRGB8<2, uint8_t>, &QVARX422BandToRGB8<2, uint16_t>},
    {&QVARX422BandToRGB8<3, uint8_t>, &QVARX422BandToRGB8<3, uint16_t>},
};

int32_t FixedPointToRgb8(const PXKT_Image& source, PXKT_Image& destination, uint32_t taskCount) {
  const uint64_t rowBytes = static_cast<uint64_t>(source.width / 2) * kQVARX422GroupBytes;
  if (!Covers(source, ExtentOf(rowBytes, source.height))) return PxktResult::kErrFailed;
  if (!IsValidColorimetry(source.colorimetry)) return PxktResult::kErrFailed;
  if (!Covers(destination, FrameExtent(source, 3))) return PxktResult::kErrFailed;
  // An odd width leaves its last pixel without a pair and would shift every following row.
  if (source.width % 2 != 0) return PxktResult::kErrFailed;
  // The band executor counts line lengths in 32 bits; longer rows are outside the frame model.
  if (rowBytes > UINT32_MAX) return PxktResult::kErrFailed;
  const BandFunction band =
      kBandConverters[source.colorimetry - 1][source.bitsPerComponent <= 8 ? 0 : 1];
  return RunInRowBands(band, source, destination, static_cast<uint32_t>(rowBytes), 3, false,
                       taskCount);
}

// `n` "QVARX" groups into Y, Cb, Cr arrays, both pixels of a pair repeating its chroma: the four
// words of a group, or their high bytes for byte storage (as LoadQVARX422Pair reads them).
template <typename S>
void GatherQVARX422Pairs(const uint8_t* groups, uint64_t n, ColourBlockArrays& ycc) {
  if constexpr (sizeof(S) == 1) {
    GatherPairGroups<uint8_t, true>(groups, n, ycc.a, ycc.b, ycc.c);
  } else {
    GatherPairGroups<uint16_t>(groups, n, ycc.a, ycc.b, ycc.c);
  }
}

// Every pair through the pair block kernel; false when it is off or the matrix undefined.
template <typename S>
bool FloatingPointToRgb16Blocks(const PXKT_Image& source, PXKT_Image& destination,
                                int workingBits) {
  const YCbCrPairsToRgbBlocks blocks(source.colorimetry, workingBits, destination.bitsPerComponent,
                                     source.fullRange != 0);
  if (!blocks) return false;
  // The width is even: rows of whole pairs, converted in bands of rows, so every run holds whole
  // pairs too.
  const uint64_t width = source.width;
  const std::conditional_t<sizeof(S) == 1, PairGroupChromaSource<uint8_t, true>,
                           PairGroupChromaSource<uint16_t>>
      in{source.data};
  const InterleavedDestination<uint16_t, 3> out{destination.data};
  RunInLineBands(source.height, false, [&](uint64_t firstRow, uint64_t rows) {
    RunColourBlocks(blocks, firstRow * width, rows * width, in, out);
  });
  return true;
}

template <typename S>
void FloatingPointToRgb16(const PXKT_Image& source, PXKT_Image& destination) {
  const int workingBits = sizeof(S) == 1 ? 8 : 16;
  const int toBits = destination.bitsPerComponent;
  if (FloatingPointToRgb16Blocks<S>(source, destination, workingBits)) return;
  const uint64_t pairs = PixelCount(source) / 2;
  const uint8_t* in = source.data;
  uint8_t* out = destination.data;
  const YCbCrToRgbRows<S> convert(source.colorimetry, workingBits, toBits, source.fullRange != 0);
  for (uint64_t p = 0; p < pairs; ++p, in += kQVARX422GroupBytes) {
    const PairSamples s = LoadQVARX422Pair<S>(in);
    Rgb pair[2];
    convert.Pair(s.y0, s.y1, s.cb, s.cr, pair[0], pair[1]);
    for (const Rgb& rgb : pair) {
      StoreLe16(out, static_cast<uint32_t>(rgb.r));
      StoreLe16(out + 2, static_cast<uint32_t>(rgb.g));
      StoreLe16(out + 4, static_cast<uint32_t>(rgb.b));
      out += 6;
    }
  }
}

int32_t FloatingPointToRgb(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t rowBytes = static_cast<uint64_t>(source.width / 2) * kQVARX422GroupBytes;
  if (!Covers(destination, FrameExtent(source, 6)) ||
      !Covers(source, ExtentOf(rowBytes, source.height))) {
    return PxktResult::kErrMismatch;
  }
  if (source.width % 2 != 0) return PxktResult::kErrMismatch;
  if (source.bitsPerComponent <= 8) {
    FloatingPointToRgb16<uint8_t>(source, destination);
  } else {
    FloatingPointToRgb16<uint16_t>(source, destination);
  }
  return PxktResult::kOk;
}

// The top bytes of n groups as "CbY0CrY1" byte pairs: the high byte of each of their words.
void QVARX422HighBytes(const uint8_t* in, uint64_t n, uint8_t* pairs) {
  uint64_t k = 0;
#if defined(__SSE2__)
  // Four groups a step: the high bytes of their sixteen words, packed in order.
  for (; k + 4 <= n; k += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs + 4 * k),
                     _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
  }
#endif
  for (uint64_t i = 4 * k; i < 4 * n; ++i) pairs[i] = in[2 * i + 1];
}

// 8-bit BGRA through the 8-bit lane kernel of "CbY0CrY1" rows, a block of pairs at a time: the
// groups' top bytes as byte pairs, the kernel's RGB bytes, then B, G, R, 0 per pixel. Pairs the
// kernel leaves (a lane exception, its tail) go through the pixel formula. Like the plain walk, it
// takes every whole group of the buffer, rows or not.
void QVARX422ToBGRALanes(const uint8_t* in, uint8_t* out, uint64_t pairs, uint32_t colorimetry,
                         decltype(FastKernels::CbY0CrY1ToRGB8) kernel,
                         const YCbCrToRgb8Lanes& lanes) {
  const uint64_t lines = (pairs + kPairRun - 1) / kPairRun;
  RunInLineBands(lines, false, [&](uint64_t first, uint64_t count) {
    uint8_t ycc[4 * kPairRun];
    // Zeroed once, so that the reads past the last pixel's three bytes find set bytes.
    uint8_t rgb[6 * kPairRun + 4] = {};
    const uint64_t end = (first + count) * kPairRun < pairs ? (first + count) * kPairRun : pairs;
    for (uint64_t p = first * kPairRun; p < end; p += kPairRun) {
      const uint64_t n = end - p < kPairRun ? end - p : kPairRun;
      QVARX422HighBytes(in + p * kQVARX422GroupBytes, n, ycc);
      RunKernel(
          n, 16, [&](uint64_t i, uint64_t m) { return kernel(ycc + 4 * i, rgb + 6 * i, m, lanes); },
          [&](uint64_t i) {
            const uint8_t* s = ycc + 4 * i;
            StorePairFormulaRgb8(s[1], s[3], s[0], s[2], colorimetry, rgb + 6 * i);
          });
      StoreRgbBytesAsBgra(rgb, 2 * n, out + 8 * p);
    }
  });
}

}  // namespace

int32_t ConvertQVARX422ToRGBInBands(const PXKT_Image& source, PXKT_Image& destination,
                                    uint32_t taskCount) {
  if (destination.bitsPerComponent == 8) return FixedPointToRgb8(source, destination, taskCount);
  return FloatingPointToRgb(source, destination);
}

int32_t ConvertQVARX422ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  return ConvertQVARX422ToRGBInBands(source, destination, 0);
}

int32_t ConvertQVARX422ToBGRA8(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.data == nullptr || destination.data == nullptr || source.size == 0 ||
      destination.size == 0 || source.size != destination.size || source.size % 4 != 0) {
    return PxktResult::kErrFailed;
  }
  if (source.width % 2 != 0) return PxktResult::kErrFailed;
  // The working depth is fixed at 8 bits and always full range.
  const uint64_t pairs = source.size / kQVARX422GroupBytes;
  const uint8_t* in = source.data;
  uint8_t* out = destination.data;
  const auto lanesKernel = ActiveFastKernels().CbY0CrY1ToRGB8;
  const YCbCrToRgb8Lanes* lanes =
      lanesKernel != nullptr ? YCbCrToRgb8LanesFor(source.colorimetry, true) : nullptr;
  if (lanes != nullptr) {
    QVARX422ToBGRALanes(in, out, pairs, source.colorimetry, lanesKernel, *lanes);
    return PxktResult::kOk;
  }
  if (const YCbCrToRgbBlocks blocks(source.colorimetry, 8, 8, true); blocks) {
    // The walk follows the buffer's size, not its rows: bands of whole blocks.
    const uint64_t lines = (pairs + kColourBlockPairs - 1) / kColourBlockPairs;
    RunInLineBands(lines, false, [&](uint64_t first, uint64_t count) {
      ColourBlockArrays ycc, rgb;
      const uint64_t end =
          (first + count) * kColourBlockPairs < pairs ? (first + count) * kColourBlockPairs : pairs;
      for (uint64_t p = first * kColourBlockPairs; p < end; p += kColourBlockPairs) {
        const uint64_t n = end - p < kColourBlockPairs ? end - p : kColourBlockPairs;
        GatherQVARX422Pairs<uint8_t>(in + p * kQVARX422GroupBytes, n, ycc);
        blocks(ycc, rgb, 2 * n);
        uint8_t* const bgra = out + 8 * p;
        for (uint64_t i = 0; i < 2 * n; ++i) {
          bgra[4 * i] = static_cast<uint8_t>(rgb.c[i]);
          bgra[4 * i + 1] = static_cast<uint8_t>(rgb.b[i]);
          bgra[4 * i + 2] = static_cast<uint8_t>(rgb.a[i]);
          bgra[4 * i + 3] = 0;
        }
      }
    });
    return PxktResult::kOk;
  }
  for (uint64_t p = 0; p < pairs; ++p, in += kQVARX422GroupBytes) {
    const PairSamples s = LoadQVARX422Pair<uint8_t>(in);
    for (uint32_t luma : {s.y0, s.y1}) {
      const Rgb rgb = YCbCrToRgbPixel(luma, s.cb, s.cr, source.colorimetry, 8, true);
      out[0] = static_cast<uint8_t>(rgb.b);
      out[1] = static_cast<uint8_t>(rgb.g);
      out[2] = static_cast<uint8_t>(rgb.r);
      out[3] = 0;
      out += 4;
    }
  }
  return PxktResult::kOk;
}

}  // namespace pxkt

#include "convert/ycbcr422/qvarx422_repack.h"

#include <cstring>

#include "convert/common/storage.h"
#include "convert/ycbcr422/pair_runs.h"
#include "convert/ycbcr422/ycbcr422_layouts.h"
#include "engine/fast_paths.h"
#include "engine/row_bands.h"

namespace pxkt {

int32_t ConvertQVARX422ToCbY0CrY1(const PXKT_Image& source, PXKT_Image& destination) {
  const bool byteForm = source.bitsPerComponent == 8 && destination.bitsPerComponent == 8;
  const uint64_t pixels = PixelCount(source);
  if (source.width % 2 != 0 || source.height % 2 != 0) return PxktResult::kErrMismatch;
  if (source.size != ExtentOf(pixels, 4)) return PxktResult::kErrMismatch;
  if (destination.size != ExtentOf(pixels, byteForm ? 2 : 4)) return PxktResult::kErrMismatch;
  if (!Covers(source, source.size) || !Covers(destination, destination.size)) {
    return PxktResult::kErrMismatch;
  }
  const uint64_t groups = source.size / kQVARX422GroupBytes;
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  // Whole groups in each band: the width is even, so every line holds whole groups.
  if (byteForm) {
    RunInShareBands(groups, source.height, [&](uint64_t first, uint64_t count) {
      // Band-local addresses here and below: a byte store may alias what a band reads by reference.
      const uint8_t* const from = in + first * kQVARX422GroupBytes;
      uint8_t* const into = out + 4 * first;
      for (uint64_t g = 0; g < count; ++g) {
        const PairSamples s = LoadQVARX422Pair<uint8_t>(from + g * kQVARX422GroupBytes);
        uint8_t* o = into + 4 * g;
        o[0] = static_cast<uint8_t>(s.cb);
        o[1] = static_cast<uint8_t>(s.y0);
        o[2] = static_cast<uint8_t>(s.cr);
        o[3] = static_cast<uint8_t>(s.y1);
      }
    });
    return PxktResult::kOk;
  }
  if (destination.bitsPerComponent >= 16) {
    RunInShareBands(source.size, source.height, [&](uint64_t first, uint64_t count) {
      std::memcpy(out + first, in + first, count);
    });
    return PxktResult::kOk;
  }
  // MSB words to LSB values of the destination depth: drop the unused low bits.
  const uint32_t shift = 16u - destination.bitsPerComponent;
  RunInShareBands(source.size / 2, source.height, [&](uint64_t first, uint64_t count) {
    const uint8_t* const from = in + 2 * first;
    uint8_t* const into = out + 2 * first;
    const uint32_t down = shift;
    for (uint64_t w = 0; w < count; ++w) {
      StoreUnit<uint16_t>(into, w, LoadUnit<uint16_t>(from, w) >> down);
    }
  });
  return PxktResult::kOk;
}

int32_t ConvertCbY0CrY1ToQVARX422(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = PixelCount(source);
  if (pixels % 2 != 0) return PxktResult::kErrMismatch;
  if (source.size != ExtentOf(pixels, 2) || destination.size != ExtentOf(pixels, 4)) {
    return PxktResult::kErrMismatch;
  }
  if (!Covers(source, source.size) || !Covers(destination, destination.size)) {
    return PxktResult::kErrMismatch;
  }
  // Each byte becomes the high byte of its word; the low byte carries nothing and is cleared so
  // the output does not depend on what the buffer held.
  if (FastPathsEnabled()) {
    // Whole rows of 2 * width bytes in bands; the walk covers the size exactly.
    const uint64_t rowBytes = 2ull * source.width;
    const uint8_t* in = source.data;
    uint8_t* out = destination.data;
    RunRowRanges(source.height, false, [&](uint64_t first, uint64_t end) {
      const uint64_t from = first * rowBytes;
      const uint64_t to = end * rowBytes;
      uint64_t i = from;
#if defined(__SSE2__)
      const __m128i zero = _mm_setzero_si128();
      for (; i + 16 <= to; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(zero, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(zero, v));
      }
#endif
      for (; i < to; ++i) {
        out[2 * i] = 0;
        out[2 * i + 1] = in[i];
      }
    });
    return PxktResult::kOk;
  }
  for (uint64_t i = 0; i < source.size; ++i) {
    destination.data[2 * i] = 0;
    destination.data[2 * i + 1] = source.data[i];
  }
  return PxktResult::kOk;
}

int32_t ConvertQVARX422ToCbYCr16(const PXKT_Image& source, PXKT_Image& destination) {
  // Only whole groups are read; each widens to two 4:4:4 pixels of 6 bytes.
  const uint64_t groups = source.size / kQVARX422GroupBytes;
  if (source.width % 2 != 0) return PxktResult::kErrMismatch;
  if (!Covers(source, ExtentOf(groups, kQVARX422GroupBytes)) ||
      !Covers(destination, ExtentOf(groups, 12))) {
    return PxktResult::kErrMismatch;
  }
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  RunInShareBands(groups, source.height, [&](uint64_t first, uint64_t count) {
    const uint8_t* const from = in + first * kQVARX422GroupBytes;
    uint8_t* const into = out + 12 * first;
    for (uint64_t g = 0; g < count; ++g) {
      const PairSamples s = LoadQVARX422Pair<uint16_t>(from + g * kQVARX422GroupBytes);
      uint8_t* o = into + 12 * g;
      StoreLe16(o, s.cb);
      StoreLe16(o + 2, s.y0);
      StoreLe16(o + 4, s.cr);
      StoreLe16(o + 6, s.cb);
      StoreLe16(o + 8, s.y1);
      StoreLe16(o + 10, s.cr);
    }
  });
  return PxktResult::kOk;
}

}  // namespace pxkt

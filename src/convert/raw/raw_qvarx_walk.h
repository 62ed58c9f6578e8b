// The sample walk shared by the raw "QVARX" converters that fill their destination group by
// group and stop when it runs out.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/row_bands.h"
#include "layout/extent.h"
#include "layout/group_codecs.h"
#include "pxkt.h"

namespace pxkt {

// The source holds every line a walk over the frame reads.
inline bool CoversRawQVARXLines(const PXKT_Image& source) {
  return Covers(source,
                Extent{RawQVARXLineBytes(source.width, source.bitsPerComponent)} * source.height);
}

// Calls write(line, column, out) for every sample in buffer order, `pixelBytes` of destination
// per sample; before each group it checks that the destination takes the whole group, and
// returns -5 (keeping what was written) when it does not. The caller checks the source lines.
template <typename Write>
int32_t WalkRawQVARX(const PXKT_Image& source, PXKT_Image& destination, uint32_t pixelBytes,
                     Write write) {
  const uint64_t per = RawQVARXGroupSamples(source.bitsPerComponent);
  uint64_t o = 0;
  for (uint32_t y = 0; y < source.height; ++y) {
    for (uint64_t x0 = 0; x0 < source.width; x0 += per) {
      const uint64_t count = std::min<uint64_t>(per, source.width - x0);
      if (destination.data == nullptr || destination.size < o + count * pixelBytes) {
        return PxktResult::kErrFailed;
      }
      for (uint64_t x = x0; x < x0 + count; ++x, o += pixelBytes) {
        write(y, static_cast<uint32_t>(x), destination.data + o);
      }
    }
  }
  return PxktResult::kOk;
}

// Runs walk(band, out) on row bands of the frame on the worker pool: `band` is the source record
// of the band's lines and `out` the destination of its first line, `pixelBytes` a sample. For
// walks that need no checks of their own: the caller has checked the whole frame.
template <typename Walk>
int32_t RawQVARXInRowBands(const PXKT_Image& source, PXKT_Image& destination, uint32_t pixelBytes,
                           bool evenBands, Walk walk) {
  const uint64_t line = RawQVARXLineBytes(source.width, source.bitsPerComponent);
  if (line > UINT32_MAX) {
    walk(source, destination.data);
    return PxktResult::kOk;
  }
  const BandFunction band = [&walk](const PXKT_Image& s, PXKT_Image& d) {
    walk(s, d.data);
    return PxktResult::kOk;
  };
  return RunInRowBands(band, source, destination, static_cast<uint32_t>(line), pixelBytes,
                       evenBands);
}

}  // namespace pxkt

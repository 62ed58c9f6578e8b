#include "convert/rgb/qvatx_split.h"

#include <cstring>

#include "convert/common/qvatx_lanes.h"
#include "convert/common/storage.h"
#include "engine/fast_paths.h"
#include "engine/row_bands.h"
#include "layout/group_codecs.h"

namespace pxkt {

namespace {

uint32_t BytesPerPixel8(const PXKT_Image& source) {
  return source.order == PixelOrder::RGBA ? 4 : 3;
}

// 16-bit sources hold words R, G, B per pixel; each pixel is split on its own, so an odd last
// pixel needs no partner.
template <QVATXPart Part>
int32_t Split16(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = source.size / 6;
  const uint64_t partBytes = QVATXPartBytes(Part);
  if (!Covers(source, ExtentOf(pixels, 6)) || !Covers(destination, ExtentOf(pixels, partBytes))) {
    return PxktResult::kErrMismatch;
  }
  // The addresses as values: a byte store may alias the records.
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  const bool lanes = FastPathsEnabled();
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    SplitWordPixels<Part, 0, 1, 2>(in + 6 * first, out + partBytes * first, count, lanes);
  });
  return PxktResult::kOk;
}

}  // namespace

int32_t SplitHiFrom8(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t c = BytesPerPixel8(source);
  const uint64_t pixels = source.size / c;
  if (!Covers(source, ExtentOf(pixels, c)) || !Covers(destination, ExtentOf(pixels, 4))) {
    return PxktResult::kErrMismatch;
  }
  // An 8-bit component is the high byte of the 16-bit value the layout carries.
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    const uint64_t step = c;
    const uint8_t* const from = source.data + step * first;
    uint8_t* const into = destination.data + 4 * first;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* p = from + step * i;
      EncodeQVATXHi(static_cast<uint32_t>(p[0]) << 8, static_cast<uint32_t>(p[1]) << 8,
                    static_cast<uint32_t>(p[2]) << 8, into + 4 * i);
    }
  });
  return PxktResult::kOk;
}

int32_t SplitLoFrom8(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = source.size / BytesPerPixel8(source);
  if (!Covers(destination, ExtentOf(pixels, 2))) return PxktResult::kErrMismatch;
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    std::memset(destination.data + 2 * first, 0, 2 * count);
  });
  return PxktResult::kOk;
}

int32_t SplitHiFrom16(const PXKT_Image& source, PXKT_Image& destination) {
  return Split16<QVATXPart::Hi>(source, destination);
}

int32_t SplitLoFrom16(const PXKT_Image& source, PXKT_Image& destination) {
  return Split16<QVATXPart::Lo>(source, destination);
}

}  // namespace pxkt

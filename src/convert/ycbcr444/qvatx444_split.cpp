#include "convert/ycbcr444/qvatx444_split.h"

#include "convert/common/qvatx_lanes.h"
#include "convert/common/storage.h"
#include "engine/fast_paths.h"
#include "engine/row_bands.h"
#include "layout/group_codecs.h"

namespace pxkt {

namespace {

constexpr uint64_t kHiPixelBytes = 4;

// Every pixel is encoded on its own, so an odd trailing pixel needs no partner. Source words Y,
// Cb, Cr; the encoders take R, G, B, which are Cr, Y, Cb here.
template <QVATXPart Part>
int32_t Split16(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = source.data == nullptr ? 0 : source.size / 6;
  const uint64_t outBytes = QVATXPartBytes(Part);
  if (!Covers(destination, ExtentOf(pixels, outBytes))) return PxktResult::kErrMismatch;
  // The addresses as values: a byte store may alias the records.
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  const bool lanes = FastPathsEnabled();
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    SplitWordPixels<Part, 2, 0, 1>(in + 6 * first, out + outBytes * first, count, lanes);
  });
  return PxktResult::kOk;
}

}  // namespace

int32_t SplitYCbCrHiFrom8(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = source.data == nullptr ? 0 : source.size / 3;
  if (!Covers(destination, ExtentOf(pixels, kHiPixelBytes))) return PxktResult::kErrMismatch;
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    const uint8_t* const from = source.data + 3 * first;
    uint8_t* const into = destination.data + first * kHiPixelBytes;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* p = from + 3 * i;
      uint8_t* out = into + i * kHiPixelBytes;
      out[0] = p[1];
      out[1] = p[0];
      out[2] = p[2];
      out[3] = 0;
    }
  });
  return PxktResult::kOk;
}

int32_t SplitYCbCrHiFrom16(const PXKT_Image& source, PXKT_Image& destination) {
  return Split16<QVATXPart::Hi>(source, destination);
}

int32_t SplitYCbCrLoFrom16(const PXKT_Image& source, PXKT_Image& destination) {
  return Split16<QVATXPart::Lo>(source, destination);
}

}  // namespace pxkt

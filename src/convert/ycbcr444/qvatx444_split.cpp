#include "convert/ycbcr444/qvatx444_split.h"

#include "convert/common/storage.h"
#include "engine/row_bands.h"
#include "layout/group_codecs.h"

namespace pxkt {

namespace {

constexpr uint64_t kHiPixelBytes = 4;
constexpr uint64_t kLoPixelBytes = 2;

// Every pixel is encoded on its own, so an odd trailing pixel needs no partner.
template <typename Encode>
int32_t Split16(const PXKT_Image& source, PXKT_Image& destination, uint64_t outBytes,
                Encode encode) {
  const uint64_t pixels = source.data == nullptr ? 0 : source.size / 6;
  if (!Covers(destination, ExtentOf(pixels, outBytes))) return PxktResult::kErrMismatch;
  RunInShareBands(pixels, source.height, [&](uint64_t first, uint64_t count) {
    // Band-local addresses here and below: a byte store may alias what a band reads by reference.
    const uint64_t part = outBytes;
    const uint8_t* const from = source.data + 6 * first;
    uint8_t* const into = destination.data + part * first;
    for (uint64_t i = 0; i < count; ++i) {
      const uint8_t* p = from + 6 * i;
      // Source words Y, Cb, Cr; the encoders take R, G, B, which are Cr, Y, Cb here.
      encode(LoadLe16(p + 4), LoadLe16(p), LoadLe16(p + 2), into + i * part);
    }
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
  return Split16(source, destination, kHiPixelBytes, EncodeQVATXHi);
}

int32_t SplitYCbCrLoFrom16(const PXKT_Image& source, PXKT_Image& destination) {
  return Split16(source, destination, kLoPixelBytes, EncodeQVATXLo);
}

}  // namespace pxkt

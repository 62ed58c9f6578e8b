/*
 * Computes how many bytes a frame needs and decides which frames are small enough to be described
 * at all. LayoutSize picks a helper by colour format, and the helper applies the rule for the
 * order, sampling and depth; 0 means there is no layout. InsideDataModel bounds the pixel count
 * before it asks for a size, and RequiredBufferSize goes through it, so the 64-bit arithmetic of
 * the helpers never sees a larger frame.
 */
#include "model/image_model.h"

#include "layout/extent.h"
#include "layout/group_codecs.h"
#include "layout/planes.h"
#include "layout/units.h"

namespace pxkt {

// In each row kr, kg and kb add up to 1 and cbScale is 2 x (1 - kb): 2 x (1 - 0.114) = 1.772 in
// the first.
const ColorimetryCoefficients kColorimetryTable[3] = {
    {0.299, 0.587, 0.114, 1.772, 1.402},
    {0.2126, 0.7152, 0.0722, 1.8556, 1.5748},
    {0.2627, 0.678, 0.0593, 1.8814, 1.4747},
};

PXKT_ImageParameters DefaultImageParameters() {
  PXKT_ImageParameters params{};
  params.fullRange = 1;
  return params;
}

namespace {

uint64_t RgbSize(uint32_t order, uint32_t n, uint64_t pixels) {
  if (order == PixelOrder::QVARX) {
    if (n <= 10) return 4 * pixels;
    if (n <= 16) return 6 * pixels;
    return 0;
  }
  const uint64_t unit = SizeRuleUnitBytes(n);
  if (order == PixelOrder::RGBA || order == PixelOrder::BGRA) return 4 * unit * pixels;
  return 3 * unit * pixels;
}

uint64_t YCbCrSize(uint32_t sampling, uint32_t order, uint32_t n, uint64_t pixels) {
  const bool qvarx = order == PixelOrder::QVARX;
  switch (sampling) {
    case Sampling::Sampling444:
      if (qvarx) {
        if (n <= 10) return 4 * pixels;
        if (n <= 16) return 6 * pixels;
        return 0;
      }
      return 3 * SizeRuleUnitBytes(n) * pixels;
    case Sampling::Sampling422:
      if (qvarx) return 4 * pixels;
      return 2 * SizeRuleUnitBytes(n) * pixels;
    case Sampling::Sampling420: {
      if (qvarx) {
        // One byte per luma sample plus chroma for an even number of pixels: 5 pixels take 5 + 4 =
        // 9 bytes.
        if (n < 10) return pixels + (pixels & ~uint64_t{1});
        if (n <= 16) return 3 * pixels;
        return 0;
      }
      // Each chroma plane is rounded down on its own: 6 pixels give 6 + 2 x 1 = 8 units, not 9.
      const uint64_t q = pixels + 2 * ChromaPlaneUnits(Sampling::Sampling420, pixels);
      return SizeRuleUnitBytes(n) * q;
    }
    default:
      return 0;
  }
}

uint64_t RawSize(uint32_t order, uint32_t n, uint64_t pixels, uint64_t width, uint64_t height) {
  switch (order) {
    case PixelOrder::PlainRaw:
    case PixelOrder::YOnly:
      return SizeRuleUnitBytes(n) * pixels;
    case PixelOrder::QVARX:
      return RawQVARXLineBytes(static_cast<uint32_t>(width), n) * height;
    case PixelOrder::RGB:
      // Above 10 bits this is the grey preview the raw converters write: three words a sample.
      if (n > 10) return 6 * pixels;
      return RawQVARXLineBytes(width, n) * height;
    case PixelOrder::TalvikRaw:
      switch (n) {
        case 8:
          return pixels;
        case 10:
          // Groups of four samples in 5 bytes run over the whole frame, not line by line: 5 pixels
          // take two groups, 10 bytes.
          return 5 * ((pixels + 3) / 4);
        case 12:
          return 3 * ((pixels + 1) / 2);
        case 16:
          return 2 * pixels;
        default:
          return 0;
      }
    default:
      if (n <= 10) return RawQVARXLineBytes(width, n) * height;
      // Two samples share 4 bytes and every line is padded to a whole pair: a width of 5 takes 12
      // bytes a line.
      return 4 * ((width + 1) / 2) * height;
  }
}

// The size rule for a frame whose pixel count fits 32 bits; no product below can wrap 64 bits.
uint64_t LayoutSize(const PXKT_ImageParameters& params) {
  const uint64_t pixels = PixelCount(params);
  const uint32_t n = params.bitsPerComponent;
  switch (params.colorFormat) {
    case ColorFormat::RGB:
      return RgbSize(params.order, n, pixels);
    case ColorFormat::YCbCr:
      return YCbCrSize(params.sampling, params.order, n, pixels);
    case ColorFormat::Raw:
    case ColorFormat::YOnly:
      return RawSize(params.order, n, pixels, params.width, params.height);
    default:
      return 0;
  }
}

}  // namespace

bool InsideDataModel(const PXKT_ImageParameters& params) {
  // The order of the two tests matters, since LayoutSize relies on the pixel bound. A combination
  // without a layout has size 0 and passes, so true does not promise a usable size.
  return PixelCount(params) <= kMaxFramePixels && LayoutSize(params) <= kMaxFrameBytes;
}

PXKT_Image WithFewEmptyLines(const PXKT_Image& image) {
  PXKT_Image few = image;
  // The new height is 4 to 7 with the old residue: 1080 becomes 4 and 1082 becomes 6.
  if (few.width == 0 && few.height > 8) few.height = 4 + few.height % 4;
  return few;
}

uint64_t RequiredBufferSize(const PXKT_ImageParameters& params) {
  return InsideDataModel(params) ? LayoutSize(params) : 0;
}

}  // namespace pxkt

#include <vector>

#include "convert/rgb_raw_420/device_rgb_layouts.h"
#include "convert/rgb_raw_420/qvatx_split.h"
#include "convert/ycbcr444/chroma_subsample.h"
#include "convert/ycbcr444/qvarx444_repack.h"
#include "convert/ycbcr444/qvarx444_to_rgb.h"
#include "convert/ycbcr444/qvatx444_split.h"
#include "convert/ycbcr444/rgb_ycbcr444.h"
#include "convert/ycbcr444/ycbcr444_repack.h"
#include "engine/converter_registry.h"

namespace pxkt {

namespace {

struct Format {
  uint32_t colorFormat;
  uint32_t sampling;
  uint32_t packing;
  uint32_t order;
  uint32_t alignment;
};

// Every source depth is registered with every destination depth of its row.
struct Row {
  Format source;
  std::vector<uint32_t> sourceDepths;
  Format destination;
  std::vector<uint32_t> destinationDepths;
  ConversionFunction function;
};

using namespace ColorFormat;
using namespace Sampling;
using Alignment::LSB;
using Alignment::MSB;
using Packing::Packed;
using Packing::Planar;

constexpr Format kPackedYCbCr{YCbCr, Sampling444, Packed, PixelOrder::YCbCr, LSB};
constexpr Format kPackedYCbCrMsb{YCbCr, Sampling444, Packed, PixelOrder::YCbCr, MSB};
constexpr Format kPlanarYCbCr{YCbCr, Sampling444, Planar, PixelOrder::YCbCr, LSB};
constexpr Format kPlanar422{YCbCr, Sampling422, Planar, PixelOrder::YCbCr, LSB};
constexpr Format kPlanar420{YCbCr, Sampling420, Planar, PixelOrder::YCbCr, LSB};
constexpr Format kCbY0CrY1{YCbCr, Sampling422, Packed, PixelOrder::CbY0CrY1, LSB};
constexpr Format kQVARX{YCbCr, Sampling444, Packed, PixelOrder::QVARX, MSB};
constexpr Format kCbYCr{YCbCr, Sampling444, Packed, PixelOrder::CbYCr, MSB};
constexpr Format kQVATXHi{YCbCr, Sampling444, Packed, PixelOrder::QVATXHi, MSB};
constexpr Format kQVATXLo{YCbCr, Sampling444, Packed, PixelOrder::QVATXLo, MSB};
constexpr Format kRgb{RGB, Sampling444, Packed, PixelOrder::RGB, LSB};
constexpr Format kRgba{RGB, Sampling444, Packed, PixelOrder::RGBA, LSB};
constexpr Format kBgraMsb{RGB, Sampling444, Packed, PixelOrder::BGRA, MSB};

std::vector<Row> Rows() {
  const std::vector<uint32_t> ycbcrDepths = {8, 10, 12, 16};
  const std::vector<uint32_t> rgbDepths = {6, 8, 10, 12, 16};
  return {
      {kPackedYCbCr, ycbcrDepths, kRgb, ycbcrDepths, ConvertYCbCr444ToRGB},
      {kPackedYCbCrMsb, ycbcrDepths, kRgb, ycbcrDepths, ConvertYCbCr444ToRGB},
      {kPlanarYCbCr, ycbcrDepths, kRgb, ycbcrDepths, ConvertPlanar444ToRGB},
      {kPlanarYCbCr, ycbcrDepths, kRgba, ycbcrDepths, ConvertPlanar444ToRGB},
      {kRgb, rgbDepths, kPackedYCbCr, ycbcrDepths, ConvertRGBToYCbCr444},
      {kRgba, rgbDepths, kPackedYCbCr, ycbcrDepths, ConvertRGBToYCbCr444},
      {kRgb, rgbDepths, kPlanarYCbCr, ycbcrDepths, ConvertRGBToPlanar444},
      {kRgba, rgbDepths, kPlanarYCbCr, ycbcrDepths, ConvertRGBToPlanar444},

      {kPackedYCbCr, ycbcrDepths, kPlanarYCbCr, ycbcrDepths, Packed444ToPlanar444},
      {kPlanarYCbCr, ycbcrDepths, kPackedYCbCr, ycbcrDepths, Planar444ToPacked444},
      {kPackedYCbCr, ycbcrDepths, kPlanar422, ycbcrDepths, Packed444ToPlanar422},
      {kPackedYCbCr, ycbcrDepths, kPlanar420, ycbcrDepths, Packed444ToPlanar420},
      {kPackedYCbCr, ycbcrDepths, kCbY0CrY1, ycbcrDepths, Packed444ToCbY0CrY1},
      {kPlanarYCbCr, ycbcrDepths, kCbY0CrY1, ycbcrDepths, Planar444ToCbY0CrY1},

      {kQVARX, ycbcrDepths, kRgb, ycbcrDepths, ConvertQVARX444ToRGB},

      {kQVARX, ycbcrDepths, kPackedYCbCr, ycbcrDepths, ConvertQVARX444ToYCbCr},
      {kQVARX, {8}, kCbYCr, {16}, ExpandQVARX8},
      {kQVARX, {10}, kCbYCr, {16}, ExpandQVARX10},
      {kQVARX, {12, 16}, kCbYCr, {16}, CopyDeviceFrame},
      {kQVARX, ycbcrDepths, kBgraMsb, {8}, ConvertQVARX444ToBGRA8},
      {kCbYCr, {8}, kPackedYCbCrMsb, {8}, ConvertCbYCrToYCbCr},
      {kCbYCr, {10, 12, 16}, kPackedYCbCrMsb, {16}, ConvertCbYCrToYCbCr},

      {kPackedYCbCrMsb, {8}, kQVATXHi, {16}, SplitYCbCrHiFrom8},
      {kPackedYCbCrMsb, {8}, kQVATXLo, {16}, SplitLoFrom8},
      {kPackedYCbCrMsb, {16}, kQVATXHi, {16}, SplitYCbCrHiFrom16},
      {kPackedYCbCrMsb, {16}, kQVATXLo, {16}, SplitYCbCrLoFrom16},
  };
}

PXKT_ImageParameters KeyOf(const Format& f, uint32_t bits) {
  return MakeKey(bits, f.colorFormat, f.sampling, f.packing, f.order, f.alignment);
}

}  // namespace

void RegisterYCbCr444Group(ConverterRegistry& registry) {
  // The subsamplers' planar 4:2:2 / 4:2:0 keys are registered by no other row, so their place
  // in the group does not change which function a key holds.
  RegisterChromaSubsamplers(registry);
  for (const Row& row : Rows()) {
    for (uint32_t s : row.sourceDepths) {
      for (uint32_t d : row.destinationDepths) {
        registry.RegisterConversion(KeyOf(row.source, s), KeyOf(row.destination, d), row.function);
      }
    }
  }
}

}  // namespace pxkt

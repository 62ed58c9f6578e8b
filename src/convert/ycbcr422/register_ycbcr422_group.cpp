#include <cstdint>
#include <initializer_list>

#include "convert/rgb_raw_420/device_rgb_layouts.h"
#include "convert/rgb_raw_420/qvatx_split.h"
#include "convert/ycbcr422/qvarx422_repack.h"
#include "convert/ycbcr422/qvarx422_to_rgb.h"
#include "convert/ycbcr422/rgb_to_ycbcr422.h"
#include "convert/ycbcr422/ycbcr422_resample.h"
#include "convert/ycbcr422/ycbcr422_to_rgb.h"
#include "engine/converter_registry.h"

namespace pxkt {

namespace {

struct Layout {
  uint32_t colorFormat, sampling, packing, order, alignment;
};

// Depth sets as bit masks: bit n set for n bits per component.
constexpr uint32_t Depths(std::initializer_list<uint32_t> bits) {
  uint32_t mask = 0;
  for (uint32_t b : bits) mask |= 1u << b;
  return mask;
}

constexpr uint32_t k8 = Depths({8});
constexpr uint32_t k16 = Depths({16});
constexpr uint32_t k10To16 = Depths({10, 12, 16});
constexpr uint32_t k8To16 = Depths({8, 10, 12, 16});
constexpr uint32_t k6To16 = Depths({6, 8, 10, 12, 16});

// Every source depth with every destination depth, or only equal depths.
enum class Pairing { All, Equal };

struct Row {
  Layout source;
  uint32_t sourceDepths;
  Layout destination;
  uint32_t destinationDepths;
  Pairing pairing;
  int32_t (*function)(const PXKT_Image&, PXKT_Image&);
};

constexpr Layout kQVARX422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                           PixelOrder::QVARX, Alignment::MSB};
constexpr Layout kCbY0CrY1Lsb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                              PixelOrder::CbY0CrY1, Alignment::LSB};
constexpr Layout kCbY0CrY1Msb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                              PixelOrder::CbY0CrY1, Alignment::MSB};
constexpr Layout kQVARX422Lsb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                              PixelOrder::QVARX, Alignment::LSB};
constexpr Layout kPlanar422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Planar,
                            PixelOrder::YCbCr, Alignment::LSB};
constexpr Layout kPlanar420{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                            PixelOrder::YCbCr, Alignment::LSB};
constexpr Layout kPacked444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                            PixelOrder::YCbCr, Alignment::LSB};
constexpr Layout kPlanar444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                            PixelOrder::YCbCr, Alignment::LSB};
constexpr Layout kCbYCr16{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                          PixelOrder::CbYCr, Alignment::MSB};
constexpr Layout kQVATXHi422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                             PixelOrder::QVATXHi, Alignment::MSB};
constexpr Layout kQVATXLo422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                             PixelOrder::QVATXLo, Alignment::MSB};
constexpr Layout kRgbLsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGB,
                         Alignment::LSB};
constexpr Layout kRgbMsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGB,
                         Alignment::MSB};
constexpr Layout kRgbaLsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                          PixelOrder::RGBA, Alignment::LSB};
constexpr Layout kBgraMsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                          PixelOrder::BGRA, Alignment::MSB};

const Row kRows[] = {
    // Capture layout to RGB.
    {kQVARX422, k8To16, kRgbLsb, k8To16, Pairing::All, &ConvertQVARX422ToRGB},
    {kQVARX422, k8To16, kBgraMsb, k8, Pairing::All, &ConvertQVARX422ToBGRA8},
    // Capture and transmit repacking.
    {kQVARX422, k8To16, kCbY0CrY1Lsb, k8To16, Pairing::Equal, &ConvertQVARX422ToCbY0CrY1},
    {kCbY0CrY1Lsb, k8, kQVARX422, k8, Pairing::All, &ConvertCbY0CrY1ToQVARX422},
    {kQVARX422, k8To16, kCbYCr16, k16, Pairing::All, &ConvertQVARX422ToCbYCr16},
    {kCbY0CrY1Msb, k8To16, kQVATXHi422, k16, Pairing::All, &CopyDeviceFrame},
    // A 4:2:2 frame's "QVATX Lo" part holds no bits of its values: the all-zero content.
    {kCbY0CrY1Msb, k8To16, kQVATXLo422, k16, Pairing::All, &SplitLoFrom8},
    // Plain 4:2:2 to RGB.
    {kCbY0CrY1Lsb, k6To16, kRgbLsb, k6To16, Pairing::All, &ConvertCbY0CrY1ToRGB},
    {kCbY0CrY1Msb, k6To16, kRgbLsb, k6To16, Pairing::All, &ConvertCbY0CrY1ToRGB},
    {kPlanar422, k8To16, kRgbLsb, k8To16, Pairing::All, &ConvertYCbCr422PlanarToRGB},
    {kPlanar422, k8To16, kRgbaLsb, k8To16, Pairing::All, &ConvertYCbCr422PlanarToRGB},
    // RGB to 4:2:2; an 8-bit source has no "QVARX" destination.
    {kRgbLsb, k8, kCbY0CrY1Lsb, k8To16, Pairing::All, &ConvertRGBToYCbCr422Packed},
    {kRgbMsb, k8, kCbY0CrY1Lsb, k8To16, Pairing::All, &ConvertRGBToYCbCr422Packed},
    {kRgbLsb, k10To16, kCbY0CrY1Lsb, k8To16, Pairing::All, &ConvertRGBToYCbCr422Packed},
    {kRgbLsb, k10To16, kQVARX422Lsb, k8To16, Pairing::All, &ConvertRGBToYCbCr422Packed},
    {kRgbaLsb, k10To16, kCbY0CrY1Lsb, k8To16, Pairing::All, &ConvertRGBToYCbCr422Packed},
    {kRgbaLsb, k10To16, kQVARX422Lsb, k8To16, Pairing::All, &ConvertRGBToYCbCr422Packed},
    {kRgbLsb, k8To16, kPlanar422, k8To16, Pairing::All, &ConvertRGBToYCbCr422Planar},
    {kRgbaLsb, k8To16, kPlanar422, k8To16, Pairing::All, &ConvertRGBToYCbCr422Planar},
    // Resampling and repacking.
    {kCbY0CrY1Lsb, k8To16, kPacked444, k8To16, Pairing::All, &ConvertCbY0CrY1To444Packed},
    {kCbY0CrY1Lsb, k8To16, kPlanar444, k8To16, Pairing::All, &ConvertCbY0CrY1To444Planar},
    {kCbY0CrY1Lsb, k8To16, kPlanar422, k8To16, Pairing::All, &ConvertCbY0CrY1ToPlanar422},
    {kCbY0CrY1Lsb, k8To16, kPlanar420, k8To16, Pairing::All, &ConvertCbY0CrY1ToPlanar420},
    {kPlanar422, k8To16, kCbY0CrY1Lsb, k8To16, Pairing::All, &ConvertPlanar422ToCbY0CrY1},
    {kPlanar422, k8To16, kPacked444, k8To16, Pairing::All, &ConvertPlanar422To444Packed},
    {kPlanar422, k8To16, kPlanar444, k8To16, Pairing::All, &ConvertPlanar422To444Planar},
    {kPlanar422, k8To16, kPlanar420, k8To16, Pairing::All, &ConvertPlanar422ToPlanar420},
};

PXKT_ImageParameters KeyOf(const Layout& l, uint32_t bits) {
  return MakeKey(bits, l.colorFormat, l.sampling, l.packing, l.order, l.alignment);
}

}  // namespace

void RegisterYCbCr422Group(ConverterRegistry& registry) {
  for (const Row& row : kRows) {
    for (uint32_t s = 1; s <= 16; ++s) {
      if ((row.sourceDepths >> s & 1u) == 0) continue;
      for (uint32_t d = 1; d <= 16; ++d) {
        if ((row.destinationDepths >> d & 1u) == 0) continue;
        if (row.pairing == Pairing::Equal && s != d) continue;
        registry.RegisterConversion(KeyOf(row.source, s), KeyOf(row.destination, d), row.function);
      }
    }
  }
}

}  // namespace pxkt

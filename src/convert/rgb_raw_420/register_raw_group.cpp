#include "convert/rgb_raw_420/bayer_preview.h"
#include "convert/rgb_raw_420/raw_to_grey.h"
#include "convert/rgb_raw_420/rgb_raw_registration.h"

namespace pxkt {

namespace {

constexpr RowFormat Packed(uint32_t colorFormat, uint32_t sampling, uint32_t order,
                           uint32_t alignment) {
  return {colorFormat, sampling, Packing::Packed, order, alignment};
}

}  // namespace

void RegisterRawGroup(ConverterRegistry& registry) {
  using ColorFormat::Raw;
  using Sampling::Sampling444;
  using Sampling::Unspecified;
  constexpr uint32_t kMsb = Alignment::MSB;
  constexpr uint32_t kLsb = Alignment::LSB;
  const RowFormat greyRgb = Packed(ColorFormat::RGB, Sampling444, PixelOrder::RGB, kLsb);
  const RowFormat rawQVARX = Packed(Raw, Sampling444, PixelOrder::QVARX, kMsb);
  const RowFormat plainRawMsb = Packed(Raw, Unspecified, PixelOrder::PlainRaw, kMsb);
  const std::vector<uint32_t> rgbDepths = {6, 8, 10, 12, 16};
  const std::vector<uint32_t> qvarxDepths = {6, 7, 8, 10, 12, 14, 16};
  RegisterRows(
      registry,
      {
          // The grey converter keys raw "QVARX" frames without sampling, luma ones with 4:4:4.
          {Packed(Raw, Unspecified, PixelOrder::QVARX, kMsb), greyRgb, qvarxDepths, rgbDepths,
           ConvertRawQVARXToGrey},
          {Packed(ColorFormat::YOnly, Sampling444, PixelOrder::QVARX, kMsb), greyRgb, qvarxDepths,
           rgbDepths, ConvertRawQVARXToGrey},
          {Packed(Raw, Unspecified, PixelOrder::PlainRaw, kLsb),
           greyRgb,
           rgbDepths,
           {8},
           SamplesToGrey8},
          {Packed(ColorFormat::YOnly, Unspecified, PixelOrder::YOnly, kLsb),
           greyRgb,
           rgbDepths,
           {8},
           SamplesToGrey8},
          {Packed(Raw, Unspecified, PixelOrder::TalvikRaw, Alignment::Unknown),
           greyRgb,
           {8, 10, 12, 16},
           {8},
           TalvikRawToGrey8},
          {plainRawMsb,
           Packed(ColorFormat::RGB, Sampling444, PixelOrder::BGRA, kMsb),
           rgbDepths,
           {8},
           PlainRawToBGRA8},
          {plainRawMsb, greyRgb, rgbDepths, {8}, PlainRawToGrey8},
          {rawQVARX,
           Packed(ColorFormat::RGB, Sampling444, PixelOrder::RGB, kMsb),
           rgbDepths,
           {8},
           RawQVARXToGreyMSB8},
          {rawQVARX,
           Packed(Raw, Sampling444, PixelOrder::RGB, kMsb),
           rgbDepths,
           {16},
           RawQVARXToGrey16},
          {rawQVARX,
           Packed(Raw, Sampling444, PixelOrder::PlainRaw, kMsb),
           {6, 8},
           {8},
           RawQVARXToPlainRaw},
          {rawQVARX,
           Packed(Raw, Sampling444, PixelOrder::PlainRaw, kMsb),
           {10, 12, 16},
           {16},
           RawQVARXToPlainRaw},
          {rawQVARX,
           Packed(ColorFormat::RGB, Sampling444, PixelOrder::BGRA, kMsb),
           rgbDepths,
           {8},
           BayerToBGRA8},
      });
}

}  // namespace pxkt

/*
 * Enters the raw and "QVARX" luma sources, with their grey, BGRA and plain raw destinations, into
 * the converter registry. RegisterRawGroup names the formats and depth sets, then hands
 * RegisterRows a table that it expands into one registration per pair of source and destination
 * depth. No pixel is touched here: a row only ties a key pair to a function pointer.
 */
#include "convert/rgb_raw_420/bayer_preview.h"
#include "convert/rgb_raw_420/raw_to_grey.h"
#include "convert/rgb_raw_420/rgb_raw_registration.h"

namespace pxkt {

namespace {

// The arguments skip the packing field, which is fixed here. They are all uint32_t, so two swapped
// ones still compile and yield another key.
constexpr RowFormat Packed(uint32_t colorFormat, uint32_t sampling, uint32_t order,
                           uint32_t alignment) {
  return {colorFormat, sampling, Packing::Packed, order, alignment};
}

}  // namespace

void RegisterRawGroup(ConverterRegistry& registry) {
  using ColorFormat::Raw;
  using ColorFormat::YOnly;
  using Sampling::Sampling444;
  using Sampling::Unspecified;
  constexpr uint32_t kMsb = Alignment::MSB;
  constexpr uint32_t kLsb = Alignment::LSB;
  // The grey converter keys raw "QVARX" frames without sampling, luma ones with 4:4:4.
  const RowFormat rawQVARXGrey = Packed(Raw, Unspecified, PixelOrder::QVARX, kMsb);
  const RowFormat lumaQVARX = Packed(YOnly, Sampling444, PixelOrder::QVARX, kMsb);
  // Differs from rawQVARXGrey in sampling alone, which is enough to keep the two apart as keys.
  const RowFormat rawQVARX = Packed(Raw, Sampling444, PixelOrder::QVARX, kMsb);
  const RowFormat plainRawLsb = Packed(Raw, Unspecified, PixelOrder::PlainRaw, kLsb);
  const RowFormat plainRawMsb = Packed(Raw, Unspecified, PixelOrder::PlainRaw, kMsb);
  const RowFormat lumaLsb = Packed(YOnly, Unspecified, PixelOrder::YOnly, kLsb);
  const RowFormat talvikRaw = Packed(Raw, Unspecified, PixelOrder::TalvikRaw, Alignment::Unknown);
  const RowFormat rgbLsb = Packed(ColorFormat::RGB, Sampling444, PixelOrder::RGB, kLsb);
  const RowFormat rgbMsb = Packed(ColorFormat::RGB, Sampling444, PixelOrder::RGB, kMsb);
  const RowFormat bgraMsb = Packed(ColorFormat::RGB, Sampling444, PixelOrder::BGRA, kMsb);
  const RowFormat rawRgbMsb = Packed(Raw, Sampling444, PixelOrder::RGB, kMsb);
  const RowFormat rawPlainMsb = Packed(Raw, Sampling444, PixelOrder::PlainRaw, kMsb);
  const std::vector<uint32_t> depths = {6, 8, 10, 12, 16};
  // Adds 7 and 14 to `depths`, so a row crossing the two sets makes 7 x 5 = 35 registrations.
  const std::vector<uint32_t> qvarxDepths = {6, 7, 8, 10, 12, 14, 16};
  const std::vector<uint32_t> talvikDepths = {8, 10, 12, 16};
  const std::vector<uint32_t> only8 = {8};
  const std::vector<uint32_t> only16 = {16};
  // RawQVARXToPlainRaw needs two rows because its destination depth follows the source: 6 and 8 go
  // to 8, while 10, 12 and 16 go to 16. Merged into one row, the sets would also register pairs
  // such as 6 to 16.
  RegisterRows(registry, {
                             {rawQVARXGrey, rgbLsb, qvarxDepths, depths, ConvertRawQVARXToGrey},
                             {lumaQVARX, rgbLsb, qvarxDepths, depths, ConvertRawQVARXToGrey},
                             {plainRawLsb, rgbLsb, depths, only8, SamplesToGrey8},
                             {lumaLsb, rgbLsb, depths, only8, SamplesToGrey8},
                             {talvikRaw, rgbLsb, talvikDepths, only8, TalvikRawToGrey8},
                             {plainRawMsb, bgraMsb, depths, only8, PlainRawToBGRA8},
                             {plainRawMsb, rgbLsb, depths, only8, PlainRawToGrey8},
                             {rawQVARX, rgbMsb, depths, only8, RawQVARXToGreyMSB8},
                             {rawQVARX, rawRgbMsb, depths, only16, RawQVARXToGrey16},
                             {rawQVARX, rawPlainMsb, {6, 8}, only8, RawQVARXToPlainRaw},
                             {rawQVARX, rawPlainMsb, {10, 12, 16}, only16, RawQVARXToPlainRaw},
                             {rawQVARX, bgraMsb, depths, only8, BayerToBGRA8},
                         });
}

}  // namespace pxkt

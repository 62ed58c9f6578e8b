/*
 * Enters the conversions that start from packed RGB layouts into the converter registry:
 * reorderings and depth changes, luma extraction and the device layouts. Rgb and Luma build the
 * format halves of the keys, and RegisterRows crosses the depth sets of each table row. Several
 * rows share one function, which receives just the two images and so has to learn order, depth and
 * alignment from them.
 */
#include "convert/rgb_raw_420/device_rgb_layouts.h"
#include "convert/rgb_raw_420/qvatx_split.h"
#include "convert/rgb_raw_420/rgb_order_depth.h"
#include "convert/rgb_raw_420/rgb_raw_registration.h"
#include "convert/rgb_raw_420/rgb_to_luma.h"

namespace pxkt {

namespace {

// Order and alignment are what tells the RGB formats of this table apart; the other fields are
// fixed. Both parameters are uint32_t, so swapping them compiles.
constexpr RowFormat Rgb(uint32_t order, uint32_t alignment) {
  return {ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, alignment};
}

// Planar, unlike the packed YOnly formats of the raw group, so the two groups' luma keys differ.
constexpr RowFormat Luma(uint32_t sampling) {
  return {ColorFormat::YOnly, sampling, Packing::Planar, PixelOrder::YOnly, Alignment::LSB};
}

constexpr uint32_t kMsb = Alignment::MSB;
constexpr uint32_t kLsb = Alignment::LSB;

}  // namespace

// PixelOrder is opened for the short names in the table. ColorFormat has an RGB of its own, so
// opening it here as well would make the plain name RGB ambiguous; the helpers above qualify it
// instead.
void RegisterRgbGroup(ConverterRegistry& registry) {
  using namespace PixelOrder;
  // Crossed with itself this gives 25 depth pairs per row, equal depths such as 8 to 8 included.
  const std::vector<uint32_t> all = {6, 8, 10, 12, 16};
  // Where a format pair appears in several rows, their depth sets must stay disjoint, so that a
  // key pair has one function. "QVARX" to BGRA, for example, is split by source depth: 6 and 8 are
  // copied, 10 goes to DropLowBitsQVARX10, and 12 and 16 go to TakeHighBytesBGR16. A depth added
  // to one of these rows has to be absent from its siblings.
  RegisterRows(
      registry,
      {
          {Rgb(QVARX, kMsb), Rgb(RGB, kLsb), all, all, ConvertQVARXToRGB},
          {Rgb(RGB, kLsb), Rgb(RGB, kLsb), all, all, ConvertRGBToRGB},
          {Rgb(RGB, kLsb), Rgb(RGBA, kLsb), all, all, ConvertRGBToRGB},
          {Rgb(RGB, kMsb), Rgb(RGB, kLsb), all, all, ConvertRGBToRGB},
          {Rgb(RGB, kMsb), Rgb(RGBA, kLsb), all, all, ConvertRGBToRGB},
          {Rgb(RGBA, kLsb), Rgb(RGB, kLsb), all, all, ConvertRGBToRGB},
          {Rgb(RGBA, kLsb), Rgb(RGBA, kLsb), all, all, ConvertRGBToRGB},
          {Rgb(RGBA, kMsb), Rgb(RGB, kLsb), all, all, ConvertRGBToRGB},
          {Rgb(RGBA, kMsb), Rgb(RGBA, kLsb), all, all, ConvertRGBToRGB},
          {Rgb(BGR, kLsb), Rgb(RGB, kLsb), all, all, ConvertBGRToRGB},
          {Rgb(BGR, kMsb), Rgb(RGB, kLsb), all, all, ConvertBGRToRGB},
          {Rgb(BGRA, kLsb), Rgb(RGB, kLsb), all, all, ConvertBGRToRGB},
          {Rgb(BGRA, kMsb), Rgb(RGB, kLsb), all, all, ConvertBGRToRGB},
          {Rgb(RGB, kLsb), Rgb(BGR, kLsb), all, all, ConvertRGBToBGR},
          {Rgb(RGB, kLsb), Rgb(BGR, kMsb), all, all, ConvertRGBToBGR},
          {Rgb(RGB, kLsb), Rgb(BGRA, kLsb), all, all, ConvertRGBToBGR},
          {Rgb(RGB, kLsb), Rgb(BGRA, kMsb), all, all, ConvertRGBToBGR},

          // The luma plane's sampling field is part of the key only: the plane is always full size.
          {Rgb(RGB, kLsb), Luma(Sampling::Sampling444), all, all, ConvertRGBToLuma},
          {Rgb(RGB, kLsb), Luma(Sampling::Sampling422), all, all, ConvertRGBToLuma},
          {Rgb(RGB, kLsb), Luma(Sampling::Sampling420), all, all, ConvertRGBToLuma},
          {Rgb(RGB, kLsb), Luma(Sampling::Unspecified), all, all, ConvertRGBToLuma},

          {Rgb(QVARX, kMsb), Rgb(BGRA, kMsb), {6, 8}, {8}, CopyDeviceFrame},
          {Rgb(QVARX, kMsb), Rgb(BGR, kMsb), {12, 16}, {16}, CopyDeviceFrame},
          {Rgb(BGRA, kMsb), Rgb(BGRA, kMsb), {10}, {8}, DropLowBitsQVARX10},
          {Rgb(QVARX, kMsb), Rgb(BGRA, kMsb), {10}, {8}, DropLowBitsQVARX10},
          {Rgb(BGR, kMsb), Rgb(BGRA, kMsb), {10, 12, 16}, {8}, TakeHighBytesBGR16},
          {Rgb(QVARX, kMsb), Rgb(BGRA, kMsb), {12, 16}, {8}, TakeHighBytesBGR16},
          {Rgb(QVARX, kMsb), Rgb(BGR, kMsb), {6}, {16}, ExpandQVARX6},
          {Rgb(QVARX, kMsb), Rgb(BGR, kMsb), {8}, {16}, ExpandQVARX8},
          {Rgb(QVARX, kMsb), Rgb(BGR, kMsb), {10}, {16}, ExpandQVARX10},
          {Rgb(RGB, kMsb), Rgb(QVATXHi, kMsb), {8}, {16}, SplitHiFrom8},
          {Rgb(RGBA, kMsb), Rgb(QVATXHi, kMsb), {8}, {16}, SplitHiFrom8},
          {Rgb(RGB, kMsb), Rgb(QVATXLo, kMsb), {8}, {16}, SplitLoFrom8},
          {Rgb(RGBA, kMsb), Rgb(QVATXLo, kMsb), {8}, {16}, SplitLoFrom8},
          {Rgb(RGB, kMsb), Rgb(QVATXHi, kMsb), {16}, {16}, SplitHiFrom16},
          {Rgb(RGB, kMsb), Rgb(QVATXLo, kMsb), {16}, {16}, SplitLoFrom16},
      });
}

}  // namespace pxkt

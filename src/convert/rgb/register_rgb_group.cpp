/*
 * Declares which RGB conversions exist by handing one constant table to the converter registry. A
 * row joins a source key and its depths to a destination key and its depths, then names the
 * converter and, for some rows, the row kernels it may use. No pixel is touched here: the
 * converters work from the image records they are given and never see the row, so a row must stay
 * within what its converter accepts. The small key builders and depth sets above the table keep
 * the rows short and their depth ranges consistent.
 */
#include "convert/rgb/device_rgb_layouts.h"
#include "convert/rgb/qvatx_split.h"
#include "convert/rgb/rgb_order_depth.h"
#include "convert/rgb/rgb_to_luma.h"
#include "engine/registration.h"

namespace pxkt {

namespace {

// Sampling and packing are fixed, so RGB keys differ only in order and alignment. Both parameters
// are uint32_t, so swapped arguments would still compile. Depth is not in the key; the DepthSet
// beside it in a row carries it.
constexpr LayoutKey Rgb(uint32_t order, uint32_t alignment) {
  return {ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, alignment};
}

// The luma plane's sampling field is part of the key only: the plane is always full size.
constexpr LayoutKey Luma(uint32_t sampling) {
  return {ColorFormat::YOnly, sampling, Packing::Planar, PixelOrder::YOnly, Alignment::LSB};
}

constexpr uint32_t kMsb = Alignment::MSB;
// ConvertBGRToRGB returns kErrMismatch unless its destination is LSB, and ConvertRGBToBGR unless
// its source is, so their rows must keep kLsb on that side.
constexpr uint32_t kLsb = Alignment::LSB;
// Depth 9 is absent, and ConvertQVARXToRGB returns kErrMismatch for it.
constexpr DepthSet kAll(6, 8, 10, 12, 16);
// Each row passes this same value, so depths are narrowed only through a row's two DepthSets.
constexpr Pairing kEvery = Pairing::All;
// Byte-stored sources widened to words in an unchanged layout go through the vector kernel.
constexpr KernelUse kWiden{"BytesToScaledWordsRow", DepthSet(6, 8), DepthSet(10, 12, 16)};
// 8- and 16-bit RGB to 8-bit luma rescales to bytes for the 8-bit row; so do the other depths'
// runs within their depth, which random frames seldom have. The rest takes the block matrix.
constexpr KernelUse kLuma8{"RGB8ToPlanar420Row", DepthSet(8, 16), DepthSet(8)};
// Listed only on the kWords luma rows, after kLuma8. There 16 to 8 bits falls under both uses,
// while 12 to 8 falls under this one alone.
constexpr KernelUse kLumaBlocks{"RgbToYCbCrBlockRow", kAll, kAll};
// Byte-stored RGB to byte-stored luma goes straight between the frames.
constexpr DepthSet kBytes(6, 8);
// Together with kBytes this must split kAll without overlap, since the luma rows divide depths by
// it: 8 to 12 bits matches only the bytes-to-words row, 12 to 6 only the words-to-all row.
constexpr DepthSet kWords(10, 12, 16);
constexpr KernelUse kLumaBytes{"RGBBytesToLumaBytesRow", kBytes, kBytes};
constexpr KernelUse kLumaWords{"RGBBytesToLumaWordsRow", kBytes, kWords};

using namespace PixelOrder;

// Converters test for one order and treat any other as their default: ConvertRGBToRGB and
// SplitHiFrom8 read whatever is not RGBA as three units per pixel, so a row with a new order would
// run with the wrong layout instead of failing. SplitHiFrom16 and SplitLoFrom16 step 6 bytes per
// pixel, hence no RGBA row at 16 bits. Rows sharing both keys keep their depths disjoint: QVARX to
// 8-bit BGRA copies 6 and 8, drops low bits at 10 and takes high bytes at 12 and 16.
const ConversionRow kRows[] = {
    {Rgb(QVARX, kMsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertQVARXToRGB)},
    {Rgb(RGB, kLsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToRGB), kWiden},
    {Rgb(RGB, kLsb), kAll, Rgb(RGBA, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToRGB)},
    {Rgb(RGB, kMsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToRGB), kWiden},
    {Rgb(RGB, kMsb), kAll, Rgb(RGBA, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToRGB)},
    {Rgb(RGBA, kLsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToRGB)},
    {Rgb(RGBA, kLsb), kAll, Rgb(RGBA, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToRGB)},
    {Rgb(RGBA, kMsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToRGB)},
    {Rgb(RGBA, kMsb), kAll, Rgb(RGBA, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToRGB)},
    {Rgb(BGR, kLsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertBGRToRGB)},
    {Rgb(BGR, kMsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertBGRToRGB)},
    {Rgb(BGRA, kLsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertBGRToRGB)},
    {Rgb(BGRA, kMsb), kAll, Rgb(RGB, kLsb), kAll, kEvery, PXKT_NAMED(ConvertBGRToRGB)},
    {Rgb(RGB, kLsb), kAll, Rgb(BGR, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToBGR)},
    {Rgb(RGB, kLsb), kAll, Rgb(BGR, kMsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToBGR)},
    {Rgb(RGB, kLsb), kAll, Rgb(BGRA, kLsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToBGR)},
    {Rgb(RGB, kLsb), kAll, Rgb(BGRA, kMsb), kAll, kEvery, PXKT_NAMED(ConvertRGBToBGR)},

    {Rgb(RGB, kLsb), kBytes, Luma(Sampling::Sampling444), kBytes, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLuma8, kLumaBytes},
    {Rgb(RGB, kLsb), kBytes, Luma(Sampling::Sampling444), kWords, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLumaWords},
    {Rgb(RGB, kLsb), kWords, Luma(Sampling::Sampling444), kAll, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLuma8, kLumaBlocks},
    {Rgb(RGB, kLsb), kBytes, Luma(Sampling::Sampling422), kBytes, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLuma8, kLumaBytes},
    {Rgb(RGB, kLsb), kBytes, Luma(Sampling::Sampling422), kWords, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLumaWords},
    {Rgb(RGB, kLsb), kWords, Luma(Sampling::Sampling422), kAll, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLuma8, kLumaBlocks},
    {Rgb(RGB, kLsb), kBytes, Luma(Sampling::Sampling420), kBytes, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLuma8, kLumaBytes},
    {Rgb(RGB, kLsb), kBytes, Luma(Sampling::Sampling420), kWords, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLumaWords},
    {Rgb(RGB, kLsb), kWords, Luma(Sampling::Sampling420), kAll, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLuma8, kLumaBlocks},
    {Rgb(RGB, kLsb), kBytes, Luma(Sampling::Unspecified), kBytes, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLuma8, kLumaBytes},
    {Rgb(RGB, kLsb), kBytes, Luma(Sampling::Unspecified), kWords, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLumaWords},
    {Rgb(RGB, kLsb), kWords, Luma(Sampling::Unspecified), kAll, kEvery,
     PXKT_NAMED(ConvertRGBToLuma), kLuma8, kLumaBlocks},

    {Rgb(QVARX, kMsb), DepthSet(6, 8), Rgb(BGRA, kMsb), DepthSet(8), kEvery,
     PXKT_NAMED(CopyDeviceFrame)},
    {Rgb(QVARX, kMsb), DepthSet(12, 16), Rgb(BGR, kMsb), DepthSet(16), kEvery,
     PXKT_NAMED(CopyDeviceFrame)},
    {Rgb(BGRA, kMsb), DepthSet(10), Rgb(BGRA, kMsb), DepthSet(8), kEvery,
     PXKT_NAMED(DropLowBitsQVARX10)},
    {Rgb(QVARX, kMsb), DepthSet(10), Rgb(BGRA, kMsb), DepthSet(8), kEvery,
     PXKT_NAMED(DropLowBitsQVARX10)},
    {Rgb(BGR, kMsb), DepthSet(10, 12, 16), Rgb(BGRA, kMsb), DepthSet(8), kEvery,
     PXKT_NAMED(TakeHighBytesBGR16)},
    {Rgb(QVARX, kMsb), DepthSet(12, 16), Rgb(BGRA, kMsb), DepthSet(8), kEvery,
     PXKT_NAMED(TakeHighBytesBGR16)},
    {Rgb(QVARX, kMsb), DepthSet(6), Rgb(BGR, kMsb), DepthSet(16), kEvery, PXKT_NAMED(ExpandQVARX6)},
    {Rgb(QVARX, kMsb), DepthSet(8), Rgb(BGR, kMsb), DepthSet(16), kEvery, PXKT_NAMED(ExpandQVARX8)},
    {Rgb(QVARX, kMsb), DepthSet(10), Rgb(BGR, kMsb), DepthSet(16), kEvery,
     PXKT_NAMED(ExpandQVARX10)},
    {Rgb(RGB, kMsb), DepthSet(8), Rgb(QVATXHi, kMsb), DepthSet(16), kEvery,
     PXKT_NAMED(SplitHiFrom8)},
    {Rgb(RGBA, kMsb), DepthSet(8), Rgb(QVATXHi, kMsb), DepthSet(16), kEvery,
     PXKT_NAMED(SplitHiFrom8)},
    {Rgb(RGB, kMsb), DepthSet(8), Rgb(QVATXLo, kMsb), DepthSet(16), kEvery,
     PXKT_NAMED(SplitLoFrom8)},
    {Rgb(RGBA, kMsb), DepthSet(8), Rgb(QVATXLo, kMsb), DepthSet(16), kEvery,
     PXKT_NAMED(SplitLoFrom8)},
    {Rgb(RGB, kMsb), DepthSet(16), Rgb(QVATXHi, kMsb), DepthSet(16), kEvery,
     PXKT_NAMED(SplitHiFrom16)},
    {Rgb(RGB, kMsb), DepthSet(16), Rgb(QVATXLo, kMsb), DepthSet(16), kEvery,
     PXKT_NAMED(SplitLoFrom16)},
};

}  // namespace

// The whole array is passed, so a new row needs no change here, and its static storage outlives
// the call.
void RegisterRgbGroup(ConverterRegistry& registry) { RegisterConversions(registry, kRows); }

}  // namespace pxkt

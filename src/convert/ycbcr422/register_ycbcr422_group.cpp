/*
 * Lists the conversions of the 4:2:2 group as constant data and hands them to the converter
 * registry; no pixels are touched here. Layout keys and depth sets come first, then a table that
 * joins a source key and depths to a destination key and depths, a converter and the fast kernels
 * it may use. One converter can serve several rows, because it reads order and depth from the
 * images it is given. The depth sets decide which requests a row covers, so they have to agree
 * with what the converter accepts.
 */
#include "convert/rgb/device_rgb_layouts.h"
#include "convert/rgb/qvatx_split.h"
#include "convert/ycbcr422/qvarx422_repack.h"
#include "convert/ycbcr422/qvarx422_to_rgb.h"
#include "convert/ycbcr422/rgb_to_ycbcr422.h"
#include "convert/ycbcr422/ycbcr422_resample.h"
#include "convert/ycbcr422/ycbcr422_to_rgb.h"
#include "engine/registration.h"

namespace pxkt {

namespace {

// These sets list single depths, not ranges: k10To16 holds 10, 12 and 16, so 14 bits is in none of
// them.
constexpr DepthSet k8(8);
constexpr DepthSet k16(16);
constexpr DepthSet k10To16(10, 12, 16);
constexpr DepthSet k8To16(8, 10, 12, 16);
constexpr DepthSet k6To16(6, 8, 10, 12, 16);
// Equal to k10To16, used for the destination side of the QVARX to RGB block kernel. It leaves out
// 8 because 8-bit destinations branch to the fixed-point path before the block kernel is tried.
constexpr DepthSet k10To16Out(10, 12, 16);

// The colour block kernels, on the depth pairs no 8-bit lane kernel takes (a row's first kernel
// is named where both sets cover a pair).
constexpr const char* kPairsToRgbBlock = "YCbCrPairsToRgbBlockRow";
constexpr const char* kFromRgbBlock = "RgbToYCbCrBlockRow";
// 16-bit RGB to 8 bits rescales to bytes for the 8-bit rows (so do the other depths' runs within
// their depth, which random frames seldom have).
constexpr KernelUse kToCbY0CrY1From16{"RGB8ToCbY0CrY1Row", k16, k8};

// Each value sits in the high bits of a 16-bit word, even at 8 bits. A 10-bit 512 is stored as 512
// << 6 = 32768, and ConvertQVARX422ToCbY0CrY1 shifts it down by 16 - 10 = 6 to get 512 back.
constexpr LayoutKey kQVARX422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                              PixelOrder::QVARX, Alignment::MSB};
// Units are bytes at 8 bits and 16-bit words above that, so a pixel takes 2 or 4 bytes.
constexpr LayoutKey kCbY0CrY1Lsb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                 PixelOrder::CbY0CrY1, Alignment::LSB};
constexpr LayoutKey kCbY0CrY1Msb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                 PixelOrder::CbY0CrY1, Alignment::MSB};
// Not interchangeable with kQVARX422 above 8 bits: the RGB converter leaves deeper values in the
// low bits, so a 10-bit 512 stays 512. Only 8-bit values are shifted up by 8, 200 becoming 51200.
// No row reads this key as a source.
constexpr LayoutKey kQVARX422Lsb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                 PixelOrder::QVARX, Alignment::LSB};
// From RGB, this layout takes a pair's chroma from the odd pixel, while the packed layouts take it
// from the even one, so the two outputs differ in chroma for the same frame.
constexpr LayoutKey kPlanar422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Planar,
                               PixelOrder::YCbCr, Alignment::LSB};
constexpr LayoutKey kPlanar420{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                               PixelOrder::YCbCr, Alignment::LSB};
constexpr LayoutKey kPacked444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                               PixelOrder::YCbCr, Alignment::LSB};
constexpr LayoutKey kPlanar444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                               PixelOrder::YCbCr, Alignment::LSB};
// Each 8-byte source group becomes two pixels of 6 bytes that repeat its chroma. The words are
// copied unshifted from an MSB-aligned source, hence MSB here and 16 bits as the only destination
// depth.
constexpr LayoutKey kCbYCr16{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                             PixelOrder::CbYCr, Alignment::MSB};
constexpr LayoutKey kQVATXHi422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                PixelOrder::QVATXHi, Alignment::MSB};
constexpr LayoutKey kQVATXLo422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                PixelOrder::QVATXLo, Alignment::MSB};
constexpr LayoutKey kRgbLsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                            PixelOrder::RGB, Alignment::LSB};
// At 8 bits a value fills its byte, so alignment changes nothing and this key shares the converter
// and kernels of the 8-bit kRgbLsb row.
constexpr LayoutKey kRgbMsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                            PixelOrder::RGB, Alignment::MSB};
// The RGB converters step 4 units a pixel for this order and 3 otherwise. As an 8-bit source it
// has a row to kPlanar422 only.
constexpr LayoutKey kRgbaLsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                             PixelOrder::RGBA, Alignment::LSB};
// The fourth byte is written as 0, not as opaque alpha. At 4 bytes a pixel the frame is as large
// as its QVARX source, and the converter insists on equal sizes.
constexpr LayoutKey kBgraMsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                             PixelOrder::BGRA, Alignment::MSB};

// The repacking row from kQVARX422 to kCbY0CrY1Lsb needs Pairing::Equal: its converter writes
// bytes only when both depths are 8, so a 16-bit source with a 2-byte-a-pixel 8-bit destination
// would fail its size check. Kernel entries must follow the conditions inside the converters,
// which choose their kernel themselves at run time; ConvertQVARX422ToRGB, for one, asks
// ActiveFastKernels.
const ConversionRow kRows[] = {
    // Capture layout to RGB.
    {kQVARX422,
     k8To16,
     kRgbLsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertQVARX422ToRGB),
     {"QVARX422ToRGB8Row", k8To16, k8},
     {kPairsToRgbBlock, k8To16, k10To16Out}},
    {kQVARX422,
     k8To16,
     kBgraMsb,
     k8,
     Pairing::All,
     PXKT_NAMED(ConvertQVARX422ToBGRA8),
     {"CbY0CrY1ToRGB8Row", k8To16, k8}},
    // Capture and transmit repacking.
    {kQVARX422, k8To16, kCbY0CrY1Lsb, k8To16, Pairing::Equal,
     PXKT_NAMED(ConvertQVARX422ToCbY0CrY1)},
    {kCbY0CrY1Lsb, k8, kQVARX422, k8, Pairing::All, PXKT_NAMED(ConvertCbY0CrY1ToQVARX422)},
    {kQVARX422, k8To16, kCbYCr16, k16, Pairing::All, PXKT_NAMED(ConvertQVARX422ToCbYCr16)},
    {kCbY0CrY1Msb, k8To16, kQVATXHi422, k16, Pairing::All, PXKT_NAMED(CopyDeviceFrame)},
    // A 4:2:2 frame's "QVATX Lo" part holds no bits of its values: the all-zero content.
    {kCbY0CrY1Msb, k8To16, kQVATXLo422, k16, Pairing::All, PXKT_NAMED(SplitLoFrom8)},
    // Plain 4:2:2 to RGB.
    {kCbY0CrY1Lsb,
     k6To16,
     kRgbLsb,
     k6To16,
     Pairing::All,
     PXKT_NAMED(ConvertCbY0CrY1ToRGB),
     {"CbY0CrY1ToRGB8Row", k8, k6To16},
     {kPairsToRgbBlock, k6To16, k6To16}},
    // A 6-bit MSB-aligned byte is read as an 8-bit one, so that key takes the 8-bit row too; at
    // a working depth of 8 bits every destination depth takes it.
    {kCbY0CrY1Msb,
     k6To16,
     kRgbLsb,
     k6To16,
     Pairing::All,
     PXKT_NAMED(ConvertCbY0CrY1ToRGB),
     {"CbY0CrY1ToRGB8Row", DepthSet(6, 8), k6To16},
     {kPairsToRgbBlock, k6To16, k6To16}},
    {kPlanar422,
     k8To16,
     kRgbLsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertYCbCr422PlanarToRGB),
     {"Planar420ToRGB8Row", k8, k8To16},
     {kPairsToRgbBlock, k8To16, k8To16}},
    {kPlanar422,
     k8To16,
     kRgbaLsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertYCbCr422PlanarToRGB),
     {"Planar420ToRGB8Row", k8, k8To16},
     {kPairsToRgbBlock, k8To16, k8To16}},
    // RGB to 4:2:2; an 8-bit source has no "QVARX" destination.
    {kRgbLsb,
     k8,
     kCbY0CrY1Lsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertRGBToYCbCr422Packed),
     {"RGB8ToCbY0CrY1Row", k8, k8},
     {kFromRgbBlock, k8, k8To16}},
    {kRgbMsb,
     k8,
     kCbY0CrY1Lsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertRGBToYCbCr422Packed),
     {"RGB8ToCbY0CrY1Row", k8, k8},
     {kFromRgbBlock, k8, k8To16}},
    {kRgbLsb,
     k10To16,
     kCbY0CrY1Lsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertRGBToYCbCr422Packed),
     kToCbY0CrY1From16,
     {kFromRgbBlock, k10To16, k8To16}},
    {kRgbLsb,
     k10To16,
     kQVARX422Lsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertRGBToYCbCr422Packed),
     kToCbY0CrY1From16,
     {kFromRgbBlock, k10To16, k8To16}},
    {kRgbaLsb,
     k10To16,
     kCbY0CrY1Lsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertRGBToYCbCr422Packed),
     kToCbY0CrY1From16,
     {kFromRgbBlock, k10To16, k8To16}},
    {kRgbaLsb,
     k10To16,
     kQVARX422Lsb,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertRGBToYCbCr422Packed),
     kToCbY0CrY1From16,
     {kFromRgbBlock, k10To16, k8To16}},
    {kRgbLsb,
     k8To16,
     kPlanar422,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertRGBToYCbCr422Planar),
     {"RGB8ToPlanar420Row", DepthSet(8, 16), k8},
     {kFromRgbBlock, k8To16, k8To16}},
    {kRgbaLsb,
     k8To16,
     kPlanar422,
     k8To16,
     Pairing::All,
     PXKT_NAMED(ConvertRGBToYCbCr422Planar),
     {"RGB8ToPlanar420Row", DepthSet(8, 16), k8},
     {kFromRgbBlock, k8To16, k8To16}},
    // Resampling and repacking.
    {kCbY0CrY1Lsb, k8To16, kPacked444, k8To16, Pairing::All,
     PXKT_NAMED(ConvertCbY0CrY1To444Packed)},
    {kCbY0CrY1Lsb, k8To16, kPlanar444, k8To16, Pairing::All,
     PXKT_NAMED(ConvertCbY0CrY1To444Planar)},
    {kCbY0CrY1Lsb, k8To16, kPlanar422, k8To16, Pairing::All,
     PXKT_NAMED(ConvertCbY0CrY1ToPlanar422)},
    {kCbY0CrY1Lsb, k8To16, kPlanar420, k8To16, Pairing::All,
     PXKT_NAMED(ConvertCbY0CrY1ToPlanar420)},
    {kPlanar422, k8To16, kCbY0CrY1Lsb, k8To16, Pairing::All,
     PXKT_NAMED(ConvertPlanar422ToCbY0CrY1)},
    {kPlanar422, k8To16, kPacked444, k8To16, Pairing::All, PXKT_NAMED(ConvertPlanar422To444Packed)},
    {kPlanar422, k8To16, kPlanar444, k8To16, Pairing::All, PXKT_NAMED(ConvertPlanar422To444Planar)},
    {kPlanar422, k8To16, kPlanar420, k8To16, Pairing::All, PXKT_NAMED(ConvertPlanar422ToPlanar420)},
};

}  // namespace

// The table goes in without a count, so a new row needs no change here. It has static storage and
// outlives the call.
void RegisterYCbCr422Group(ConverterRegistry& registry) { RegisterConversions(registry, kRows); }

}  // namespace pxkt

/*
 * Declares which function converts between which 4:4:4 YCbCr, RGB and device layouts, and at which
 * depths, then hands that table to the converter registry. Layout keys and depth sets are named
 * first and combined into the rows of kRows, some of which also name the kernels their function
 * can use. RegisterYCbCr444Group enters the chroma subsamplers and then the rows. No pixel is
 * touched here; a conversion becomes available through its row.
 */
#include "convert/rgb/device_rgb_layouts.h"
#include "convert/rgb/qvatx_split.h"
#include "convert/ycbcr444/chroma_subsample.h"
#include "convert/ycbcr444/qvarx444_repack.h"
#include "convert/ycbcr444/qvarx444_to_rgb.h"
#include "convert/ycbcr444/qvatx444_split.h"
#include "convert/ycbcr444/rgb_ycbcr444.h"
#include "convert/ycbcr444/ycbcr444_repack.h"
#include "engine/registration.h"

namespace pxkt {

namespace {

using namespace ColorFormat;
using namespace Sampling;
using Alignment::LSB;
using Alignment::MSB;
using Packing::Packed;
using Packing::Planar;

// This key and the next differ in alignment alone and share ConvertYCbCr444ToRGB, but are not
// interchangeable elsewhere: QVARX frames are repacked to the LSB key, CbYCr frames to the MSB
// key, which is also the source of the QVATX splits.
constexpr LayoutKey kPackedYCbCr{YCbCr, Sampling444, Packed, PixelOrder::YCbCr, LSB};
constexpr LayoutKey kPackedYCbCrMsb{YCbCr, Sampling444, Packed, PixelOrder::YCbCr, MSB};
constexpr LayoutKey kPlanarYCbCr{YCbCr, Sampling444, Planar, PixelOrder::YCbCr, LSB};
constexpr LayoutKey kPlanar422{YCbCr, Sampling422, Planar, PixelOrder::YCbCr, LSB};
constexpr LayoutKey kPlanar420{YCbCr, Sampling420, Planar, PixelOrder::YCbCr, LSB};
constexpr LayoutKey kCbY0CrY1{YCbCr, Sampling422, Packed, PixelOrder::CbY0CrY1, LSB};
// One key covers 4-byte pixels at 8 and 10 bits and 6-byte pixels at 12 and 16, so rows whose
// function or kernel depends on the pixel size are split by depth.
constexpr LayoutKey kQVARX{YCbCr, Sampling444, Packed, PixelOrder::QVARX, MSB};
constexpr LayoutKey kCbYCr{YCbCr, Sampling444, Packed, PixelOrder::CbYCr, MSB};
// Each half of the transmit pair has its own key, so a full split takes two conversions of the
// same source, one per buffer.
constexpr LayoutKey kQVATXHi{YCbCr, Sampling444, Packed, PixelOrder::QVATXHi, MSB};
constexpr LayoutKey kQVATXLo{YCbCr, Sampling444, Packed, PixelOrder::QVATXLo, MSB};
constexpr LayoutKey kRgb{RGB, Sampling444, Packed, PixelOrder::RGB, LSB};
// Planar frames going to this key list the block kernel alone, because PlanarToRgb takes its byte
// lanes just for three-unit destinations.
constexpr LayoutKey kRgba{RGB, Sampling444, Packed, PixelOrder::RGBA, LSB};
constexpr LayoutKey kBgraMsb{RGB, Sampling444, Packed, PixelOrder::BGRA, MSB};

constexpr DepthSet kYCbCr(8, 10, 12, 16);
// Adds 6 bits to the YCbCr depths; it describes RGB sources, and no destination in the table
// accepts 6.
constexpr DepthSet kRgbIn(6, 8, 10, 12, 16);
constexpr DepthSet k8(8);
constexpr DepthSet k16(16);
constexpr Pairing kAll = Pairing::All;

// Limits the named kernel to 8 bits in and 8 bits out.
constexpr KernelUse Kernel8(const char* name) { return {name, k8, k8}; }
// The depth pairs no 8-bit row takes go through the block matrices.
constexpr KernelUse kToRgbBlocks{"YCbCrToRgbBlockRow", kYCbCr, kYCbCr};
// Overlaps kToYCbCr8 at 8-bit destinations: the RGB converters try byte runs first and give the
// block matrices the runs with a component beyond the source depth, as well as the deeper
// destinations.
constexpr KernelUse kToYCbCrBlocks{"RgbToYCbCrBlockRow", kRgbIn, kYCbCr};
// 8- and 16-bit RGB to 8 bits rescale to bytes for the 8-bit row; so do the other depths' runs
// within their depth, which random frames seldom have.
constexpr KernelUse kToYCbCr8{"RGB8ToYCbCr444Row", DepthSet(8, 16), k8};

// Columns are source key and depths, destination key and depths, pairing, function, then up to two
// kernel uses. No two rows claim the same keys at the same pair of depths, and a new row should
// keep it so: CbYCr, for example, has one row for 8 to 8 bits and another for 10, 12 and 16 to 16.
const ConversionRow kRows[] = {
    {kPackedYCbCr, kYCbCr, kRgb, kYCbCr, kAll, PXKT_NAMED(ConvertYCbCr444ToRGB),
     Kernel8("YCbCr444ToRGB8Row"), kToRgbBlocks},
    {kPackedYCbCrMsb, kYCbCr, kRgb, kYCbCr, kAll, PXKT_NAMED(ConvertYCbCr444ToRGB),
     Kernel8("YCbCr444ToRGB8Row"), kToRgbBlocks},
    {kPlanarYCbCr, kYCbCr, kRgb, kYCbCr, kAll, PXKT_NAMED(ConvertPlanar444ToRGB),
     Kernel8("Planar444ToRGB8Row"), kToRgbBlocks},
    {kPlanarYCbCr, kYCbCr, kRgba, kYCbCr, kAll, PXKT_NAMED(ConvertPlanar444ToRGB),
     kToRgbBlocks},
    {kRgb, kRgbIn, kPackedYCbCr, kYCbCr, kAll, PXKT_NAMED(ConvertRGBToYCbCr444), kToYCbCr8,
     kToYCbCrBlocks},
    {kRgba, kRgbIn, kPackedYCbCr, kYCbCr, kAll, PXKT_NAMED(ConvertRGBToYCbCr444), kToYCbCr8,
     kToYCbCrBlocks},
    {kRgb, kRgbIn, kPlanarYCbCr, kYCbCr, kAll, PXKT_NAMED(ConvertRGBToPlanar444), kToYCbCr8,
     kToYCbCrBlocks},
    {kRgba, kRgbIn, kPlanarYCbCr, kYCbCr, kAll, PXKT_NAMED(ConvertRGBToPlanar444), kToYCbCr8,
     kToYCbCrBlocks},

    {kPackedYCbCr, kYCbCr, kPlanarYCbCr, kYCbCr, kAll, PXKT_NAMED(Packed444ToPlanar444)},
    {kPlanarYCbCr, kYCbCr, kPackedYCbCr, kYCbCr, kAll, PXKT_NAMED(Planar444ToPacked444)},
    {kPackedYCbCr, kYCbCr, kPlanar422, kYCbCr, kAll, PXKT_NAMED(Packed444ToPlanar422)},
    {kPackedYCbCr, kYCbCr, kPlanar420, kYCbCr, kAll, PXKT_NAMED(Packed444ToPlanar420)},
    {kPackedYCbCr, kYCbCr, kCbY0CrY1, kYCbCr, kAll, PXKT_NAMED(Packed444ToCbY0CrY1)},
    {kPlanarYCbCr, kYCbCr, kCbY0CrY1, kYCbCr, kAll, PXKT_NAMED(Planar444ToCbY0CrY1)},

    // One function; the kernel differs between the 4-byte and the 6-byte pixels.
    {kQVARX,
     DepthSet(8, 10),
     kRgb,
     kYCbCr,
     kAll,
     PXKT_NAMED(ConvertQVARX444ToRGB),
     {"QVARX444ToRGB8Row", DepthSet(8, 10), k8},
     {"YCbCrToRgbBlockRow", DepthSet(8, 10), DepthSet(10, 12, 16)}},
    {kQVARX,
     DepthSet(12, 16),
     kRgb,
     kYCbCr,
     kAll,
     PXKT_NAMED(ConvertQVARX444ToRGB),
     {"QVARX444WordsToRGB8Row", DepthSet(12, 16), k8},
     {"YCbCrToRgbBlockRow", DepthSet(12, 16), DepthSet(10, 12, 16)}},

    {kQVARX, kYCbCr, kPackedYCbCr, kYCbCr, kAll, PXKT_NAMED(ConvertQVARX444ToYCbCr)},
    {kQVARX, k8, kCbYCr, k16, kAll, PXKT_NAMED(ExpandQVARX8)},
    {kQVARX, DepthSet(10), kCbYCr, k16, kAll, PXKT_NAMED(ExpandQVARX10)},
    {kQVARX, DepthSet(12, 16), kCbYCr, k16, kAll, PXKT_NAMED(CopyDeviceFrame)},
    {kQVARX, kYCbCr, kBgraMsb, k8, kAll, PXKT_NAMED(ConvertQVARX444ToBGRA8),
     {"YCbCrToRgbBlockRow", kYCbCr, k8}},
    {kCbYCr, k8, kPackedYCbCrMsb, k8, kAll, PXKT_NAMED(ConvertCbYCrToYCbCr)},
    {kCbYCr, DepthSet(10, 12, 16), kPackedYCbCrMsb, k16, kAll, PXKT_NAMED(ConvertCbYCrToYCbCr)},

    {kPackedYCbCrMsb, k8, kQVATXHi, k16, kAll, PXKT_NAMED(SplitYCbCrHiFrom8)},
    {kPackedYCbCrMsb, k8, kQVATXLo, k16, kAll, PXKT_NAMED(SplitLoFrom8)},
    {kPackedYCbCrMsb, k16, kQVATXHi, k16, kAll, PXKT_NAMED(SplitYCbCrHiFrom16)},
    {kPackedYCbCrMsb, k16, kQVATXLo, k16, kAll, PXKT_NAMED(SplitYCbCrLoFrom16)},
};

}  // namespace

void RegisterYCbCr444Group(ConverterRegistry& registry) {
  // The subsamplers' planar 4:2:2 / 4:2:0 keys are registered by no other row, so their place
  // in the group does not change which function a key holds.
  RegisterChromaSubsamplers(registry);
  // The table has static storage, so its rows and kernel names stay valid after this function
  // returns.
  RegisterConversions(registry, kRows);
}

}  // namespace pxkt

/*
 * Lists the conversions of the 4:2:0 family as a table and hands it to the converter registry in
 * one call. Each row ties a source layout and its depths to a destination layout and its depths,
 * then gives the function that converts and, for the RGB-side conversions, the row kernels used on
 * given depth pairs. The layout keys, depth sets and kernel entries above the table are the shared
 * parts its rows are built from. No pixels are touched here.
 */
#include "convert/ycbcr420/ycbcr420_converters.h"
#include "engine/registration.h"

namespace pxkt {

namespace {

constexpr uint32_t kYCbCr = ColorFormat::YCbCr;
constexpr uint32_t kRgb = ColorFormat::RGB;
constexpr uint32_t k420 = Sampling::Sampling420;
constexpr uint32_t k422 = Sampling::Sampling422;
constexpr uint32_t k444 = Sampling::Sampling444;
constexpr uint32_t kPlanar = Packing::Planar;
constexpr uint32_t kPacked = Packing::Packed;
constexpr uint32_t kMsb = Alignment::MSB;
constexpr uint32_t kLsb = Alignment::LSB;

// A key's fields run colour format, sampling, packing, pixel order, alignment. Keys that differ in
// a single field are separate layouts, so RGB and RGBA, or LSB and MSB planar 4:2:0, need their
// own rows even where one function serves both.
constexpr LayoutKey kRgbLsb{kRgb, k444, kPacked, PixelOrder::RGB, kLsb};
constexpr LayoutKey kRgbaLsb{kRgb, k444, kPacked, PixelOrder::RGBA, kLsb};
constexpr LayoutKey kPlanar420Lsb{kYCbCr, k420, kPlanar, PixelOrder::YCbCr, kLsb};
constexpr LayoutKey kPlanar420Msb{kYCbCr, k420, kPlanar, PixelOrder::YCbCr, kMsb};
constexpr LayoutKey kQVARX420{kYCbCr, k420, kPacked, PixelOrder::QVARX, kMsb};
constexpr LayoutKey kCbY0CrY1{kYCbCr, k422, kPacked, PixelOrder::CbY0CrY1, kLsb};
constexpr LayoutKey kPlanar422{kYCbCr, k422, kPlanar, PixelOrder::YCbCr, kLsb};
constexpr LayoutKey kPacked444{kYCbCr, k444, kPacked, PixelOrder::YCbCr, kLsb};
constexpr LayoutKey kPlanar444{kYCbCr, k444, kPlanar, PixelOrder::YCbCr, kLsb};
constexpr LayoutKey kCbYCr{kYCbCr, k444, kPacked, PixelOrder::CbYCr, kMsb};
constexpr LayoutKey kBgraMsb{kRgb, k444, kPacked, PixelOrder::BGRA, kMsb};
constexpr LayoutKey kPacked444Msb{kYCbCr, k444, kPacked, PixelOrder::YCbCr, kMsb};
constexpr LayoutKey kQVATXHi{kYCbCr, k420, kPacked, PixelOrder::QVATXHi, kMsb};
constexpr LayoutKey kQVATXLo{kYCbCr, k420, kPacked, PixelOrder::QVATXLo, kMsb};

// Adds 6 bits to the common depths and appears only on the source side, so 6-bit RGB can be read
// but no row produces it.
constexpr DepthSet kRgbIn(6, 8, 10, 12, 16);
constexpr DepthSet kAll(8, 10, 12, 16);
constexpr DepthSet k8(8);
constexpr DepthSet k16(16);
constexpr Pairing kEvery = Pairing::All;
// At a working depth of 8 bits every destination depth and order takes the 8-bit row.
constexpr KernelUse kToRgb8{"Planar420ToRGB8Row", k8, kAll};
// The colour block kernels, on the depth pairs no 8-bit lane kernel takes (a row's first kernel
// is named where both sets cover a pair).
constexpr KernelUse kToRgbBlocks{"YCbCrPairsToRgbBlockRow", kAll, kAll};
// Leaves out 8-bit destinations because both rows using it name their own 8-bit kernel: 10 to 8
// bits takes QVARX420ToRGB8Row, 10 to 12 bits comes here.
constexpr KernelUse kQVARXToRgbBlocks{"YCbCrPairsToRgbBlockRow", kAll, DepthSet(10, 12, 16)};
// Covers all depth pairs of the RGB source rows, so its place after kFromRgb8 matters: 16 to 8
// bits names the 8-bit row, while 10 to 8 or 16 to 10 bits names this one.
constexpr KernelUse kFromRgbBlocks{"RgbToYCbCrBlockRow", kRgbIn, kAll};
// 8- and 16-bit RGB to 8 bits rescale to bytes for the 8-bit row; so do the other depths' runs
// within their depth, which random frames seldom have.
constexpr KernelUse kFromRgb8{"RGB8ToPlanar420Row", DepthSet(8, 16), k8};

// The two rows from kQVARX420 to kRgbLsb have disjoint source depths, split where the group grows
// from 4 to 6 bytes, so a depth pair matches just one of them.
const ConversionRow kRows[] = {
    {kRgbLsb, kRgbIn, kPlanar420Lsb, kAll, kEvery, PXKT_NAMED(ConvertRGBToPlanar420), kFromRgb8,
     kFromRgbBlocks},
    {kRgbaLsb, kRgbIn, kPlanar420Lsb, kAll, kEvery, PXKT_NAMED(ConvertRGBToPlanar420), kFromRgb8,
     kFromRgbBlocks},
    {kPlanar420Lsb, kAll, kRgbLsb, kAll, kEvery, PXKT_NAMED(ConvertPlanar420ToRGB), kToRgb8,
     kToRgbBlocks},
    {kPlanar420Lsb, kAll, kRgbaLsb, kAll, kEvery, PXKT_NAMED(ConvertPlanar420ToRGB), kToRgb8,
     kToRgbBlocks},
    {kPlanar420Msb, kAll, kRgbLsb, kAll, kEvery, PXKT_NAMED(ConvertPlanar420ToRGB), kToRgb8,
     kToRgbBlocks},
    {kPlanar420Msb, kAll, kRgbaLsb, kAll, kEvery, PXKT_NAMED(ConvertPlanar420ToRGB), kToRgb8,
     kToRgbBlocks},
    {kPlanar420Lsb, kAll, kCbY0CrY1, kAll, kEvery, PXKT_NAMED(Planar420ToPacked422)},
    {kPlanar420Lsb, kAll, kPlanar422, kAll, kEvery, PXKT_NAMED(Planar420ToPlanar422)},
    {kPlanar420Lsb, kAll, kPacked444, kAll, kEvery, PXKT_NAMED(Planar420ToPacked444)},
    {kPlanar420Lsb, kAll, kPlanar444, kAll, kEvery, PXKT_NAMED(Planar420ToPlanar444)},
    // One function; the kernel differs between the 4-byte and the 6-byte groups.
    {kQVARX420,
     DepthSet(8, 10),
     kRgbLsb,
     kAll,
     kEvery,
     PXKT_NAMED(ConvertQVARX420ToRGB),
     {"QVARX420ToRGB8Row", DepthSet(8, 10), k8},
     kQVARXToRgbBlocks},
    {kQVARX420,
     DepthSet(12, 16),
     kRgbLsb,
     kAll,
     kEvery,
     PXKT_NAMED(ConvertQVARX420ToRGB),
     {"QVARX420WordsToRGB8Row", DepthSet(12, 16), k8},
     kQVARXToRgbBlocks},
    {kQVARX420, kAll, kPlanar420Lsb, kAll, kEvery, PXKT_NAMED(ConvertQVARX420ToPlanar)},
    {kQVARX420, kAll, kCbYCr, k16, kEvery, PXKT_NAMED(QVARX420ToCbYCr16)},
    {kQVARX420,
     kAll,
     kBgraMsb,
     k8,
     kEvery,
     PXKT_NAMED(QVARX420ToBGRA8),
     {"Planar420ToRGB8Row", kAll, k8}},
    {kQVARX420, DepthSet(10, 12), kPacked444Msb, k16, kEvery, PXKT_NAMED(QVARX420ToPacked444)},
    {kQVARX420, DepthSet(12), kPlanar420Msb, DepthSet(12), kEvery,
     PXKT_NAMED(QVARX420ToPlanarValues)},
    {kPlanar420Msb, kAll, kQVATXHi, k16, kEvery, PXKT_NAMED(Planar420ToQVATXHi)},
    {kPlanar420Msb, kAll, kQVATXLo, k16, kEvery, PXKT_NAMED(Planar420ToQVATXLo)},
};

}  // namespace

void RegisterYCbCr420Group(ConverterRegistry& registry) { RegisterConversions(registry, kRows); }

}  // namespace pxkt

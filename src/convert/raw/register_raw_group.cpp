/*
 * Lists which raw and luma layouts can be converted to which grey, BGRA or raw layouts, at which
 * bit depths and by which function. Layout keys and depth sets are named first, then combined into
 * the rows of one constant table, and the registration function at the end hands that table to the
 * registry it is given.
 */
#include "convert/raw/bayer_preview.h"
#include "convert/raw/raw_to_grey.h"
#include "engine/registration.h"

namespace pxkt {

namespace {

// Packing is filled in as the third field, so the arguments skip it. All four are plain uint32_t,
// so swapping two of them still compiles and yields a different key.
constexpr LayoutKey Packed(uint32_t colorFormat, uint32_t sampling, uint32_t order,
                           uint32_t alignment) {
  return {colorFormat, sampling, Packing::Packed, order, alignment};
}

using ColorFormat::Raw;
using ColorFormat::YOnly;
using Sampling::Sampling444;
using Sampling::Unspecified;
constexpr uint32_t kMsb = Alignment::MSB;
constexpr uint32_t kLsb = Alignment::LSB;

// The grey converter keys raw "QVARX" frames without sampling, luma ones with 4:4:4.
constexpr LayoutKey kRawQVARXGrey = Packed(Raw, Unspecified, PixelOrder::QVARX, kMsb);
constexpr LayoutKey kLumaQVARX = Packed(YOnly, Sampling444, PixelOrder::QVARX, kMsb);
// Differs from the grey converter's raw key only in sampling, and that alone separates the LSB
// grey row from the MSB, 16-bit, plain and BGRA rows below.
constexpr LayoutKey kRawQVARX = Packed(Raw, Sampling444, PixelOrder::QVARX, kMsb);
constexpr LayoutKey kPlainRawLsb = Packed(Raw, Unspecified, PixelOrder::PlainRaw, kLsb);
constexpr LayoutKey kPlainRawMsb = Packed(Raw, Unspecified, PixelOrder::PlainRaw, kMsb);
constexpr LayoutKey kLumaLsb = Packed(YOnly, Unspecified, PixelOrder::YOnly, kLsb);
constexpr LayoutKey kTalvikRaw =
    Packed(Raw, Unspecified, PixelOrder::TalvikRaw, Alignment::Unknown);
constexpr LayoutKey kRgbLsb = Packed(ColorFormat::RGB, Sampling444, PixelOrder::RGB, kLsb);
constexpr LayoutKey kRgbMsb = Packed(ColorFormat::RGB, Sampling444, PixelOrder::RGB, kMsb);
constexpr LayoutKey kBgraMsb = Packed(ColorFormat::RGB, Sampling444, PixelOrder::BGRA, kMsb);
constexpr LayoutKey kRawRgbMsb = Packed(Raw, Sampling444, PixelOrder::RGB, kMsb);
constexpr LayoutKey kRawPlainMsb = Packed(Raw, Sampling444, PixelOrder::PlainRaw, kMsb);

constexpr DepthSet kDepths(6, 8, 10, 12, 16);
// 7 and 14 bits occur only on the source side: a 14-bit frame goes to one of the depths in
// kDepths, such as 8 or 16.
constexpr DepthSet kQVARXDepths(6, 7, 8, 10, 12, 14, 16);
constexpr DepthSet kTalvikDepths(8, 10, 12, 16);
constexpr DepthSet k8(8);
constexpr DepthSet k16(16);
// Narrower than the rows that carry it, which also take 12, 14 and 16-bit sources and destinations
// other than 8 bits.
constexpr KernelUse kGreyKernel{"RawQVARXToGrey8Row", DepthSet(6, 7, 8, 10), k8};
constexpr KernelUse kByteGreyKernel{"BytesToGrey8Row", k8, k8};

constexpr Pairing kAll = Pairing::All;

// RawQVARXToPlainRaw has two rows because its destination depth follows the source: 6 and 8 go to
// 8, while 10, 12 and 16 go to 16. A single row with merged sets would also list 10 to 8.
const ConversionRow kRows[] = {
    {kRawQVARXGrey, kQVARXDepths, kRgbLsb, kDepths, kAll, PXKT_NAMED(ConvertRawQVARXToGrey),
     kGreyKernel},
    {kLumaQVARX, kQVARXDepths, kRgbLsb, kDepths, kAll, PXKT_NAMED(ConvertRawQVARXToGrey),
     kGreyKernel},
    {kPlainRawLsb, kDepths, kRgbLsb, k8, kAll, PXKT_NAMED(SamplesToGrey8), kByteGreyKernel},
    {kLumaLsb, kDepths, kRgbLsb, k8, kAll, PXKT_NAMED(SamplesToGrey8), kByteGreyKernel},
    {kTalvikRaw, kTalvikDepths, kRgbLsb, k8, kAll, PXKT_NAMED(TalvikRawToGrey8), kByteGreyKernel},
    {kPlainRawMsb, kDepths, kBgraMsb, k8, kAll, PXKT_NAMED(PlainRawToBGRA8)},
    {kPlainRawMsb, kDepths, kRgbLsb, k8, kAll, PXKT_NAMED(PlainRawToGrey8)},
    {kRawQVARX, kDepths, kRgbMsb, k8, kAll, PXKT_NAMED(RawQVARXToGreyMSB8)},
    {kRawQVARX, kDepths, kRawRgbMsb, k16, kAll, PXKT_NAMED(RawQVARXToGrey16)},
    {kRawQVARX, DepthSet(6, 8), kRawPlainMsb, k8, kAll, PXKT_NAMED(RawQVARXToPlainRaw)},
    {kRawQVARX, DepthSet(10, 12, 16), kRawPlainMsb, k16, kAll, PXKT_NAMED(RawQVARXToPlainRaw)},
    {kRawQVARX, kDepths, kBgraMsb, k8, kAll, PXKT_NAMED(BayerToBGRA8)},
};

}  // namespace

void RegisterRawGroup(ConverterRegistry& registry) { RegisterConversions(registry, kRows); }

}  // namespace pxkt

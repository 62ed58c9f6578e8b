/*
 * Compares the YCbCr 4:4:4 group's registrations with a hand-written table of formats, depths and
 * functions. The test fills one registry with the whole group and another with the chroma
 * subsamplers alone, then expands each table row into its source and destination depth pairs and
 * looks them up in both. Exact totals at the end close the check from the other side, so a key
 * that the table does not list fails the test too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "convert/rgb/device_rgb_layouts.h"
#include "convert/rgb/qvatx_split.h"
#include "convert/ycbcr444/chroma_subsample.h"
#include "convert/ycbcr444/qvarx444_repack.h"
#include "convert/ycbcr444/qvarx444_to_rgb.h"
#include "convert/ycbcr444/qvatx444_split.h"
#include "convert/ycbcr444/rgb_ycbcr444.h"
#include "convert/ycbcr444/ycbcr444_repack.h"
#include "engine/converter_registry.h"
#include "frame.h"

namespace pxkt_test {
namespace {

using Function = int32_t (*)(const PXKT_Image&, PXKT_Image&);

// Stands for each source depth combined with each destination depth: an RGB source row has 5 x 4 =
// 20 keys, a YCbCr one with full lists 4 x 4 = 16.
struct ExpectedRow {
  Format source;
  std::vector<uint32_t> sourceDepths;
  Format destination;
  std::vector<uint32_t> destinationDepths;
  Function function;
};

const std::vector<uint32_t> kYCbCrDepths = {8, 10, 12, 16};
// Used for RGB sources only; the rows with an RGB destination use the YCbCr depths, so 6 bits is
// accepted as input but not listed as output.
const std::vector<uint32_t> kRgbDepths = {6, 8, 10, 12, 16};

const std::vector<ExpectedRow>& ExpectedRows() {
  // Built on the first call, from inside the test, when the depth vectors above already exist. In
  // table order the keys add up as 4 x 16 + 4 x 20 = 144 for RGB against packed and planar, 6 x 16
  // = 96 for repacking and subsampling, 44 for QVARX and CbYCr sources, and 4 for the QVATX
  // splits: 288 in all. A new row needs kOwnKeys raised by its number of depth pairs.
  static const std::vector<ExpectedRow> rows = {
      {kPackedYCbCr, kYCbCrDepths, kRgb, kYCbCrDepths, pxkt::ConvertYCbCr444ToRGB},
      {kPackedYCbCrMsb, kYCbCrDepths, kRgb, kYCbCrDepths, pxkt::ConvertYCbCr444ToRGB},
      {kPlanarYCbCr, kYCbCrDepths, kRgb, kYCbCrDepths, pxkt::ConvertPlanar444ToRGB},
      {kPlanarYCbCr, kYCbCrDepths, kRgba, kYCbCrDepths, pxkt::ConvertPlanar444ToRGB},
      {kRgb, kRgbDepths, kPackedYCbCr, kYCbCrDepths, pxkt::ConvertRGBToYCbCr444},
      {kRgba, kRgbDepths, kPackedYCbCr, kYCbCrDepths, pxkt::ConvertRGBToYCbCr444},
      {kRgb, kRgbDepths, kPlanarYCbCr, kYCbCrDepths, pxkt::ConvertRGBToPlanar444},
      {kRgba, kRgbDepths, kPlanarYCbCr, kYCbCrDepths, pxkt::ConvertRGBToPlanar444},
      {kPackedYCbCr, kYCbCrDepths, kPlanarYCbCr, kYCbCrDepths, pxkt::Packed444ToPlanar444},
      {kPlanarYCbCr, kYCbCrDepths, kPackedYCbCr, kYCbCrDepths, pxkt::Planar444ToPacked444},
      {kPackedYCbCr, kYCbCrDepths, kPlanar422, kYCbCrDepths, pxkt::Packed444ToPlanar422},
      {kPackedYCbCr, kYCbCrDepths, kPlanar420, kYCbCrDepths, pxkt::Packed444ToPlanar420},
      {kPackedYCbCr, kYCbCrDepths, kCbY0CrY1, kYCbCrDepths, pxkt::Packed444ToCbY0CrY1},
      {kPlanarYCbCr, kYCbCrDepths, kCbY0CrY1, kYCbCrDepths, pxkt::Planar444ToCbY0CrY1},
      {kQVARX, kYCbCrDepths, kRgb, kYCbCrDepths, pxkt::ConvertQVARX444ToRGB},
      {kQVARX, kYCbCrDepths, kPackedYCbCr, kYCbCrDepths, pxkt::ConvertQVARX444ToYCbCr},
      {kQVARX, {8}, kCbYCr, {16}, pxkt::ExpandQVARX8},
      {kQVARX, {10}, kCbYCr, {16}, pxkt::ExpandQVARX10},
      {kQVARX, {12, 16}, kCbYCr, {16}, pxkt::CopyDeviceFrame},
      {kQVARX, kYCbCrDepths, kBgraMsb, {8}, pxkt::ConvertQVARX444ToBGRA8},
      {kCbYCr, {8}, kPackedYCbCrMsb, {8}, pxkt::ConvertCbYCrToYCbCr},
      {kCbYCr, {10, 12, 16}, kPackedYCbCrMsb, {16}, pxkt::ConvertCbYCrToYCbCr},
      {kPackedYCbCrMsb, {8}, kQVATXHi, {16}, pxkt::SplitYCbCrHiFrom8},
      {kPackedYCbCrMsb, {8}, kQVATXLo, {16}, pxkt::SplitLoFrom8},
      {kPackedYCbCrMsb, {16}, kQVATXHi, {16}, pxkt::SplitYCbCrHiFrom16},
      {kPackedYCbCrMsb, {16}, kQVATXLo, {16}, pxkt::SplitYCbCrLoFrom16},
  };
  return rows;
}

// Lookups need an exact key, so depth and alignment count as much as the layout does.
pxkt::FormatKey KeyOf(const Format& f, uint32_t bits) {
  return pxkt::FormatKey::Of(
      pxkt::MakeKey(bits, f.colorFormat, f.sampling, f.packing, f.order, f.alignment));
}

// Keys registered by the rows above, apart from the subsamplers' 32.
constexpr size_t kOwnKeys = 144 + 96 + 16 + 28 + 4;

TEST(YCbCr444Registration, EveryRowHoldsItsFunctionUnderExactlyItsKeys) {
  pxkt::ConverterRegistry registry;
  pxkt::RegisterYCbCr444Group(registry);
  // A separate registry shows which keys belong to the subsamplers, which the group's registry
  // also contains.
  pxkt::ConverterRegistry subsamplers;
  pxkt::RegisterChromaSubsamplers(subsamplers);

  size_t listed = 0;
  for (const ExpectedRow& row : ExpectedRows()) {
    for (uint32_t s : row.sourceDepths) {
      for (uint32_t d : row.destinationDepths) {
        ++listed;
        const pxkt::FormatKey source = KeyOf(row.source, s);
        const pxkt::FormatKey destination = KeyOf(row.destination, d);
        const pxkt::ConversionFunction* f = registry.FindConversion(source, destination);
        // Must stop the test on failure, since the pointer is dereferenced next.
        ASSERT_NE(f, nullptr) << "order " << row.source.order << " -> " << row.destination.order
                              << ", " << s << " -> " << d;
        // target gives null unless the stored callable is exactly this function pointer type, so a
        // registration wrapped in a lambda would fail here.
        ASSERT_NE(f->target<Function>(), nullptr);
        EXPECT_EQ(*f->target<Function>(), row.function)
            << "order " << row.source.order << " -> " << row.destination.order << ", " << s
            << " -> " << d;
        // No row shares a key with the subsamplers, so the group's order cannot matter.
        EXPECT_EQ(subsamplers.FindConversion(source, destination), nullptr);
      }
    }
  }
  // Guards the table itself: a row or depth dropped by mistake would otherwise just be checked
  // less.
  EXPECT_EQ(listed, kOwnKeys);
  for (const pxkt::FormatKeyPair& key : subsamplers.ConversionKeys()) {
    EXPECT_NE(registry.FindConversion(key.source, key.destination), nullptr);
  }
  // The listed keys and the subsamplers' keys were all found and do not overlap, so a total equal
  // to their sum leaves no room for an unlisted one.
  EXPECT_EQ(registry.ConversionCount(), kOwnKeys + subsamplers.ConversionCount());
  // Checked apart from the key count: the registrations, too, must exceed the subsamplers' own by
  // exactly 288.
  EXPECT_EQ(registry.ConversionRegistrations(), kOwnKeys + subsamplers.ConversionRegistrations());
}

}  // namespace
}  // namespace pxkt_test

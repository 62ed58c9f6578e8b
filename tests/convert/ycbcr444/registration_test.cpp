/*
 * Compares the converter registry, as filled by RegisterYCbCr444Group, with a table written out by
 * hand. Every combination of depths in a row must lead to exactly the function named there. The
 * chroma subsamplers are also registered alone in a second registry, so that their keys can be
 * told apart from the table's. Totals then show that the group registers the table and the
 * subsamplers and nothing else.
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
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

using Function = int32_t (*)(const PXKT_Image&, PXKT_Image&);

// Stands for every pairing of its source and destination depths. Where the function depends on the
// depth a layout pair needs several rows, as QVARX to CbYCr does with one each for 8 bits, 10 bits
// and 12 or 16 bits.
struct ExpectedRow {
  Layout source;
  std::vector<uint32_t> sourceDepths;
  Layout destination;
  std::vector<uint32_t> destinationDepths;
  Function function;
};

const std::vector<uint32_t> kYCbCrDepths = {8, 10, 12, 16};
// Used for RGB sources only; RGB destinations take the YCbCr depths, so 6 bits can be read but is
// not registered as output.
const std::vector<uint32_t> kRgbDepths = {6, 8, 10, 12, 16};

// Built on the first call, from inside a test, when the layout and depth constants at namespace
// scope have already been initialised.
const std::vector<ExpectedRow>& ExpectedRows() {
  static const std::vector<ExpectedRow> rows = {
      {kPacked444, kYCbCrDepths, kRgb, kYCbCrDepths, pxkt::ConvertYCbCr444ToRGB},
      {kPacked444Msb, kYCbCrDepths, kRgb, kYCbCrDepths, pxkt::ConvertYCbCr444ToRGB},
      {kPlanar444, kYCbCrDepths, kRgb, kYCbCrDepths, pxkt::ConvertPlanar444ToRGB},
      {kPlanar444, kYCbCrDepths, kRgba, kYCbCrDepths, pxkt::ConvertPlanar444ToRGB},
      {kRgb, kRgbDepths, kPacked444, kYCbCrDepths, pxkt::ConvertRGBToYCbCr444},
      {kRgba, kRgbDepths, kPacked444, kYCbCrDepths, pxkt::ConvertRGBToYCbCr444},
      {kRgb, kRgbDepths, kPlanar444, kYCbCrDepths, pxkt::ConvertRGBToPlanar444},
      {kRgba, kRgbDepths, kPlanar444, kYCbCrDepths, pxkt::ConvertRGBToPlanar444},
      {kPacked444, kYCbCrDepths, kPlanar444, kYCbCrDepths, pxkt::Packed444ToPlanar444},
      {kPlanar444, kYCbCrDepths, kPacked444, kYCbCrDepths, pxkt::Planar444ToPacked444},
      {kPacked444, kYCbCrDepths, kPlanar422, kYCbCrDepths, pxkt::Packed444ToPlanar422},
      {kPacked444, kYCbCrDepths, kPlanar420, kYCbCrDepths, pxkt::Packed444ToPlanar420},
      {kPacked444, kYCbCrDepths, kCbY0CrY1, kYCbCrDepths, pxkt::Packed444ToCbY0CrY1},
      {kPlanar444, kYCbCrDepths, kCbY0CrY1, kYCbCrDepths, pxkt::Planar444ToCbY0CrY1},
      {kQVARX444Msb, kYCbCrDepths, kRgb, kYCbCrDepths, pxkt::ConvertQVARX444ToRGB},
      {kQVARX444Msb, kYCbCrDepths, kPacked444, kYCbCrDepths, pxkt::ConvertQVARX444ToYCbCr},
      {kQVARX444Msb, {8}, kCbYCrMsb, {16}, pxkt::ExpandQVARX8},
      {kQVARX444Msb, {10}, kCbYCrMsb, {16}, pxkt::ExpandQVARX10},
      {kQVARX444Msb, {12, 16}, kCbYCrMsb, {16}, pxkt::CopyDeviceFrame},
      {kQVARX444Msb, kYCbCrDepths, kBgraMsb, {8}, pxkt::ConvertQVARX444ToBGRA8},
      {kCbYCrMsb, {8}, kPacked444Msb, {8}, pxkt::ConvertCbYCrToYCbCr},
      {kCbYCrMsb, {10, 12, 16}, kPacked444Msb, {16}, pxkt::ConvertCbYCrToYCbCr},
      {kPacked444Msb, {8}, kQVATXHi444Msb, {16}, pxkt::SplitYCbCrHiFrom8},
      {kPacked444Msb, {8}, kQVATXLo444Msb, {16}, pxkt::SplitLoFrom8},
      {kPacked444Msb, {16}, kQVATXHi444Msb, {16}, pxkt::SplitYCbCrHiFrom16},
      {kPacked444Msb, {16}, kQVATXLo444Msb, {16}, pxkt::SplitYCbCrLoFrom16},
  };
  return rows;
}

// The key is made of depth and layout fields alone; image size, colorimetry and range play no part
// in finding a converter.
pxkt::FormatKey KeyOf(const Layout& f, uint32_t bits) {
  return pxkt::FormatKey::Of(
      pxkt::MakeKey(bits, f.colorFormat, f.sampling, f.packing, f.order, f.alignment));
}

// Keys registered by the rows above, apart from the subsamplers' 32.
constexpr size_t kOwnKeys = 144 + 96 + 16 + 28 + 4;

TEST(YCbCr444Registration, EveryRowHoldsItsFunctionUnderExactlyItsKeys) {
  pxkt::ConverterRegistry registry;
  pxkt::RegisterYCbCr444Group(registry);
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
        ASSERT_NE(f, nullptr) << "order " << row.source.order << " -> " << row.destination.order
                              << ", " << s << " -> " << d;
        // target returns null when the stored callable has another type, so this has to pass
        // before the pointer is read below.
        ASSERT_NE(f->target<Function>(), nullptr);
        EXPECT_EQ(*f->target<Function>(), row.function)
            << "order " << row.source.order << " -> " << row.destination.order << ", " << s
            << " -> " << d;
        // No row shares a key with the subsamplers, so the group's order cannot matter.
        EXPECT_EQ(subsamplers.FindConversion(source, destination), nullptr);
      }
    }
  }
  EXPECT_EQ(listed, kOwnKeys);
  for (const pxkt::FormatKeyPair& key : subsamplers.ConversionKeys()) {
    EXPECT_NE(registry.FindConversion(key.source, key.destination), nullptr);
  }
  // With no key shared, the two counts must simply add up; a converter registered by the group but
  // not listed above would make the total too large.
  EXPECT_EQ(registry.ConversionCount(), kOwnKeys + subsamplers.ConversionCount());
  EXPECT_EQ(registry.ConversionRegistrations(), kOwnKeys + subsamplers.ConversionRegistrations());
}

}  // namespace
}  // namespace pxkt_test

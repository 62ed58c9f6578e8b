/*
 * Checks which conversions RegisterYCbCr420Group puts into a registry and which function each one
 * gets. ExpectedRows is a second, hand-kept list of the pairs; the first test expands it into
 * single depth pairs, looks each up and compares the stored function pointer. The second test
 * looks up near misses that must stay absent. A conversion added to the group needs a row here and
 * a new total in the counts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "convert/ycbcr420/ycbcr420_converters.h"
#include "engine/converter_registry.h"
#include "support/frame.h"

namespace pxkt::test {

using namespace pxkt_test;
namespace {

using Function = int32_t (*)(const PXKT_Image&, PXKT_Image&);

// Stands for every combination of its source and destination depths: five source depths and four
// destination depths make 20 registrations with the same function.
struct ExpectedRow {
  Layout source;
  Layout destination;
  std::vector<uint32_t> sourceDepths;
  std::vector<uint32_t> destinationDepths;
  Function function;
};

std::vector<ExpectedRow> ExpectedRows() {
  const std::vector<uint32_t> rgbIn{6, 8, 10, 12, 16};
  const std::vector<uint32_t> all{8, 10, 12, 16};
  return {
      {kRgb, kPlanar420, rgbIn, all, ConvertRGBToPlanar420},
      {kRgba, kPlanar420, rgbIn, all, ConvertRGBToPlanar420},
      {kPlanar420, kRgb, all, all, ConvertPlanar420ToRGB},
      {kPlanar420, kRgba, all, all, ConvertPlanar420ToRGB},
      {kPlanar420Msb, kRgb, all, all, ConvertPlanar420ToRGB},
      {kPlanar420Msb, kRgba, all, all, ConvertPlanar420ToRGB},
      {kPlanar420, kCbY0CrY1, all, all, Planar420ToPacked422},
      {kPlanar420, kPlanar422, all, all, Planar420ToPlanar422},
      {kPlanar420, kPacked444, all, all, Planar420ToPacked444},
      {kPlanar420, kPlanar444, all, all, Planar420ToPlanar444},
      {kQVARX420Msb, kRgb, all, all, ConvertQVARX420ToRGB},
      {kQVARX420Msb, kPlanar420, all, all, ConvertQVARX420ToPlanar},
      {kQVARX420Msb, kCbYCrMsb, all, {16}, QVARX420ToCbYCr16},
      {kQVARX420Msb, kBgraMsb, all, {8}, QVARX420ToBGRA8},
      {kQVARX420Msb, kPacked444Msb, {10, 12}, {16}, QVARX420ToPacked444},
      {kQVARX420Msb, kPlanar420Msb, {12}, {12}, QVARX420ToPlanarValues},
      {kPlanar420Msb, kQVATXHi420Msb, all, {16}, Planar420ToQVATXHi},
      {kPlanar420Msb, kQVATXLo420Msb, all, {16}, Planar420ToQVATXLo},
  };
}

TEST(YCbCr420Registration, GroupRegistersEveryListedPairOnceWithItsFunction) {
  ConverterRegistry registry;
  RegisterYCbCr420Group(registry);
  EXPECT_EQ(registry.ConversionRegistrations(), 219u);
  EXPECT_EQ(registry.ConversionCount(), 219u);

  // Counting the expanded rows ties the list to the registry's totals. With 219 pairs listed and
  // found, a registry count of 219 leaves no room for an unlisted one.
  size_t expected = 0;
  for (const ExpectedRow& row : ExpectedRows()) {
    for (uint32_t from : row.sourceDepths) {
      for (uint32_t to : row.destinationDepths) {
        ++expected;
        const ConversionFunction* f =
            registry.FindConversion(KeyOf(from, row.source), KeyOf(to, row.destination));
        ASSERT_NE(f, nullptr) << "order " << row.source.order << " -> " << row.destination.order
                              << " at " << from << " -> " << to;
        // target returns null unless the stored callable is exactly this function pointer type, so
        // registering a lambda or another wrapper fails here even if it calls the right converter.
        const Function* target = f->target<Function>();
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(*target, row.function)
            << "order " << row.source.order << " -> " << row.destination.order;
      }
    }
  }
  EXPECT_EQ(expected, 219u);
}

TEST(YCbCr420Registration, UnlistedNeighboursAreNotRegistered) {
  ConverterRegistry registry;
  RegisterYCbCr420Group(registry);
  // A 6-bit planar source, an MSB planar source to 4:2:2, an LSB "QVARX" source and an 8-bit
  // "QVATX" destination are not in the tables.
  EXPECT_EQ(registry.FindConversion(KeyOf(6, kPlanar420), KeyOf(8, kRgb)), nullptr);
  EXPECT_EQ(registry.FindConversion(KeyOf(8, kPlanar420Msb), KeyOf(8, kCbY0CrY1)), nullptr);
  Layout qvarxLsb = kQVARX420Msb;
  // Only the alignment differs from a registered source, which shows that alignment is part of the
  // key.
  qvarxLsb.alignment = Alignment::LSB;
  EXPECT_EQ(registry.FindConversion(KeyOf(8, qvarxLsb), KeyOf(8, kRgb)), nullptr);
  EXPECT_EQ(registry.FindConversion(KeyOf(8, kPlanar420Msb), KeyOf(8, kQVATXHi420Msb)), nullptr);
  // This destination is listed only at 16 bits and only for 10-bit and 12-bit sources, so 8 to 8
  // must find nothing.
  EXPECT_EQ(registry.FindConversion(KeyOf(8, kQVARX420Msb), KeyOf(8, kPacked444Msb)), nullptr);
}

}  // namespace
}  // namespace pxkt::test

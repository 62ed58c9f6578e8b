/*
 * Checks how the converter registry stores and finds its entries. Three tests start from an empty
 * registry and register small functions that return a distinctive number, so the result of a call
 * tells which entry was chosen. Their frames come from a helper that puts a format key on an image
 * over a small shared buffer, which works because these functions never touch pixels. The other
 * two look at the library's own registrations: the alignment changers alone, and the full set with
 * the names its entries carry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/process_registries.h"
#include "engine/converter_registry.h"
#include "pxkt.h"

namespace {

using pxkt::ConverterRegistry;
using pxkt::MakeKey;

PXKT_Image Frame(const PXKT_ImageParameters& key, uint32_t width, uint32_t height,
                 std::vector<uint8_t>& buffer) {
  PXKT_Image image{};
  // The whole parameter part is copied first; width and height follow so that nothing in the key
  // can replace them.
  static_cast<PXKT_ImageParameters&>(image) = key;
  image.width = width;
  image.height = height;
  image.data = buffer.data();
  image.size = buffer.size();
  return image;
}

// Conversions are held by key pair, so registering a pair again replaces its entry: one conversion
// is counted but two registrations, and the call returns 22, not 11.
TEST(ConverterRegistry, LaterRegistrationOfAKeyWins) {
  ConverterRegistry registry;
  const PXKT_ImageParameters a = MakeKey(8, ColorFormat::RGB, 1, 2, PixelOrder::RGB, 2);
  const PXKT_ImageParameters b = MakeKey(8, ColorFormat::RGB, 1, 2, PixelOrder::BGR, 2);
  registry.RegisterConversion(a, b, [](const PXKT_Image&, PXKT_Image&) { return 11; });
  registry.RegisterConversion(a, b, [](const PXKT_Image&, PXKT_Image&) { return 22; });
  EXPECT_EQ(registry.ConversionCount(), 1u);
  EXPECT_EQ(registry.ConversionRegistrations(), 2u);
  std::vector<uint8_t> buffer(4);
  PXKT_Image source = Frame(a, 1, 1, buffer);
  PXKT_Image destination = Frame(b, 1, 1, buffer);
  EXPECT_EQ(registry.Convert(source, destination), 22);
}

TEST(ConverterRegistry, LookupUsesOnlyTheSixKeyFields) {
  ConverterRegistry registry;
  const PXKT_ImageParameters a = MakeKey(10, ColorFormat::YCbCr, 1, 1, PixelOrder::YCbCr, 2);
  const PXKT_ImageParameters b = MakeKey(8, ColorFormat::RGB, 1, 2, PixelOrder::RGB, 2);
  registry.RegisterConversion(a, b, [](const PXKT_Image&, PXKT_Image&) { return 5; });
  std::vector<uint8_t> buffer(4);
  PXKT_Image source = Frame(a, 7, 3, buffer);
  // Colorimetry and range are changed on the frame after the key was registered, and the
  // conversion is still found.
  source.colorimetry = Colorimetry::BT2020;
  source.fullRange = 0;
  PXKT_Image destination = Frame(b, 7, 3, buffer);
  EXPECT_EQ(registry.Convert(source, destination), 5);
  // Each key field takes part.
  PXKT_Image other = source;
  // Packing and depth are changed on the source and alignment on the destination, one at a time; a
  // single difference is enough for -4.
  other.packing = Packing::DP2Lane;
  EXPECT_EQ(registry.Convert(other, destination), -4);
  other = source;
  other.bitsPerComponent = 12;
  EXPECT_EQ(registry.Convert(other, destination), -4);
  other = destination;
  other.alignment = 3;
  EXPECT_EQ(registry.Convert(source, other), -4);
}

TEST(ConverterRegistry, ListsAnswerTheFirstMatchOrNotRegistered) {
  ConverterRegistry registry;
  const PXKT_ImageParameters key = MakeKey(8, ColorFormat::RGB, 1, 2, PixelOrder::RGB, 2);
  const PXKT_ImageParameters other = MakeKey(8, ColorFormat::RGB, 1, 2, PixelOrder::BGR, 2);
  // The reader for the other key is registered first and returns 1, so the 0 expected below shows
  // that keys are compared and the first entry is not simply taken.
  registry.RegisterReader(other, [](const PXKT_Image&, PixelData&, int32_t, int32_t) { return 1; });
  registry.RegisterReader(key, [](const PXKT_Image&, PixelData& p, int32_t line, int32_t column) {
    p.components[0] = static_cast<uint32_t>(line);
    p.components[1] = static_cast<uint32_t>(column);
    return 0;
  });
  registry.RegisterComparer(key,
                            [](const PXKT_Image&, const PXKT_Image&, CompareInfo*) { return 3; });
  registry.RegisterPixelConverter(key, other,
                                  [](const PixelData*, const PXKT_ImageParameters&, PixelData*,
                                     const PXKT_ImageParameters&) { return 4; });
  std::vector<uint8_t> buffer(4);
  PXKT_Image image = Frame(key, 2, 2, buffer);
  PixelData pixel{};
  EXPECT_EQ(registry.GetPixelData(image, pixel, 1, 0), 0);
  EXPECT_EQ(pixel.components[0], 1u);
  CompareInfo info{};
  PXKT_Image second = Frame(other, 2, 2, buffer);
  // The first image's format picks the comparer: the second image has a different key and the
  // entry is still found, while the swapped call gives -4. The pixel converter below depends on
  // direction too, as its key is an ordered pair.
  EXPECT_EQ(registry.CompareImages(image, second, &info), 3);
  EXPECT_EQ(registry.CompareImages(second, image, &info), -4);
  EXPECT_EQ(registry.ConvertPixel(&pixel, key, &pixel, other), 4);
  EXPECT_EQ(registry.ConvertPixel(&pixel, other, &pixel, key), -4);
  PXKT_Image unknown = Frame(MakeKey(6, 0, 0, 0, 0, 0), 2, 2, buffer);
  EXPECT_EQ(registry.GetPixelData(unknown, pixel, 0, 0), -4);
}

// Alignment changers share the table of frame conversions. Their keys set only depth and alignment
// and leave the other four fields 0; five depths in two directions make the 10.
TEST(ConverterRegistry, FullConstructionRegistersTheAlignmentChangers) {
  ConverterRegistry registry;
  pxkt::RegisterAlignmentChangers(registry);
  EXPECT_EQ(registry.ConversionCount(), 10u);
  for (uint32_t n : {6u, 8u, 10u, 12u, 16u}) {
    EXPECT_NE(registry.FindConversion(pxkt::FormatKey::Of(MakeKey(n, 0, 0, 0, 0, 2)),
                                      pxkt::FormatKey::Of(MakeKey(n, 0, 0, 0, 0, 1))),
              nullptr);
    EXPECT_NE(registry.FindConversion(pxkt::FormatKey::Of(MakeKey(n, 0, 0, 0, 0, 1)),
                                      pxkt::FormatKey::Of(MakeKey(n, 0, 0, 0, 0, 2))),
              nullptr);
  }
}

}  // namespace

namespace {

// Every registered pair names the function that serves it, and the kernel where one is used.
TEST(ConverterRegistry, EveryPairNamesItsFunction) {
  const ConverterRegistry registry = ConverterRegistry::Build();
  for (const pxkt::FormatKeyPair& pair : registry.ConversionKeys()) {
    const pxkt::RegisteredConversion* r = registry.FindRegistration(pair.source, pair.destination);
    // Both pointers are checked with ASSERT before the string is built, because std::string must
    // not be constructed from a null pointer.
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->name, nullptr);
    EXPECT_NE(std::string(r->name), "");
  }
  const auto key = [](uint32_t bits, uint32_t format, uint32_t sampling, uint32_t packing,
                      uint32_t order, uint32_t alignment) {
    return pxkt::FormatKey::Of(MakeKey(bits, format, sampling, packing, order, alignment));
  };
  const pxkt::FormatKey qvarx422 = key(10, ColorFormat::YCbCr, Sampling::Sampling422,
                                       Packing::Packed, PixelOrder::QVARX, Alignment::MSB);
  const pxkt::FormatKey rgb8 =
      key(8, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGB, 2);
  const pxkt::FormatKey rgb10 =
      key(10, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGB, 2);
  const pxkt::RegisteredConversion* fast = registry.FindRegistration(qvarx422, rgb8);
  ASSERT_NE(fast, nullptr);
  // Names are compared as text, so renaming this function or its kernel in the registration means
  // changing the strings here.
  EXPECT_STREQ(fast->name, "ConvertQVARX422ToRGB");
  EXPECT_STREQ(fast->kernel, "QVARX422ToRGB8Row");
  // The same function's deeper destinations take the colour block kernel of pixel pairs instead.
  const pxkt::RegisteredConversion* deep = registry.FindRegistration(qvarx422, rgb10);
  ASSERT_NE(deep, nullptr);
  EXPECT_STREQ(deep->name, "ConvertQVARX422ToRGB");
  EXPECT_STREQ(deep->kernel, "YCbCrPairsToRgbBlockRow");
}

}  // namespace

// The raw and RGB registration groups: their census, and every registered key run on frames
// of awkward geometry with exactly sized, short and empty buffers.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "engine/converter_registry.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

using pxkt::ConverterRegistry;
using pxkt::FormatKey;

// Fills converter registries from the raw and RGB groups and checks them three ways: by totals, by
// lookups of chosen source and destination pairs, and by running each listed conversion. A
// registry starts empty, so registration has to come before any lookup or conversion. In the last
// test, the listed keys drive FrameFor, which builds the random source and destination frames that
// go to Convert.
TEST(RgbRawRegistration, GroupCensus) {
  ConverterRegistry raw;
  pxkt::RegisterRawGroup(raw);
  EXPECT_EQ(raw.ConversionRegistrations(), 114u);
  EXPECT_EQ(raw.ConversionCount(), 114u);

  ConverterRegistry rgb;
  pxkt::RegisterRgbGroup(rgb);
  EXPECT_EQ(rgb.ConversionRegistrations(), 545u);
  EXPECT_EQ(rgb.ConversionCount(), 545u);

  ConverterRegistry both;
  pxkt::RegisterRawGroup(both);
  pxkt::RegisterRgbGroup(both);
  // 659 is 114 + 545, so the two groups must add up in one registry with no key shared between
  // them. Adding or removing a conversion changes its group's total and this one.
  EXPECT_EQ(both.ConversionRegistrations(), 659u);
  EXPECT_EQ(both.ConversionCount(), 659u);
}

TEST(RgbRawRegistration, KeysOutsideTheTablesAreAbsent) {
  ConverterRegistry registry;
  pxkt::RegisterRawGroup(registry);
  pxkt::RegisterRgbGroup(registry);
  using namespace PixelOrder;
  const Format rgb8 = Rgb(8, RGB, Alignment::LSB);
  // dp2 and raw420 each differ from a plain format in one layout field, so their rows show that
  // packing and sampling count in the lookup.
  Format dp2 = rgb8;
  dp2.layout.packing = Packing::DP2Lane;
  Format raw420 = RawQVARX(8);
  raw420.layout.sampling = Sampling::Sampling420;
  const struct {
    Format source, destination;
    bool registered;
  } cases[] = {
      {rgb8, rgb8, true},
      {RawQVARX(14), Rgb(16, RGB, Alignment::LSB), true},
      {RawQVARX(14), rgb8, true},
      {RawQVARX(7), Rgb(7, RGB, Alignment::LSB), false},
      {Raw(14, PlainRaw, Alignment::LSB), rgb8, false},
      {Raw(8, PlainRaw, Alignment::LSB), Rgb(10, RGB, Alignment::LSB), false},
      {rgb8, dp2, false},
      {raw420, rgb8, false},
      {Rgb(8, BGR, Alignment::LSB), Rgb(8, BGRA, Alignment::LSB), false},
      {Rgb(16, RGBA, Alignment::MSB), Rgb(16, QVATXHi, Alignment::MSB), false},
  };
  for (const auto& c : cases) {
    // Absence shows as a null pointer, so each row compares only whether a converter was found
    // with its flag.
    EXPECT_EQ(registry.FindConversion(KeyOf(c.source), KeyOf(c.destination)) != nullptr,
              c.registered)
        << c.source.bits << "/" << c.source.layout.order << " -> " << c.destination.bits << "/"
        << c.destination.layout.order;
  }
}

Frame FrameFor(const FormatKey& key, uint32_t width, uint32_t height, int64_t trim,
               std::mt19937& random) {
  const PXKT_ImageParameters params = Params(width, height, key, Colorimetry::BT709);
  const int64_t required = PXKT_GetRequiredBufferSize(&params);
  // A trim larger than the frame is cut off at zero and gives an empty buffer: a 5x3 frame of four
  // 16-bit components takes 120 bytes, far below 1 << 20.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(required - trim, 0)));
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  Frame frame(params, std::move(bytes));
  return frame;
}

// Under the address sanitizer this is the check that no key reads or writes out of bounds.
TEST(RgbRawRegistration, EveryKeyStaysInsideItsBuffers) {
  ConverterRegistry registry;
  pxkt::RegisterRawGroup(registry);
  pxkt::RegisterRgbGroup(registry);
  std::mt19937 random(11);
  // Random bytes have no expected picture, so these three codes are accepted whatever the trim;
  // the exact-size runs are not required to return 0.
  const std::set<int32_t> codes = {0, PxktResult::kErrFailed, PxktResult::kErrMismatch};
  // Odd widths and heights leave partial groups at the ends of rows and columns.
  const struct { uint32_t width, height; } sizes[] = {{1, 1}, {5, 3}, {4, 2}, {2, 5}};
  for (const pxkt::FormatKeyPair& pair : registry.ConversionKeys()) {
    for (const auto& size : sizes) {
      // The trims are exact buffers, one byte short on either side, then empty on either side,
      // which makes 20 conversions per key over the four sizes.
      for (const auto& [sourceTrim, destinationTrim] :
           {std::pair<int64_t, int64_t>{0, 0}, {1, 0}, {0, 1}, {1 << 20, 0}, {0, 1 << 20}}) {
        Frame source = FrameFor(pair.source, size.width, size.height, sourceTrim, random);
        Frame destination =
            FrameFor(pair.destination, size.width, size.height, destinationTrim, random);
        const int32_t result = registry.Convert(source.image, destination.image);
        EXPECT_TRUE(codes.count(result) == 1)
            << result << " from " << int(pair.source.bitsPerComponent) << "/" << pair.source.order
            << " to " << int(pair.destination.bitsPerComponent) << "/" << pair.destination.order;
      }
    }
  }
}

}  // namespace
}  // namespace pxkt_test

/*
 * Guards the set of conversions that the YCbCr 4:2:2 group registers. A registry holding this
 * group alone is first counted by layout pair, which exposes a missing, extra or duplicated key.
 * The second test then walks the keys and runs the converters on small random frames, to show that
 * each one accepts exactly sized buffers and fills its output. Adding or removing a registration
 * means updating the totals, the table and the converted count together.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "engine/converter_registry.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

// Other groups are kept out so that the totals depend on RegisterYCbCr422Group alone.
pxkt::ConverterRegistry GroupAlone() {
  pxkt::ConverterRegistry registry;
  pxkt::RegisterYCbCr422Group(registry);
  return registry;
}

TEST(YCbCr422Registration, Census) {
  const pxkt::ConverterRegistry registry = GroupAlone();
  // Registrations and distinct keys must agree: a key registered twice would make the two numbers
  // differ.
  EXPECT_EQ(registry.ConversionRegistrations(), 335u);
  EXPECT_EQ(registry.ConversionCount(), 335u);

  // Keys per (source order, packing, alignment) -> (destination order, packing, sampling).
  std::map<std::vector<uint32_t>, int> perLayoutPair;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    // Bit depths, source sampling and destination alignment are left out of this vector, so keys
    // that differ only in those add up under one entry.
    ++perLayoutPair[{k.source.order, k.source.packing, k.source.alignment, k.destination.order,
                     k.destination.packing, k.destination.sampling}];
  }
  using namespace PixelOrder;
  const uint32_t lsb = Alignment::LSB, msb = Alignment::MSB;
  const uint32_t packed = Packing::Packed, planar = Packing::Planar;
  // The counts add up to the 335 above. Comparing whole maps also catches a layout pair that is
  // registered but not listed here.
  const std::map<std::vector<uint32_t>, int> expected = {
      {{QVARX, packed, msb, RGB, packed, Sampling::Sampling444}, 16},
      {{QVARX, packed, msb, BGRA, packed, Sampling::Sampling444}, 4},
      {{QVARX, packed, msb, CbY0CrY1, packed, Sampling::Sampling422}, 4},
      {{CbY0CrY1, packed, lsb, QVARX, packed, Sampling::Sampling422}, 1},
      {{QVARX, packed, msb, CbYCr, packed, Sampling::Sampling444}, 4},
      {{CbY0CrY1, packed, msb, QVATXHi, packed, Sampling::Sampling422}, 4},
      {{CbY0CrY1, packed, msb, QVATXLo, packed, Sampling::Sampling422}, 4},
      {{CbY0CrY1, packed, lsb, RGB, packed, Sampling::Sampling444}, 25},
      {{CbY0CrY1, packed, msb, RGB, packed, Sampling::Sampling444}, 25},
      {{YCbCr, planar, lsb, RGB, packed, Sampling::Sampling444}, 16},
      {{YCbCr, planar, lsb, RGBA, packed, Sampling::Sampling444}, 16},
      {{RGB, packed, lsb, CbY0CrY1, packed, Sampling::Sampling422}, 4 + 12},
      {{RGB, packed, msb, CbY0CrY1, packed, Sampling::Sampling422}, 4},
      {{RGB, packed, lsb, QVARX, packed, Sampling::Sampling422}, 12},
      {{RGBA, packed, lsb, CbY0CrY1, packed, Sampling::Sampling422}, 12},
      {{RGBA, packed, lsb, QVARX, packed, Sampling::Sampling422}, 12},
      {{RGB, packed, lsb, YCbCr, planar, Sampling::Sampling422}, 16},
      {{RGBA, packed, lsb, YCbCr, planar, Sampling::Sampling422}, 16},
      {{CbY0CrY1, packed, lsb, YCbCr, packed, Sampling::Sampling444}, 16},
      {{CbY0CrY1, packed, lsb, YCbCr, planar, Sampling::Sampling444}, 16},
      {{CbY0CrY1, packed, lsb, YCbCr, planar, Sampling::Sampling422}, 16},
      {{CbY0CrY1, packed, lsb, YCbCr, planar, Sampling::Sampling420}, 16},
      {{YCbCr, planar, lsb, CbY0CrY1, packed, Sampling::Sampling422}, 16},
      {{YCbCr, planar, lsb, YCbCr, packed, Sampling::Sampling444}, 16},
      {{YCbCr, planar, lsb, YCbCr, planar, Sampling::Sampling444}, 16},
      {{YCbCr, planar, lsb, YCbCr, planar, Sampling::Sampling420}, 16},
  };
  EXPECT_EQ(perLayoutPair, expected);
}

// Every registered pair converts a small frame held in buffers of exactly the required sizes,
// and writes the whole destination frame: the result does not depend on what it held before.
TEST(YCbCr422Registration, EveryKeyConvertsAnExactlySizedFrame) {
  const pxkt::ConverterRegistry registry = GroupAlone();
  int converted = 0;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    // The all-zero "QVATX Lo" content comes from the RGB family's 8-bit splitter.
    if (k.destination.order == PixelOrder::QVATXLo) continue;
    SCOPED_TRACE(testing::Message()
                 << "order " << k.source.order << " bits " << int(k.source.bitsPerComponent)
                 << " -> order " << k.destination.order << " bits "
                 << int(k.destination.bitsPerComponent));
    // The even width and height satisfy the converters that refuse odd sizes, and the running
    // count gives each key its own random seed.
    Frame source(Params(4, 2, k.source));
    source.FillRandom(converted);
    ASSERT_FALSE(source.bytes.empty());
    std::vector<uint8_t> outputs[2];
    // The same source is converted over a buffer of 0x00 and one of 0xFF. A byte the converter
    // skips keeps its fill and differs between the runs. The low bit of the fill, 0 or 1, selects
    // the output slot.
    for (uint8_t fill : {0x00, 0xFF}) {
      Frame destination(Params(4, 2, k.destination));
      ASSERT_FALSE(destination.bytes.empty());
      std::fill(destination.bytes.begin(), destination.bytes.end(), fill);
      ASSERT_EQ(registry.Convert(*source.get(), *destination.get()), 0);
      outputs[fill & 1] = destination.bytes;
    }
    // "QVATX Hi" is a copy of the smaller packed source into the front of the buffer.
    const size_t written =
        k.destination.order == PixelOrder::QVATXHi ? source.bytes.size() : outputs[0].size();
    // For QVATX Hi only the copied front part is compared, since the bytes behind it keep the two
    // different fills.
    EXPECT_TRUE(std::equal(outputs[0].begin(), outputs[0].begin() + written, outputs[1].begin()));
    ++converted;
  }
  // This is 335 less the 4 QVATX Lo keys skipped above, so the loop can't pass by quietly leaving
  // out others.
  EXPECT_EQ(converted, 331);
}

}  // namespace
}  // namespace pxkt_test

// The 4:4:4 and luma conversions cut into bands of lines on the worker pool give the bytes of a
// single band: on the 8-bit lane paths and the block paths, with padded source rows, and with
// more bands asked for than the frame has lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/row_bands.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

constexpr Layout kLuma{ColorFormat::YOnly, Sampling::Sampling444, Packing::Planar,
                       PixelOrder::YOnly, Alignment::LSB};

struct BandCase {
  const char* name;
  uint32_t sourceBits;
  Layout source;
  uint32_t destinationBits;
  Layout destination;
  bool paddedRows;  // 4 spare bytes after each source line
};

// Converts with the row-band task count forced to `tasks` (0: the hardware's) on this thread.
std::vector<uint8_t> ConvertWithTasks(const BandCase& c, const Frame& source, uint32_t tasks,
                                      uint32_t width, uint32_t height) {
  Frame destination(Params(width, height, c.destinationBits, c.destination));
  const uint32_t before = pxkt::RowBandTaskOverride();
  pxkt::RowBandTaskOverride() = tasks;
  const int32_t code = Convert(source, destination);
  pxkt::RowBandTaskOverride() = before;
  EXPECT_EQ(code, 0);
  return destination.bytes;
}

TEST(ColourRowBands, BandedRunsEqualOneBand) {
  const BandCase cases[] = {
      {"packed YCbCr 8 to RGB 8", 8, kPacked444, 8, kRgb, false},
      {"packed YCbCr 10 MSB to RGB 16", 10, kPacked444Msb, 16, kRgb, false},
      {"planar YCbCr 8 to RGB 8", 8, kPlanar444, 8, kRgb, false},
      {"planar YCbCr 12 to RGBA 8", 12, kPlanar444, 8, kRgba, false},
      {"RGB 8 to packed YCbCr 8", 8, kRgb, 8, kPacked444, true},
      {"RGBA 16 to planar YCbCr 10", 16, kRgba, 10, kPlanar444, true},
      {"RGB 6 to planar YCbCr 8", 6, kRgb, 8, kPlanar444, false},
      {"RGB 8 to luma 12", 8, kRgb, 12, kLuma, false},
      {"QVARX 10 to RGB 16", 10, kQVARX444Msb, 16, kRgb, false},
  };
  struct Shape {
    uint32_t width, height, tasks;
  };
  // A frame of many lines on every hardware thread, and a short one cut into more bands than
  // it has lines.
  const Shape shapes[] = {{646, 38, 0}, {646, 38, 5}, {34, 4, 8}};
  uint32_t seed = 1;
  for (const BandCase& c : cases) {
    for (const Shape& s : shapes) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(s.width) + "x" +
                   std::to_string(s.height) + ", tasks " + std::to_string(s.tasks));
      const PXKT_ImageParameters sp =
          Params(s.width, s.height, c.sourceBits, c.source, Colorimetry::BT709, seed % 2);
      Frame probe(sp);
      const int64_t size = static_cast<int64_t>(probe.bytes.size()) +
                           (c.paddedRows ? 4 * int64_t{s.height} : 0);
      Frame source(sp, size);
      source.FillRandom(++seed);
      const std::vector<uint8_t> one = ConvertWithTasks(c, source, 1, s.width, s.height);
      EXPECT_TRUE(ConvertWithTasks(c, source, s.tasks, s.width, s.height) == one);
    }
  }
}

}  // namespace
}  // namespace pxkt_test

// The banded raw "QVARX" grey conversion against a single-band run.
#include <gtest/gtest.h>

#include <random>

#include "convert/raw/raw_to_grey.h"
#include "engine/row_bands.h"
#include "layout/group_codecs.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  // The fixed seed makes a failing frame repeatable; the cast below keeps the low byte of each
  // 32-bit draw.
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

struct BandCase {
  uint32_t sourceBits, destinationBits, width, height;
};

TEST(RawQVARXToGreyRowBands, BandedRunEqualsOneBand) {
  // The shapes include 1080 and 37 lines, which 7 and 16 tasks cannot share equally, a single line
  // with more tasks than lines, and widths 7 and 1001, whose last three-sample group is partial.
  for (const BandCase& c :
       {BandCase{10, 16, 1920, 1080}, BandCase{8, 8, 1920, 1080}, BandCase{16, 12, 1920, 1080},
        BandCase{10, 8, 7, 1}, BandCase{6, 10, 1001, 37}}) {
    SCOPED_TRACE(testing::Message() << c.sourceBits << " to " << c.destinationBits << " bits, "
                                    << c.width << " x " << c.height);
    const Format format = RawQVARX(c.sourceBits);
    // One source line's bytes size the random frame and are also the source line step given to
    // RunInRowBands.
    const uint64_t line = pxkt::RawQVARXLineBytes(c.width, c.sourceBits);
    Frame source(Params(c.width, c.height, format, Colorimetry::Unknown),
                 RandomBytes(line * c.height, c.sourceBits));
    const Format grey = Rgb(c.destinationBits, PixelOrder::RGB, Alignment::LSB);
    Frame banded(Params(c.width, c.height, grey, Colorimetry::Unknown));
    ASSERT_EQ(PXKT_Convert(&source.image, &banded.image), 0);

    // Three equal components per pixel, one byte each up to 8 bits and two above, so 3 or 6 bytes.
    const uint32_t pixelBytes = c.destinationBits <= 8 ? 3 : 6;
    for (uint32_t tasks : {1u, 7u, 16u}) {
      Frame other(Params(c.width, c.height, grey, Colorimetry::Unknown));
      // Calling the band runner directly lets the test set the task count; one task is the
      // single-band reference for the same source.
      ASSERT_EQ(pxkt::RunInRowBands(pxkt::RawQVARXToGreyBand, source.image, other.image,
                                    static_cast<uint32_t>(line), pixelBytes, false, tasks),
                0);
      EXPECT_TRUE(other.bytes == banded.bytes) << tasks << " tasks";
    }
  }
}

// Every pixel of the banded result checked against the sample it comes from.
TEST(RawQVARXToGreyRowBands, EveryLineIsConvertedOnce) {
  const uint32_t width = 1920, height = 1080;
  Frame source(Params(width, height, RawQVARX(16), Colorimetry::Unknown),
               RandomBytes(2ull * width * height, 3));
  Frame grey(Params(width, height, Rgb(16, PixelOrder::RGB, Alignment::LSB), Colorimetry::Unknown));
  ASSERT_EQ(PXKT_Convert(&source.image, &grey.image), 0);
  EXPECT_EQ(grey.bytes.size(), 6ull * width * height);
  for (uint64_t i = 0; i < 3ull * width * height; ++i) {
    // Three units share one sample: unit 7 belongs to pixel 2, so its bytes 14 and 15 must equal
    // source bytes 4 and 5. Both sides are 16 bits deep, so no rescaling enters the comparison.
    const size_t s = 2 * (i / 3);
    if (grey.bytes[2 * i] != source.bytes[s] || grey.bytes[2 * i + 1] != source.bytes[s + 1]) {
      ADD_FAILURE() << "unit " << i;
      // Stopping at the first difference keeps one misplaced line from reporting thousands of
      // units.
      break;
    }
  }
}

}  // namespace
}  // namespace pxkt_test

// The banded raw "QVARX" grey conversion against a single-band run.
#include <gtest/gtest.h>

#include <random>

#include "convert/raw/raw_to_grey.h"
#include "convert_rgb_raw/frames.h"
#include "engine/row_bands.h"
#include "layout/group_codecs.h"

namespace pxkt_test {
namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

struct BandCase {
  uint32_t sourceBits, destinationBits, width, height;
};

// Runs the band function directly with 1, 7 and 16 tasks and requires each result to equal what
// PXKT_Convert produced. The single-task run is the undivided reference; the others show that band
// borders leave no trace.
TEST(RawQVARXToGreyRowBands, BandedRunEqualsOneBand) {
  // The 7 x 1 frame has fewer rows than two of the task counts, and 1001 x 37 does not divide
  // evenly among 7 or 16 tasks.
  for (const BandCase& c :
       {BandCase{10, 16, 1920, 1080}, BandCase{8, 8, 1920, 1080}, BandCase{16, 12, 1920, 1080},
        BandCase{10, 8, 7, 1}, BandCase{6, 10, 1001, 37}}) {
    SCOPED_TRACE(testing::Message() << c.sourceBits << " to " << c.destinationBits << " bits, "
                                    << c.width << " x " << c.height);
    const Format format = RawQVARX(c.sourceBits);
    const uint64_t line = pxkt::RawQVARXLineBytes(c.width, c.sourceBits);
    Frame source(format, c.width, c.height, RandomBytes(line * c.height, c.sourceBits));
    const Format grey = Rgb(c.destinationBits, PixelOrder::RGB, Alignment::LSB);
    Frame banded = Frame::Filled(grey, c.width, c.height);
    ASSERT_EQ(PXKT_Convert(&source.image, &banded.image), 0);

    // Three components per pixel, one byte each up to 8 bits and two above, so a 10-bit
    // destination takes 6.
    const uint32_t pixelBytes = c.destinationBits <= 8 ? 3 : 6;
    for (uint32_t tasks : {1u, 7u, 16u}) {
      Frame other = Frame::Filled(grey, c.width, c.height);
      ASSERT_EQ(pxkt::RunInRowBands(pxkt::RawQVARXToGreyBand, source.image, other.image,
                                    static_cast<uint32_t>(line), pixelBytes, false, tasks),
                0);
      EXPECT_TRUE(other.buffer == banded.buffer) << tasks << " tasks";
    }
  }
}

// Every pixel of the banded result checked against the sample it comes from.
TEST(RawQVARXToGreyRowBands, EveryLineIsConvertedOnce) {
  const uint32_t width = 1920, height = 1080;
  Frame source(RawQVARX(16), width, height, RandomBytes(2ull * width * height, 3));
  Frame grey = Frame::Filled(Rgb(16, PixelOrder::RGB, Alignment::LSB), width, height);
  ASSERT_EQ(PXKT_Convert(&source.image, &grey.image), 0);
  EXPECT_EQ(grey.buffer.size(), 6ull * width * height);
  for (uint64_t i = 0; i < 3ull * width * height; ++i) {
    // Three consecutive units share one source sample. Unit 7 belongs to pixel 2, so its bytes 14
    // and 15 must equal source bytes 4 and 5. Both sides are 16-bit, so no rescaling enters.
    const size_t s = 2 * (i / 3);
    if (grey.buffer[2 * i] != source.buffer[s] || grey.buffer[2 * i + 1] != source.buffer[s + 1]) {
      ADD_FAILURE() << "unit " << i;
      // One failure is enough; a broken band could otherwise report millions of units.
      break;
    }
  }
}

}  // namespace
}  // namespace pxkt_test

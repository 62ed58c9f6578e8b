/*
 * Exercises conversions out of 4:2:2 YCbCr, either interleaved as Cb, Y0, Cr, Y1 or held in three
 * planes, into the other 4:2:2 form, 4:4:4 and 4:2:0. Tests load known or random samples into a
 * source Frame, run Convert into a second Frame and compare the result as samples or raw bytes.
 * Together they pin where samples land, how depths rescale, that repacking loses nothing, and
 * which sizes and geometries are refused. Frames are built inside each test, so the tests can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "model/image_model.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

// Gives one value per sample at any depth. Above 8 bits a sample takes two bytes, so comparing raw
// bytes would split it in half.
std::vector<uint32_t> Units(const Frame& f) {
  if (f.image.bitsPerComponent > 8) return f.Words();
  return std::vector<uint32_t>(f.bytes.begin(), f.bytes.end());
}

// Takes the frame by value and returns the filled copy. Deeper samples are stored low byte first.
// Nothing checks bounds, so `units` must not hold more samples than the frame has room for.
Frame WithUnits(Frame f, const std::vector<uint32_t>& units) {
  for (size_t i = 0; i < units.size(); ++i) {
    if (f.image.bitsPerComponent > 8) {
      f.bytes[2 * i] = static_cast<uint8_t>(units[i]);
      f.bytes[2 * i + 1] = static_cast<uint8_t>(units[i] >> 8);
    } else {
      f.bytes[i] = static_cast<uint8_t>(units[i]);
    }
  }
  return f;
}

TEST(YCbCr422Resample, SamplesLandWhereEachLayoutPutsThem) {
  // 4 x 2, pairs numbered: Cb 1x, Cr 2x, Y 3x; row 1 carries other chroma than row 0.
  const std::vector<uint32_t> packed = {10, 30, 20, 31, 11, 32, 21, 33,
                                        12, 34, 22, 35, 13, 36, 23, 37};
  const std::vector<uint32_t> planar = {30, 31, 32, 33, 34, 35, 36, 37,
                                        10, 11, 12, 13, 20, 21, 22, 23};
  struct Case {
    const char* name;
    Layout source, destination;
    std::vector<uint32_t> expected;
  };
  // Pair 0 of the packed source is 10, 30, 20, 31. In 4:4:4 both of its pixels repeat that chroma,
  // giving (30, 10, 20) and (31, 10, 20).
  const Case cases[] = {
      {"packed to planar 4:2:2", kCbY0CrY1, kPlanar422, planar},
      {"planar to packed 4:2:2", kPlanar422, kCbY0CrY1, packed},
      {"to packed 4:4:4", kCbY0CrY1, kPacked444, {30, 10, 20, 31, 10, 20, 32, 11, 21, 33, 11, 21,
                                                  34, 12, 22, 35, 12, 22, 36, 13, 23, 37, 13, 23}},
      {"to planar 4:4:4", kPlanar422, kPlanar444, {30, 31, 32, 33, 34, 35, 36, 37, 10, 10, 11, 11,
                                                   12, 12, 13, 13, 20, 20, 21, 21, 22, 22, 23, 23}},
      // The odd row's chroma stays.
      {"packed to planar 4:2:0",
       kCbY0CrY1,
       kPlanar420,
       {30, 31, 32, 33, 34, 35, 36, 37, 12, 13, 22, 23}},
      {"planar to planar 4:2:0",
       kPlanar422,
       kPlanar420,
       {30, 31, 32, 33, 34, 35, 36, 37, 12, 13, 22, 23}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both arrays describe the same picture, so the source packing alone decides which one is
    // loaded.
    Frame source = WithUnits(Frame(Params(4, 2, 8, c.source, Colorimetry::BT601)),
                             c.source.packing == Packing::Planar ? planar : packed);
    Frame destination(Params(4, 2, 8, c.destination, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, destination), 0);
    EXPECT_EQ(Units(destination), c.expected);
  }
}

TEST(YCbCr422Resample, DepthChangesPerSample) {
  struct Case {
    uint32_t sourceBits, destinationBits;
    std::vector<uint32_t> pair, expected;  // pair Cb, Y0, Cr, Y1; expected 4:4:4 packed
  };
  // Going up, values scale by the ratio of the maxima and round: 200 * 1023 / 255 = 802.35 gives
  // 802, where repeating the top bits would give 803. Going from 16 to 8 bits the high byte is
  // kept without rounding, so 0x5AFF becomes 0x5A.
  const Case cases[] = {
      {8, 8, {0x5A, 0x64, 0xC8, 0x70}, {0x64, 0x5A, 0xC8, 0x70, 0x5A, 0xC8}},
      {8, 10, {0x5A, 0x64, 0xC8, 0x70}, {401, 361, 802, 449, 361, 802}},
      {16, 8, {0x5AFF, 0x6401, 0xC880, 0x70FF}, {0x64, 0x5A, 0xC8, 0x70, 0x5A, 0xC8}},
      {12, 16, {4095, 0, 2048, 1}, {0, 65535, 32776, 16, 65535, 32776}},
  };
  for (const Case& c : cases) {
    Frame source =
        WithUnits(Frame(Params(2, 1, c.sourceBits, kCbY0CrY1, Colorimetry::BT601)), c.pair);
    Frame destination(Params(2, 1, c.destinationBits, kPacked444, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, destination), 0);
    EXPECT_EQ(Units(destination), c.expected) << c.sourceBits << " -> " << c.destinationBits;
  }
}

// Both layouts store one Cb and one Cr per pair, so repacking at equal depth must be exact. Three
// rows also show that 4:2:2 to 4:2:2 accepts an odd height.
TEST(YCbCr422Resample, PlanarAndPackedRoundTripAtEqualDepths) {
  for (uint32_t bits : {8u, 10u, 12u, 16u}) {
    Frame planar(Params(8, 3, bits, kPlanar422, Colorimetry::BT601));
    planar.FillRandom(bits);
    Frame packed(Params(8, 3, bits, kCbY0CrY1, Colorimetry::BT601));
    Frame back(Params(8, 3, bits, kPlanar422, Colorimetry::BT601));
    ASSERT_EQ(Convert(planar, packed), 0);
    ASSERT_EQ(Convert(packed, back), 0);
    EXPECT_EQ(back.bytes, planar.bytes) << bits;
    // Packed first, the other way round.
    Frame again(Params(8, 3, bits, kCbY0CrY1, Colorimetry::BT601));
    ASSERT_EQ(Convert(back, again), 0);
    EXPECT_EQ(again.bytes, packed.bytes) << bits;
  }
}

TEST(YCbCr422Resample, ResultCodes) {
  const Layout destinations[] = {kPacked444, kPlanar444, kPlanar422, kPlanar420};
  const Layout planarDestinations[] = {kCbY0CrY1, kPacked444, kPlanar444, kPlanar420};
  struct Pair {
    Layout source, destination;
  };
  std::vector<Pair> pairs;
  for (const Layout& d : destinations) pairs.push_back({kCbY0CrY1, d});
  for (const Layout& d : planarDestinations) pairs.push_back({kPlanar422, d});

  for (const Pair& p : pairs) {
    SCOPED_TRACE(testing::Message()
                 << "packing " << p.source.packing << " -> order " << p.destination.order
                 << " packing " << p.destination.packing << " sampling " << p.destination.sampling);
    const bool to420 = p.destination.sampling == Sampling::Sampling420;
    // One byte less than the 12-bit destination needs. The cast comes before the subtraction to
    // keep the arithmetic signed.
    const int64_t shortDestination = static_cast<int64_t>(pxkt::RequiredBufferSize(
                                         Params(4, 2, 12, p.destination, Colorimetry::BT601))) -
                                     1;
    struct Case {
      const char* name;
      uint32_t width, height;
      int64_t sourceBytes, destinationBytes;
      int32_t expected;
    };
    // A size of -1 leaves the buffer at the frame's normal size. The 10-bit 4 x 2 source needs 16
    // samples of two bytes, 32 in all, so 15 is short. Odd height fails only for 4:2:0, which
    // needs row pairs.
    const Case cases[] = {
        {"short source", 4, 2, 15, -1, PxktResult::kErrMismatch},
        {"short destination", 4, 2, -1, shortDestination, PxktResult::kErrMismatch},
        {"odd width", 3, 2, -1, -1, PxktResult::kErrMismatch},
        {"odd height", 4, 3, -1, -1, to420 ? PxktResult::kErrMismatch : PxktResult::kOk},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Frame source(Params(c.width, c.height, 10, p.source, Colorimetry::BT601), c.sourceBytes);
      Frame destination = Frame(Params(c.width, c.height, 12, p.destination, Colorimetry::BT601),
                                c.destinationBytes);
      EXPECT_EQ(Convert(source, destination), c.expected);
      if (c.expected != 0) {
        // A refused call must return before its first write, so no partly converted frame is left
        // behind.
        EXPECT_TRUE(destination.Untouched());
      }
    }
  }
}

}  // namespace
}  // namespace pxkt_test

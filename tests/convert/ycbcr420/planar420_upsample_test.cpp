/*
 * Checks the conversions that spread planar 4:2:0 chroma over 4:2:2 and 4:4:4 layouts, packed and
 * planar. Literal 2 x 2 frames fix the sample order and the depth rules, and a 4 x 4 frame of
 * distinct samples shows where each output sample came from. The converters are then called
 * directly to check which sizes and widths they refuse.
 */
#include <gtest/gtest.h>

#include <vector>

#include "convert/ycbcr420/ycbcr420_converters.h"
#include "support/frame.h"

namespace pxkt::test {

using namespace pxkt_test;
namespace {

// One conversion of a 2 x 2 frame; expected lists the destination units in storage order.
struct UpsampleCase {
  const char* name;
  Layout destination;
  uint32_t sourceBits, destinationBits;
  std::vector<uint32_t> planar;  // 2 x 2: Y x 4, Cb, Cr
  std::vector<uint32_t> expected;
};

TEST(Planar420Upsample, WorkedExamples) {
  const std::vector<uint32_t> frame{10, 20, 30, 40, 100, 200};
  // Chroma is repeated, not interpolated. Going from 8 to 10 bits agrees with scaling by 1023 /
  // 255: 100 gives 401.2, stored as 401, where a plain shift would give 400. Going down, 401 >> 2
  // is 100 and 802 >> 2 is 200.
  const std::vector<UpsampleCase> cases = {
      {"packed 4:2:2", kCbY0CrY1, 8, 8, frame, {100, 10, 200, 20, 100, 30, 200, 40}},
      {"planar 4:2:2", kPlanar422, 8, 8, frame, {10, 20, 30, 40, 100, 100, 200, 200}},
      {"packed 4:4:4",
       kPacked444,
       8,
       8,
       frame,
       {10, 100, 200, 20, 100, 200, 30, 100, 200, 40, 100, 200}},
      {"planar 4:4:4",
       kPlanar444,
       8,
       8,
       frame,
       {10, 20, 30, 40, 100, 100, 100, 100, 200, 200, 200, 200}},
      {"8 to 10 bits rounds up",
       kPacked444,
       8,
       10,
       frame,
       {40, 401, 802, 80, 401, 802, 120, 401, 802, 160, 401, 802}},
      {"10 to 8 bits shifts",
       kPlanar422,
       10,
       8,
       {40, 80, 120, 160, 401, 802},
       {10, 20, 30, 40, 100, 100, 200, 200}},
  };
  for (const UpsampleCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(2, 2, c.sourceBits, kPlanar420, Colorimetry::BT601));
    source.SetUnits(c.planar);
    Frame destination(Params(2, 2, c.destinationBits, c.destination, Colorimetry::BT601));
    ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
    EXPECT_EQ(destination.Units(), c.expected);
  }
}

// A 4 x 4 frame whose samples are all distinct: every destination sample must come from the
// source sample its position covers, chroma repeated over its block.
TEST(Planar420Upsample, RepeatsEachChromaSampleOverItsBlock) {
  const uint32_t w = 4, h = 4, n = w * h;
  std::vector<uint32_t> planar(n * 3 / 2);
  for (uint32_t i = 0; i < planar.size(); ++i) planar[i] = 1000 + i;
  auto y = [&](uint32_t x, uint32_t r) { return planar[r * w + x]; };
  // The Cb plane starts at n and the Cr plane a quarter frame later, both w / 2 samples wide. For
  // x = 3, r = 2 the Cb index is 16 + 2 + 1 = 19, so the sample is 1019, and Cr is 1023.
  auto cb = [&](uint32_t x, uint32_t r) { return planar[n + (r / 2) * (w / 2) + x / 2]; };
  auto cr = [&](uint32_t x, uint32_t r) { return planar[n + n / 4 + (r / 2) * (w / 2) + x / 2]; };

  // The planar targets are filled by index and so get their full size here; the packed ones grow
  // in pixel order.
  std::vector<uint32_t> packed422, planar422(2 * n), packed444, planar444(3 * n);
  for (uint32_t r = 0; r < h; ++r) {
    for (uint32_t x = 0; x < w; ++x) {
      planar422[r * w + x] = y(x, r);
      planar444[r * w + x] = y(x, r);
      planar444[n + r * w + x] = cb(x, r);
      planar444[2 * n + r * w + x] = cr(x, r);
      packed444.insert(packed444.end(), {y(x, r), cb(x, r), cr(x, r)});
      // In 4:2:2 two neighbouring pixels share one chroma pair, so it is written at even x only.
      // Its planes are half as wide but keep all rows: x = 2, r = 1 goes to index 3 of each plane.
      // Reading y(x + 1, r) stays inside the row because w is even.
      if (x % 2 == 0) {
        planar422[n + (r * w + x) / 2] = cb(x, r);
        planar422[n + n / 2 + (r * w + x) / 2] = cr(x, r);
        packed422.insert(packed422.end(), {cb(x, r), y(x, r), cr(x, r), y(x + 1, r)});
      }
    }
  }
  const struct {
    Layout layout;
    std::vector<uint32_t> expected;
  } targets[] = {{kCbY0CrY1, packed422},
                 {kPlanar422, planar422},
                 {kPacked444, packed444},
                 {kPlanar444, planar444}};
  for (const auto& t : targets) {
    // Order and packing together tell the four layouts apart in a failure message.
    SCOPED_TRACE(t.layout.order * 10 + t.layout.packing);
    Frame source(Params(w, h, 16, kPlanar420, Colorimetry::BT601));
    source.SetUnits(planar);
    Frame destination(Params(w, h, 16, t.layout, Colorimetry::BT601));
    ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
    EXPECT_EQ(destination.Units(), t.expected);
  }
}

TEST(Planar420Upsample, RejectsShortBuffersAndOddGeometryWithoutWriting) {
  using Function = int32_t (*)(const PXKT_Image&, PXKT_Image&);
  const struct {
    Function function;
    Layout layout;
    // True for the 4:2:2 targets, which store pixels in pairs and so refuse an odd destination
    // width; the 4:4:4 targets accept it.
    bool pairs;
  } targets[] = {{Planar420ToPacked422, kCbY0CrY1, true},
                 {Planar420ToPlanar422, kPlanar422, true},
                 {Planar420ToPacked444, kPacked444, false},
                 {Planar420ToPlanar444, kPlanar444, false}};
  for (const auto& t : targets) {
    SCOPED_TRACE(t.layout.order * 10 + t.layout.packing);
    for (uint32_t bits : {8u, 12u}) {
      const struct {
        const char* name;
        uint32_t sourceWidth, sourceHeight, destinationWidth;
        int64_t sourceDelta, destinationDelta;
        int32_t result;
      } cases[] = {
          {"fits", 4, 2, 4, 0, 0, PxktResult::kOk},
          {"source one byte short", 4, 2, 4, -1, 0, PxktResult::kErrMismatch},
          {"destination one byte short", 4, 2, 4, 0, -1, PxktResult::kErrMismatch},
          {"source width odd", 3, 2, 4, 0, 0, PxktResult::kErrMismatch},
          {"source height odd", 4, 3, 4, 0, 0, PxktResult::kErrMismatch},
          {"destination width odd", 4, 2, 3, 0, 0,
           t.pairs ? PxktResult::kErrMismatch : PxktResult::kOk},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This frame only supplies the exact source size for the case's geometry, from which the
        // delta is taken.
        Frame probe(Params(c.sourceWidth, c.sourceHeight, bits, kPlanar420, Colorimetry::BT601));
        Frame source(Params(c.sourceWidth, c.sourceHeight, bits, kPlanar420, Colorimetry::BT601),
                     probe.image.size + c.sourceDelta);
        // The destination is sized for the source geometry, so only its width field differs.
        Frame probeOut(Params(4, c.sourceHeight, bits, t.layout, Colorimetry::BT601));
        Frame destination(Params(c.destinationWidth, c.sourceHeight, bits, t.layout, 1, 1),
                          probeOut.image.size + c.destinationDelta, 0x5A);
        EXPECT_EQ(t.function(source.image, destination.image), c.result);
        if (c.result != PxktResult::kOk) {
          // Whichever check fails, the fill must be untouched, so the checks have to come before
          // the first write.
          EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0x5A));
        }
      }
    }
  }
}

}  // namespace
}  // namespace pxkt::test

/*
 * Exercises the reduction of planar 4:4:4 YCbCr to 4:2:2 and 4:2:0, by dropping chroma samples or
 * by a three-tap filter. Tables of small planes drive SubsamplePlanar422 and SubsamplePlanar420
 * directly, for results and for refusals. Further tests go through the public calls, where
 * PXKT_Convert_3Tap filters and PXKT_Convert decimates, and through a registry filled by
 * RegisterChromaSubsamplers. The band test changes the shared task override around each conversion
 * and puts it back, so later tests see the earlier setting.
 */
#include "convert/ycbcr444/chroma_subsample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/converter_registry.h"
#include "engine/row_bands.h"
#include "model/image_model.h"
#include "pxkt.h"
#include "support/frame.h"

namespace {

using namespace pxkt_test;
using pxkt::Decimate;
using pxkt::ThreeTap;

PXKT_ImageParameters PlanarParams(uint32_t w, uint32_t h, uint32_t bits, uint32_t sampling) {
  return Params(w, h, bits,
                {ColorFormat::YCbCr, sampling, Packing::Planar, PixelOrder::YCbCr, Alignment::LSB});
}

// A planar frame of the layout's size holding `samples` from its start, as many as fit.
Frame PlanarFrame(const PXKT_ImageParameters& params, std::vector<uint32_t> samples) {
  Frame frame(params);
  // Cutting the list to the frame's capacity lets one source list serve several geometries. An
  // empty list sets no samples, which is how destinations are made.
  samples.resize(std::min(samples.size(), frame.Units().size()));
  frame.SetUnits(samples);
  return frame;
}

// Y, Cb and Cr planes of a 4:4:4 source, concatenated.
std::vector<uint32_t> Planes(std::vector<uint32_t> y, const std::vector<uint32_t>& cb,
                             const std::vector<uint32_t>& cr) {
  y.insert(y.end(), cb.begin(), cb.end());
  y.insert(y.end(), cr.begin(), cr.end());
  return y;
}

// One conversion from 4:4:4 with its expected planes. `sampling` is the destination's and also
// selects the function under test.
struct SubsampleCase {
  const char* name;
  uint32_t width, height, sourceBits, destinationBits, sampling;
  int32_t mode;
  std::vector<uint32_t> source;    // 4:4:4 planes
  std::vector<uint32_t> expected;  // destination planes
};

std::vector<SubsampleCase> SubsampleCases() {
  const std::vector<uint32_t> y8 = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint32_t> cb = {100, 50, 60, 70, 0, 0, 10, 10};
  const std::vector<uint32_t> cr = {10, 20, 30, 40, 50, 60, 70, 80};
  using namespace Sampling;
  // The filter weighs 1, 2, 1 around each even column and counts the first column twice at the
  // left edge. Cb row 100, 50, 60, 70 gives (3 * 100 + 50) >> 2 = 87 and (50 + 2 * 60 + 70) >> 2 =
  // 60. For 4:2:0 each row is filtered and truncated first, then the pair is averaged: row 1 gives
  // 0 and 7, so the results are (87 + 0) >> 1 = 43 and (60 + 7) >> 1 = 33. Decimation rescales
  // depth, the filter does not: 8 to 10 bits turns 100 into 401, while 1023 stays 1023 in 12 bits.
  return {
      {"three-tap 4:2:2",
       4,
       2,
       8,
       8,
       Sampling422,
       ThreeTap,
       Planes(y8, cb, cr),
       {1, 2, 3, 4, 5, 6, 7, 8, 87, 60, 0, 7, 12, 30, 52, 70}},
      {"three-tap 4:2:0 averages the row pair",
       4,
       2,
       8,
       8,
       Sampling420,
       ThreeTap,
       Planes(y8, cb, cr),
       {1, 2, 3, 4, 5, 6, 7, 8, 43, 33, 32, 50}},
      {"three-tap 2x2 4:2:0",
       2,
       2,
       8,
       8,
       Sampling420,
       ThreeTap,
       Planes({9, 9, 9, 9}, {11, 40, 200, 7}, {255, 255, 255, 255}),
       {9, 9, 9, 9, (((3 * 11 + 40) >> 2) + ((3 * 200 + 7) >> 2)) >> 1, 255}},
      {"three-tap 10 to 12 copies the values",
       2,
       2,
       10,
       12,
       Sampling422,
       ThreeTap,
       Planes({1023, 0, 5, 6}, {1023, 1023, 0, 4}, {0, 0, 1000, 1000}),
       {1023, 0, 5, 6, 1023, 1, 0, 1000}},
      {"decimate 8 to 10 keeps the left chroma",
       4,
       2,
       8,
       10,
       Sampling422,
       Decimate,
       Planes(y8, cb, cr),
       {4, 8, 12, 16, 20, 24, 28, 32, 401, 241, 0, 40, 40, 120, 201, 281}},
      {"decimate 4:2:0 keeps the top-left chroma",
       4,
       2,
       8,
       8,
       Sampling420,
       Decimate,
       Planes(y8, cb, cr),
       {1, 2, 3, 4, 5, 6, 7, 8, 100, 60, 10, 30}},
      {"decimate 8 to 16",
       2,
       1,
       8,
       16,
       Sampling422,
       Decimate,
       Planes({255, 1}, {1, 2}, {255, 0}),
       {65535, 257, 257, 65535}},
      {"decimate 16 to 8 keeps the high byte",
       2,
       1,
       16,
       8,
       Sampling422,
       Decimate,
       Planes({65535, 256}, {255, 0}, {256, 0}),
       {255, 1, 0, 1}},
      {"decimate 4:2:2 with odd height",
       2,
       1,
       12,
       12,
       Sampling422,
       Decimate,
       Planes({1, 2}, {3, 4}, {5, 6}),
       {1, 2, 3, 5}},
  };
}

TEST(ChromaSubsample, DecimatesOrFiltersTheChromaPlanes) {
  for (const SubsampleCase& c : SubsampleCases()) {
    Frame source =
        PlanarFrame(PlanarParams(c.width, c.height, c.sourceBits, Sampling::Sampling444), c.source);
    Frame destination =
        PlanarFrame(PlanarParams(c.width, c.height, c.destinationBits, c.sampling), {});
    // The two functions have the same signature but no sampling argument, so the caller must pick
    // the one that matches the destination.
    const int32_t code = c.sampling == Sampling::Sampling422
                             ? pxkt::SubsamplePlanar422(source.image, destination.image, c.mode)
                             : pxkt::SubsamplePlanar420(source.image, destination.image, c.mode);
    ASSERT_EQ(code, 0) << c.name;
    EXPECT_EQ(destination.Units(0, c.expected.size()), c.expected) << c.name;
  }
}

// A call that must be refused. The size changes are added to the sizes recorded in the images,
// while the buffers keep their full length.
struct RejectCase {
  const char* name;
  PXKT_ImageParameters source, destination;
  int32_t mode;
  int64_t sourceSizeChange, destinationSizeChange;
};

TEST(ChromaSubsample, RejectsBeforeWriting) {
  using namespace Sampling;
  // Apart from the geometry and depth cases, each row breaks one condition of an otherwise valid 2
  // x 2 conversion. The filter needs equal storage width, so 8 to 10 bits fails with ThreeTap
  // though Decimate accepts it. It also needs an even height for 4:2:2, where Decimate takes a
  // single row.
  const RejectCase cases[] = {
      {"unknown mode", PlanarParams(2, 2, 8, Sampling444), PlanarParams(2, 2, 8, Sampling422), 2, 0,
       0},
      {"three-tap storage mismatch", PlanarParams(2, 2, 8, Sampling444),
       PlanarParams(2, 2, 10, Sampling422), ThreeTap, 0, 0},
      {"source one byte short", PlanarParams(2, 2, 8, Sampling444),
       PlanarParams(2, 2, 8, Sampling422), Decimate, -1, 0},
      {"destination one byte short", PlanarParams(2, 2, 8, Sampling444),
       PlanarParams(2, 2, 8, Sampling420), Decimate, 0, -1},
      {"odd width", PlanarParams(3, 2, 8, Sampling444), PlanarParams(3, 2, 8, Sampling422),
       Decimate, 0, 0},
      {"three-tap 4:2:2 odd height", PlanarParams(2, 3, 8, Sampling444),
       PlanarParams(2, 3, 8, Sampling422), ThreeTap, 0, 0},
      {"4:2:0 odd height", PlanarParams(2, 3, 8, Sampling444), PlanarParams(2, 3, 8, Sampling420),
       Decimate, 0, 0},
      // Sized in bytes by the size rule, read as words by the storage rule.
      {"9-bit source", PlanarParams(2, 2, 9, Sampling444), PlanarParams(2, 2, 10, Sampling422),
       Decimate, 0, 0},
      {"geometries differ", PlanarParams(4, 2, 8, Sampling444), PlanarParams(2, 2, 8, Sampling422),
       Decimate, 0, 0},
  };
  for (const RejectCase& c : cases) {
    Frame source = PlanarFrame(c.source, std::vector<uint32_t>(12, 1));
    Frame destination = PlanarFrame(c.destination, {});
    // Only the declared size shrinks, so the check has to work from `image.size` and cannot notice
    // the real length of the buffer.
    source.image.size += c.sourceSizeChange;
    destination.image.size += c.destinationSizeChange;
    // Copied before the call, so that a write made ahead of a failed check shows up as a
    // difference.
    const std::vector<uint8_t> before = destination.bytes;
    const int32_t code = c.destination.sampling == Sampling422
                             ? pxkt::SubsamplePlanar422(source.image, destination.image, c.mode)
                             : pxkt::SubsamplePlanar420(source.image, destination.image, c.mode);
    EXPECT_EQ(code, -7) << c.name;
    EXPECT_EQ(destination.bytes, before) << c.name;
  }
}

// Zero lines count as success, not as a geometry error, even in the filter mode that works on row
// pairs.
TEST(ChromaSubsample, EmptyFrameWritesNothing) {
  Frame source = PlanarFrame(PlanarParams(4, 0, 8, Sampling::Sampling444), {});
  Frame destination = PlanarFrame(PlanarParams(4, 0, 8, Sampling::Sampling420), {});
  EXPECT_EQ(pxkt::SubsamplePlanar420(source.image, destination.image, ThreeTap), 0);
}

// The filter runs in bands of lines (of row pairs for 4:2:0) on the worker pool: a frame cut into
// more bands than the hardware has threads, or than it has row pairs, gives the bytes of one band.
TEST(ChromaSubsample, ThreeTapBandsEqualOneBand) {
  struct Shape {
    uint32_t width, height, tasks;
  };
  // A task count of 0 leaves the number of bands to the hardware. The last shape has 6 lines,
  // hence 3 row pairs in 4:2:0, fewer than the 8 bands asked for in either sampling.
  const Shape shapes[] = {{646, 38, 0}, {646, 38, 5}, {130, 6, 8}};
  uint32_t seed = 1;
  for (uint32_t bits : {8u, 12u}) {
    for (uint32_t sampling : {Sampling::Sampling422, Sampling::Sampling420}) {
      for (const Shape& s : shapes) {
        Frame source(PlanarParams(s.width, s.height, bits, Sampling::Sampling444));
        source.FillRandom(++seed);
        // Converts the same source with a forced band count and returns the bytes. Each call uses
        // a fresh destination, so nothing from one run can hide a gap in the other.
        const auto convert = [&](uint32_t tasks) {
          Frame destination(PlanarParams(s.width, s.height, bits, sampling));
          const uint32_t before = pxkt::RowBandTaskOverride();
          pxkt::RowBandTaskOverride() = tasks;
          // EXPECT lets execution go on after a failure, so the override below is still restored.
          // Leaving the lambda early here would carry the forced count into later conversions.
          EXPECT_EQ(PXKT_Convert_3Tap(&source.image, &destination.image), 0);
          pxkt::RowBandTaskOverride() = before;
          return destination.bytes;
        };
        EXPECT_EQ(convert(s.tasks), convert(1)) << bits << " bits, " << sampling << ", " << s.width
                                                << "x" << s.height << ", " << s.tasks << " tasks";
      }
    }
  }
}

TEST(ThreeTapEntryPoint, AcceptsOnlyPlanarYCbCr444ToPlanar422Or420) {
  using namespace Sampling;
  Frame source = PlanarFrame(PlanarParams(4, 2, 8, Sampling444),
                             Planes({1, 2, 3, 4, 5, 6, 7, 8}, {100, 50, 60, 70, 0, 0, 10, 10},
                                    std::vector<uint32_t>(8, 0)));
  Frame destination = PlanarFrame(PlanarParams(4, 2, 8, Sampling420), {});
  EXPECT_EQ(PXKT_Convert_3Tap(nullptr, &destination.image), -2);
  EXPECT_EQ(PXKT_Convert_3Tap(&source.image, nullptr), -2);
  // The struct copies in this test share the pixel buffer of the frame they come from. Changing
  // one field of a copy therefore alters one property and leaves the frame itself valid for the
  // next check.
  PXKT_Image noData = destination.image;
  noData.data = nullptr;
  EXPECT_EQ(PXKT_Convert_3Tap(&source.image, &noData), -2);
  // A format this entry point does not handle gives -4, while a supported format with unequal
  // geometry gives -7.
  PXKT_Image taller = destination.image;
  taller.height = 4;
  EXPECT_EQ(PXKT_Convert_3Tap(&source.image, &taller), -7);
  PXKT_Image other = destination.image;
  other.sampling = Sampling444;
  EXPECT_EQ(PXKT_Convert_3Tap(&source.image, &other), -4);
  other = destination.image;
  other.packing = Packing::Packed;
  EXPECT_EQ(PXKT_Convert_3Tap(&source.image, &other), -4);
  PXKT_Image subsampledSource = source.image;
  subsampledSource.sampling = Sampling422;
  EXPECT_EQ(PXKT_Convert_3Tap(&subsampledSource, &destination.image), -4);
  // Alignment is not part of the rule.
  PXKT_Image msbSource = source.image;
  msbSource.alignment = Alignment::MSB;
  ASSERT_EQ(PXKT_Convert_3Tap(&msbSource, &destination.image), 0);
  // Cb matches the 8-bit filter case above, 43 and 33, which shows that the MSB flag neither
  // shifts samples nor blocks the call. Cr is all zero and stays so.
  EXPECT_EQ(destination.Units(0, 12),
            (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 43, 33, 0, 0}));
  // The format pair is accepted here, but 8-bit and 10-bit samples differ in storage width, so the
  // filter refuses with -7 rather than -4.
  Frame deeper = PlanarFrame(PlanarParams(4, 2, 10, Sampling422), {});
  EXPECT_EQ(PXKT_Convert_3Tap(&source.image, &deeper.image), -7);
}

TEST(ChromaSubsamplerRegistration, ThirtyTwoDecimatingKeys) {
  pxkt::ConverterRegistry registry;
  pxkt::RegisterChromaSubsamplers(registry);
  // Four source depths times four destination depths times two samplings make 32 keys.
  EXPECT_EQ(registry.ConversionCount(), 32u);
  EXPECT_EQ(registry.ConversionRegistrations(), 32u);
  for (uint32_t s : {8u, 10u, 12u, 16u}) {
    for (uint32_t d : {8u, 10u, 12u, 16u}) {
      for (uint32_t sampling : {Sampling::Sampling422, Sampling::Sampling420}) {
        // The lookup uses 0 x 0 parameters because a key describes the format only; the same
        // entries serve frames of any size.
        EXPECT_NE(registry.FindConversion(
                      pxkt::FormatKey::Of(PlanarParams(0, 0, s, Sampling::Sampling444)),
                      pxkt::FormatKey::Of(PlanarParams(0, 0, d, sampling))),
                  nullptr);
      }
    }
  }
  // The registered functions decimate.
  Frame source = PlanarFrame(PlanarParams(2, 2, 8, Sampling::Sampling444),
                             Planes({1, 2, 3, 4}, {10, 90, 90, 90}, {20, 90, 90, 90}));
  Frame destination = PlanarFrame(PlanarParams(2, 2, 8, Sampling::Sampling420), {});
  ASSERT_EQ(registry.Convert(source.image, destination.image), 0);
  // The chroma values tell the two modes apart. Decimation keeps the top-left 10 and 20, while the
  // filter would give (3 * 10 + 90) >> 2 = 30 for the first Cb row and, averaged with the 90
  // below, 60.
  EXPECT_EQ(destination.Units(0, 6), (std::vector<uint32_t>{1, 2, 3, 4, 10, 20}));
}

TEST(ChromaSubsample, ConvertEntryPointDecimates) {
  const PXKT_ImageParameters from = PlanarParams(2, 1, 8, Sampling::Sampling444);
  const PXKT_ImageParameters to = PlanarParams(2, 1, 16, Sampling::Sampling422);
  Frame source = PlanarFrame(from, Planes({255, 1}, {1, 2}, {255, 0}));
  Frame destination = PlanarFrame(to, {});
  ASSERT_EQ(PXKT_Convert(&source.image, &destination.image), 0);
  // An 8-bit sample widens to 16 bits as v * 257, so 1 becomes 257 and 255 becomes 65535. Cr shows
  // that no filter ran, since (3 * 255 + 0) >> 2 would have made it 191 before any widening.
  EXPECT_EQ(destination.Units(0, 4), (std::vector<uint32_t>{65535, 257, 257, 65535}));
}

}  // namespace

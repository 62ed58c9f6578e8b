/*
 * Pins the codes the entry points return for arguments they refuse, and which check answers first
 * when several could. The tests build small frames and then spoil one argument or field at a time,
 * so that a code can be traced to a single cause. The codes are not uniform: a null argument is -2
 * in many functions but -7 when saving a file or when the fast CRC has no place for its result.
 * The last test is of another kind: it runs the same conversion from eight threads and compares
 * the outcomes.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "pxkt.h"
#include "support/frame.h"

namespace {

using namespace pxkt_test;

// Three one-byte components a pixel, so 4 x 2 gives 24 bytes. The product starts from size_t so
// that it isn't computed in 32 bits.
Frame Rgb8(uint32_t width, uint32_t height) {
  return Frame(Params(width, height, 8, kRgb, Colorimetry::Unknown), size_t{width} * height * 3);
}

TEST(ConvertChecks, NullArgumentsThenGeometryThenLookup) {
  Frame a = Rgb8(4, 2), b = Rgb8(4, 2);
  EXPECT_EQ(PXKT_Convert(nullptr, &b.image), -2);
  EXPECT_EQ(PXKT_Convert(&a.image, nullptr), -2);
  // Copies the image header only, so clearing its pointer leaves the frame itself usable for the
  // later checks.
  PXKT_Image noData = a.image;
  noData.data = nullptr;
  EXPECT_EQ(PXKT_Convert(&noData, &b.image), -2);
  EXPECT_EQ(PXKT_Convert(&a.image, &noData), -2);
  Frame tall = Rgb8(4, 3);
  EXPECT_EQ(PXKT_Convert(&a.image, &tall.image), -7);
  // A lane packing is a name only: nothing converts it.
  Frame lanes(Params(4, 2, 8,
                     {ColorFormat::RGB, Sampling::Sampling444, Packing::DP2Lane, PixelOrder::RGB,
                      Alignment::LSB},
                     Colorimetry::Unknown),
              24);
  EXPECT_EQ(PXKT_Convert(&a.image, &lanes.image), -4);
  // A refused conversion must leave the destination as it was, so the fill bytes are still there.
  EXPECT_EQ(lanes.bytes, std::vector<uint8_t>(24, kFill));
}

// The frames name about 6.2 million bytes (1920 x 1080 x 3) but hold 16, so the one-line
// difference has to be caught before pixels are walked.
TEST(ConvertChecks, FullHdAgainstOneLineShortIsAGeometryMismatch) {
  Frame a(Params(1920, 1080, 8, {ColorFormat::RGB, 1, 2, PixelOrder::RGB, 2}, Colorimetry::Unknown),
          16);
  Frame b(Params(1920, 1079, 8, {ColorFormat::RGB, 1, 2, PixelOrder::RGB, 2}, Colorimetry::Unknown),
          16);
  EXPECT_EQ(PXKT_Convert(&a.image, &b.image), -7);
}

// The packed frame is tried at both ends, so neither a packed destination nor a packed source
// passes; 4:4:4 to 4:4:4 is refused as well, since nothing is subsampled.
TEST(Convert3TapChecks, AcceptsOnlyPlanar444ToPlanar422Or420) {
  Frame planar444(Params(4, 4, 8,
                         {ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                          PixelOrder::YCbCr, Alignment::LSB},
                         Colorimetry::Unknown),
                  48);
  Frame packed422(Params(4, 4, 8,
                         {ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                          PixelOrder::CbY0CrY1, Alignment::LSB},
                         Colorimetry::Unknown),
                  32);
  Frame planar444Out(Params(4, 4, 8,
                            {ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                             PixelOrder::YCbCr, Alignment::LSB},
                            Colorimetry::Unknown),
                     48);
  EXPECT_EQ(PXKT_Convert_3Tap(nullptr, &packed422.image), -2);
  EXPECT_EQ(PXKT_Convert_3Tap(&planar444.image, &packed422.image), -4);
  EXPECT_EQ(PXKT_Convert_3Tap(&planar444.image, &planar444Out.image), -4);
  EXPECT_EQ(PXKT_Convert_3Tap(&packed422.image, &planar444.image), -4);
  Frame shorter(Params(4, 3, 8,
                       {ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                        PixelOrder::YCbCr, Alignment::LSB},
                       Colorimetry::Unknown),
                18);
  // Planar 4:2:0 is an accepted destination, so only the size is left to refuse: 3 lines against
  // the source's 4.
  EXPECT_EQ(PXKT_Convert_3Tap(&planar444.image, &shorter.image), -7);
}

// The parameters start zeroed and keep sampling, packing and order at zero, as a lone pixel has no
// layout. Naming a sampling therefore gives the lookup's -4, while zero bits or a zero colour
// format is stopped earlier with -7.
TEST(ConvertPixelChecks, NullThenZeroFieldsThenLookup) {
  PixelData in{{1, 2, 3}}, out{};
  PXKT_ImageParameters rgb{};
  rgb.bitsPerComponent = 8;
  rgb.colorFormat = ColorFormat::RGB;
  rgb.alignment = Alignment::LSB;
  PXKT_ImageParameters ycbcr = rgb;
  ycbcr.colorFormat = ColorFormat::YCbCr;
  EXPECT_EQ(PXKT_ConvertPixel(nullptr, &rgb, &out, &ycbcr), -2);
  EXPECT_EQ(PXKT_ConvertPixel(&in, &rgb, nullptr, &ycbcr), -2);
  EXPECT_EQ(PXKT_ConvertPixel(&in, nullptr, &out, &ycbcr), -2);
  PXKT_ImageParameters zeroBits = rgb;
  zeroBits.bitsPerComponent = 0;
  EXPECT_EQ(PXKT_ConvertPixel(&in, &zeroBits, &out, &ycbcr), -7);
  PXKT_ImageParameters zeroFormat = ycbcr;
  zeroFormat.colorFormat = 0;
  EXPECT_EQ(PXKT_ConvertPixel(&in, &rgb, &out, &zeroFormat), -7);
  PXKT_ImageParameters laidOut = ycbcr;
  laidOut.sampling = Sampling::Sampling444;
  EXPECT_EQ(PXKT_ConvertPixel(&in, &rgb, &out, &laidOut), -4);
}

TEST(GetPixelDataChecks, NullThenCoordinatesCompareUnsigned) {
  Frame a = Rgb8(4, 2);
  PixelData pixel{};
  EXPECT_EQ(PXKT_GetPixelData(nullptr, &pixel, 0, 0), -2);
  EXPECT_EQ(PXKT_GetPixelData(&a.image, nullptr, 0, 0), -2);
  EXPECT_EQ(PXKT_GetPixelData(&a.image, &pixel, 2, 0), -7);
  EXPECT_EQ(PXKT_GetPixelData(&a.image, &pixel, -1, 0), -7);
  EXPECT_EQ(PXKT_GetPixelData(&a.image, &pixel, 0, 4), -7);
  EXPECT_EQ(PXKT_GetPixelData(&a.image, &pixel, 0, -5), -7);
  Frame lanes(Params(4, 2, 8, {ColorFormat::RGB, 1, Packing::DP1Lane, PixelOrder::RGB, 2},
                     Colorimetry::Unknown),
              24);
  EXPECT_EQ(PXKT_GetPixelData(&lanes.image, &pixel, 1, 3), -4);
}

TEST(CompareImagesChecks, NullThenGeometrySamplingPacking) {
  Frame a = Rgb8(4, 2), b = Rgb8(4, 2);
  CompareInfo info{};
  EXPECT_EQ(PXKT_CompareImages(nullptr, &b.image, &info), -2);
  EXPECT_EQ(PXKT_CompareImages(&a.image, nullptr, &info), -2);
  EXPECT_EQ(PXKT_CompareImages(&a.image, &b.image, nullptr), -2);
  // Each round spoils one header field of a fresh frame whose buffer stays the same, and the field
  // number is printed on failure.
  for (int field = 0; field < 4; ++field) {
    Frame c = Rgb8(4, 2);
    if (field == 0) c.image.width = 5;
    if (field == 1) c.image.height = 1;
    if (field == 2) c.image.sampling = Sampling::Sampling422;
    if (field == 3) c.image.packing = Packing::Planar;
    EXPECT_EQ(PXKT_CompareImages(&a.image, &c.image, &info), -7) << field;
  }
}

TEST(ChecksumChecks, NullDataAndSizeAgainstTheRequiredSize) {
  Frame a = Rgb8(4, 2);
  PXKT_CRC16 crc{};
  EXPECT_EQ(PXKT_CalculateCRC16(nullptr, &crc), -2);
  EXPECT_EQ(PXKT_CalculateCRC16(&a.image, nullptr), -2);
  PXKT_Image noData = a.image;
  noData.data = nullptr;
  EXPECT_EQ(PXKT_CalculateCRC16(&noData, &crc), -2);
  PXKT_Image padded = a.image;
  // One byte more than the 24 required: the size must match exactly, so a padded buffer is refused
  // rather than partly summed.
  padded.size = 25;
  EXPECT_EQ(PXKT_CalculateCRC16(&padded, &crc), -7);
  uint32_t crc32 = 0;
  EXPECT_EQ(PXKT_CalculateCRCFast(nullptr, &crc32), -2);
  EXPECT_EQ(PXKT_CalculateCRCFast(&a.image, nullptr), -7);
}

// A null image gives -7 when saving but -2 when drawing a pattern, so callers can't share one null
// code across these functions.
TEST(FileAndPatternChecks, CodesOfTheirOwn) {
  Frame a = Rgb8(4, 2);
  EXPECT_EQ(PXKT_SaveToFile(nullptr, &a.image, FileType::FileTypeBmp, 0), -7);
  EXPECT_EQ(PXKT_SaveToFile("x.bmp", nullptr, FileType::FileTypeBmp, 0), -7);
  EXPECT_EQ(PXKT_LoadFromFile("", &a.image), -2);
  EXPECT_EQ(PXKT_GeneratePattern(nullptr, 0), -2);
  EXPECT_EQ(PXKT_GeneratePattern_3Tap(nullptr, 1), -2);
  EXPECT_EQ(PXKT_GenerateFileName(nullptr, &a.image), std::string());
  EXPECT_EQ(PXKT_GenerateFileName("base", nullptr), std::string());
}

TEST(ContainerKey, ChecksPointerThenLength) {
  // The array has 33 bytes so that even the call with the longest length names memory that exists.
  // Lengths 31 and 33 bracket the one accepted length, 32.
  const uint8_t key[33] = {};
  EXPECT_EQ(PXKT_SetContainerKey(nullptr, 32), -2);
  EXPECT_EQ(PXKT_SetContainerKey(key, 31), -7);
  EXPECT_EQ(PXKT_SetContainerKey(key, 33), -7);
  EXPECT_EQ(PXKT_SetContainerKey(key, 32), 0);
}

// There is nothing to compare: the test passes if both calls return, which lets callers release
// without checking first.
TEST(ReleaseFunctions, AcceptNull) {
  PXKT_ReleaseBuffer(nullptr);
  PXKT_ReleaseImage(nullptr);
}

// First calls from several threads build the process-wide registries once and all see the
// same results as sequential calls.
TEST(ProcessObjectsConcurrent, FirstCallsFromManyThreadsAgree) {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element and the vector never moves.
  // 99 is neither outcome, so an element left unwritten would show.
  std::vector<int32_t> results(8, 99);
  for (int t = 0; t < 8; ++t) {
    // The index is captured by value because the loop changes it while the threads run.
    threads.emplace_back([t, &results] {
      // Two little-endian 10-bit samples, 0x03FF and 0x0001. Moving the first from LSB to MSB
      // alignment shifts it left by 6, giving 0xFFC0, stored as C0 FF.
      std::vector<uint8_t> source = {0xFF, 0x03, 0x01, 0x00};
      std::vector<uint8_t> destination(4, 0);
      PXKT_Image s{}, d{};
      // The colour format stays zero: the alignment changers are registered without one, and these
      // two images differ only in alignment.
      s.width = d.width = 2;
      s.height = d.height = 1;
      s.bitsPerComponent = d.bitsPerComponent = 10;
      s.alignment = Alignment::LSB;
      d.alignment = Alignment::MSB;
      s.data = source.data();
      s.size = source.size();
      d.data = destination.data();
      d.size = destination.size();
      const int32_t rc = PXKT_Convert(&s, &d);
      results[t] = (rc == 0 && destination[0] == 0xC0 && destination[1] == 0xFF) ? 0 : 1;
    });
  }
  // The results may be read only after every thread has been joined.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(results, std::vector<int32_t>(8, 0));
}

}  // namespace

// The result codes pxkt.h promises for cases that the layers below the entry points decide: a C
// host codes against the header, so the header's word is checked here case by case.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pxkt.h"
#include "support/frame.h"
#include "support/scratch_directory.h"

namespace {

using namespace pxkt_test;

// One row of a result table. The call is stored rather than made at once, so it runs inside the
// trace that carries its name. Results are widened to 64 bits so that status codes, a required
// size and a pointer test share one type.
struct CodeCase {
  std::string name;
  std::function<int64_t()> call;
  int64_t expected;
};

// Runs the rows in order. A mismatch is only recorded, so the rows after it still run, and the
// trace tells which row failed.
void RunCodeCases(const std::vector<CodeCase>& cases) {
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.expected);
  }
}

Frame Rgb8(uint32_t width, uint32_t height) {
  return Frame(Params(width, height, 8, kRgb, Colorimetry::Unknown));
}

// The destination copies the source's width and height, so a geometry mismatch can't be behind the
// code that comes back.
int32_t ConvertFrom(const PXKT_ImageParameters& sourceParams) {
  Frame source(sourceParams);
  Frame destination = Rgb8(sourceParams.width, sourceParams.height);
  return PXKT_Convert(source.get(), destination.get());
}

// The frame is taken by value so that a row can pass a temporary and its bytes stay alive through
// the call. The pixel read is dropped: only the code matters here.
int32_t PixelOf(Frame frame, int32_t line, int32_t column) {
  PixelData pixel{};
  return PXKT_GetPixelData(frame.get(), &pixel, line, column);
}

// A frame cut short: size holds only its first `bytes` bytes.
Frame Short(const PXKT_ImageParameters& params, int64_t bytes) { return Frame(params, bytes); }

// 65536 x 65536 pixels: one more than the library holds.
PXKT_ImageParameters TooLarge() { return Params(65536, 65536, 8, kRgb, Colorimetry::Unknown); }

// The trailing 0 stands where the colorimetry goes; rows without it use the default of Params. The
// refusals differ by sampling: 4:4:4 capture frames give -4, the subsampled ones -5, while planar
// 4:4:4 converts even with 0.
TEST(DocumentedCodes, CaptureLayoutsToRgbRefuseAnUnknownColorimetry) {
  RunCodeCases({
      {"4:4:4 QVARX", [] { return ConvertFrom(Params(4, 2, 10, kQVARX444Msb, 0)); }, -4},
      {"4:2:2 QVARX", [] { return ConvertFrom(Params(4, 2, 10, kQVARX422Msb, 0)); }, -5},
      {"4:2:0 QVARX", [] { return ConvertFrom(Params(4, 2, 10, kQVARX420Msb, 0)); }, -5},
      {"planar 4:4:4 converts", [] { return ConvertFrom(Params(4, 2, 8, kPlanar444, 0)); }, 0},
      // The same pairs are registered: with a colorimetry they convert.
      {"4:4:4 QVARX, BT.709", [] { return ConvertFrom(Params(4, 2, 10, kQVARX444Msb)); }, 0},
      {"4:2:2 QVARX, BT.709", [] { return ConvertFrom(Params(4, 2, 10, kQVARX422Msb)); }, 0},
      {"4:2:0 QVARX, BT.709", [] { return ConvertFrom(Params(4, 2, 10, kQVARX420Msb)); }, 0},
  });
}

// The source bytes are 0x80, so zeros in the destination can't be copied input. The code is
// asserted first because the bytes say nothing about a conversion that failed.
TEST(DocumentedCodes, AnUnknownColorimetryElsewhereGivesZeroComponents) {
  Frame source(Params(4, 2, 8, kPlanar444, Colorimetry::Unknown), int64_t{kRequiredSize}, 0x80);
  Frame destination = Rgb8(4, 2);
  ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), 0);
  EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0));
}

// The frames of each row agree in size, so -7 comes from the 3-tap rules: 8-bit samples take one
// byte and 10-bit ones two, and 3 lines can't be halved for 4:2:0 chroma. A packed destination is
// an unsupported pair instead, hence -4.
TEST(DocumentedCodes, ThreeTapKeepsTheStorageWidthAndNeedsEvenSizes) {
  RunCodeCases({
      {"bytes to words",
       [] {
         Frame source(Params(4, 4, 8, kPlanar444));
         Frame destination(Params(4, 4, 10, kPlanar420));
         return PXKT_Convert_3Tap(source.get(), destination.get());
       },
       -7},
      {"odd height to 4:2:0",
       [] {
         Frame source(Params(4, 3, 8, kPlanar444));
         Frame destination(Params(4, 3, 8, kPlanar420));
         return PXKT_Convert_3Tap(source.get(), destination.get());
       },
       -7},
      {"packed destination",
       [] {
         Frame source(Params(4, 4, 8, kPlanar444));
         Frame destination(Params(4, 4, 8, kCbY0CrY1));
         return PXKT_Convert_3Tap(source.get(), destination.get());
       },
       -4},
  });
}

TEST(DocumentedCodes, PixelReadersBeyondTheBufferAndOddCaptureFrames) {
  RunCodeCases({
      {"packed RGB cut short", [] { return PixelOf(Short(Params(4, 2, 8, kRgb), 12), 1, 3); }, -1},
      {"CbY0CrY1 cut short", [] { return PixelOf(Short(Params(4, 2, 8, kCbY0CrY1), 8), 1, 3); },
       -1},
      {"planar 4:4:4 cut short",
       [] { return PixelOf(Short(Params(4, 2, 8, kPlanar444), 12), 1, 3); }, -7},
      {"4:2:0 QVARX 3 x 3", [] { return PixelOf(Frame(Params(3, 3, 8, kQVARX420Msb)), 0, 0); }, -7},
      {"4:2:0 QVARX 3 x 2", [] { return PixelOf(Frame(Params(3, 2, 8, kQVARX420Msb)), 0, 0); }, -5},
      {"4:2:0 QVARX 4 x 2", [] { return PixelOf(Frame(Params(4, 2, 8, kQVARX420Msb)), 0, 0); }, 0},
      {"packed RGB whole", [] { return PixelOf(Frame(Params(4, 2, 8, kRgb)), 1, 3); }, 0},
  });
}

// Pattern 7 is refused with -6 on 4:4:4 but -5 on 4:2:2. Ramps, a known pattern, also gives -5 on
// 4:2:0, so for subsampled frames a caller can't tell an unknown pattern from another failure.
TEST(DocumentedCodes, SubsampledPatternsReportEveryFailureAsFailed) {
  RunCodeCases({
      {"unknown pattern, 4:4:4",
       [] {
         Frame frame(Params(4, 2, 8, kPlanar444));
         return PXKT_GeneratePattern(frame.get(), 7);
       },
       -6},
      {"unknown pattern, 4:2:2",
       [] {
         Frame frame(Params(4, 2, 8, kPlanar422));
         return PXKT_GeneratePattern(frame.get(), 7);
       },
       -5},
      {"ramps on 4:2:0, three-tap",
       [] {
         Frame frame(Params(4, 2, 8, kPlanar420));
         return PXKT_GeneratePattern_3Tap(frame.get(), Pattern::Ramps);
       },
       -5},
  });
}

// The first two rows differ in the option alone: with 1 the answer is -7, and only with 0 does the
// unknown type 9 show as -6. The BMP row declares 20 bytes where 4 x 2 x 3 = 24 are needed.
TEST(DocumentedCodes, SavesCheckTheOptionBeforeTheFileType) {
  ScratchDirectory dir;
  const std::string path = dir / "frame";
  RunCodeCases({
      {"unknown type, option 1",
       [&] {
         Frame frame = Rgb8(4, 2);
         return PXKT_SaveToFile(path.c_str(), frame.get(), 9, 1);
       },
       -7},
      {"unknown type, option 0",
       [&] {
         Frame frame = Rgb8(4, 2);
         return PXKT_SaveToFile(path.c_str(), frame.get(), 9, 0);
       },
       -6},
      {"BMP of a buffer shorter than its rows",
       [&] {
         Frame frame = Short(Params(4, 2, 8, kRgb), 20);
         return PXKT_SaveToFile(path.c_str(), frame.get(), FileType::FileTypeBmp, 0);
       },
       -7},
  });
}

// The images name 2^32 pixels over 16 real bytes, so each call has to refuse before it walks the
// data. The pixel count would wrap to 0 in 32 bits.
TEST(DocumentedCodes, FramesBeyondTheSizeLimits) {
  std::vector<uint8_t> bytes(16);
  RunCodeCases({
      {"required size",
       [] {
         const PXKT_ImageParameters params = TooLarge();
         return PXKT_GetRequiredBufferSize(&params);
       },
       0},
      {"allocation",
       [] {
         const PXKT_ImageParameters params = TooLarge();
         PXKT_Image image{};
         return static_cast<int64_t>(PXKT_AllocImage(&params, &image));
       },
       -7},
      {"CRC-32C",
       [&] {
         PXKT_Image image = ImageOver(TooLarge(), bytes);
         uint32_t crc = 0;
         return static_cast<int64_t>(PXKT_CalculateCRCFast(&image, &crc));
       },
       -7},
      {"pixel",
       [&] {
         PXKT_Image image = ImageOver(TooLarge(), bytes);
         PixelData pixel{};
         return static_cast<int64_t>(PXKT_GetPixelData(&image, &pixel, 0, 0));
       },
       -7},
      {"pattern",
       [&] {
         PXKT_Image image = ImageOver(TooLarge(), bytes);
         return static_cast<int64_t>(PXKT_GeneratePattern(&image, Pattern::Ramps));
       },
       -7},
      {"realignment gives no buffer",
       [&] {
         PXKT_Image image = ImageOver(TooLarge(), bytes);
         uint8_t* realigned = PXKT_ChangeAlign(&image);
         // Released although null is expected, so that a failing row doesn't leak the buffer;
         // releasing null is allowed.
         PXKT_ReleaseBuffer(realigned);
         return static_cast<int64_t>(realigned == nullptr);
       },
       1},
  });
}

}  // namespace

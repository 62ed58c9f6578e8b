/*
 * Saves frames and loads them back through the PXKT calls, checking file names, bytes, return
 * codes and what a failure leaves behind. A raw file holds just the pixel bytes, so the format
 * travels in a bracketed descriptor in the file name: a save builds that name and a load parses
 * it. The tests work inside the fixture's directory and compare its entries and contents with what
 * they expect. Saves with option 1 write a container, and the tests that make them call
 * PXKT_SetContainerKey first. The tests of failing loads start from a sentinel image, so a partial
 * update shows.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "files/container.h"
#include "files/file_name_descriptor.h"
#include "pxkt.h"

namespace pxkt_test {
namespace {

const uint8_t kKey[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

// A record whose fields a load must either leave alone or replace entirely.
PXKT_Image Sentinel() {
  PXKT_Image image{};
  // Assigning through the base type sets just the parameters; data and size keep their zero
  // values, which ExpectUntouched checks for.
  static_cast<PXKT_ImageParameters&>(image) = Params(77, 66, 9, Layout{9, 9, 9, 9, 9}, 9, 0);
  return image;
}

void ExpectUntouched(const PXKT_Image& image) {
  EXPECT_EQ(Describe(image), Describe(Sentinel()));
  EXPECT_EQ(image.data, nullptr);
  EXPECT_EQ(image.size, 0u);
}

class RawFrameTest : public FileTest {};

TEST_F(RawFrameTest, SavedFramesLoadBackWithTheirParametersAndBytes) {
  const PXKT_ImageParameters formats[] = {
      RgbParams(4, 2, 8),
      Params(4, 2, 10,
             Layout{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                    PixelOrder::CbY0CrY1, Alignment::LSB},
             Colorimetry::BT709, 0),
      Params(5, 3, 10,
             Layout{ColorFormat::Raw, 0, Packing::Unknown, PixelOrder::QVARX, Alignment::MSB}, 0),
      Params(3, 3, 16,
             Layout{ColorFormat::YOnly, 0, Packing::Planar, PixelOrder::YOnly, Alignment::LSB}, 0),
  };
  // The seed varies the pattern and also numbers the file, so the first format is saved as "out1"
  // and no format can load back another's bytes.
  uint32_t seed = 0;
  for (const PXKT_ImageParameters& params : formats) {
    SCOPED_TRACE(Describe(params));
    const Frame frame = PatternFrame(params, ++seed);
    const std::string base = Path("out" + std::to_string(seed));
    ASSERT_EQ(PXKT_SaveToFile(base.c_str(), &frame.image, FileType::FileTypeRaw, 0), 0);
    const std::string name = base + pxkt::BuildFileNameDescriptor(params) + ".bin";
    EXPECT_EQ(ReadBytes(name), frame.bytes);

    PXKT_Image loaded = Sentinel();
    ASSERT_EQ(PXKT_LoadFromFile(name.c_str(), &loaded), 0);
    PXKT_ImageParameters expected = params;
    // A load reports fullRange as 1 for each of these formats, so the expectation is adjusted
    // before comparing.
    expected.fullRange = 1;
    EXPECT_EQ(Describe(loaded), Describe(expected));
    EXPECT_EQ(Bytes(loaded), frame.bytes);
    // This struct lives on the stack, so PXKT_FreeImage gives back its buffer alone. The one from
    // PXKT_LoadAndAllocateFromFile was allocated by the library and goes to PXKT_ReleaseImage
    // instead.
    PXKT_FreeImage(&loaded);

    PXKT_Image* allocated = PXKT_LoadAndAllocateFromFile(name.c_str());
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(Describe(*allocated), Describe(expected));
    EXPECT_EQ(Bytes(*allocated), frame.bytes);
    PXKT_ReleaseImage(allocated);
  }
}

TEST_F(RawFrameTest, RawSavesNameTheirFilesFromThePathAndDescriptor) {
  ASSERT_EQ(PXKT_SetContainerKey(kKey, 32), 0);
  const Frame frame = PatternFrame(RgbParams(2, 1, 8));
  const std::string descriptor = "[2x1_rgb_8bpc_Packed_RGB_LSB]";
  struct Case {
    std::string path;
    uint8_t option;
    std::string written;
  };
  // A plain path gets the descriptor and then ".bin", or ".binc" with option 1. A path that
  // already has a bracketed part and a ".yuv" ending in either case is kept as given, even when
  // the brackets hold just "x"; with option 1 its extension is swapped for ".binc". Other
  // extensions are not stripped, so "a.bmp" keeps its ending in front of the descriptor.
  const Case cases[] = {
      {"out", 0, "out" + descriptor + ".bin"},
      {"out", 1, "out" + descriptor + ".binc"},
      {"keep" + descriptor + ".yuv", 0, "keep" + descriptor + ".yuv"},
      {"keep" + descriptor + ".yuv", 1, "keep" + descriptor + ".binc"},
      {"old[x].YUV", 0, "old[x].YUV"},
      {"a.bmp", 0, "a.bmp" + descriptor + ".bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Starting from an empty directory lets Entries() prove that the save made this one file and
    // nothing beside it.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    ASSERT_EQ(PXKT_SaveToFile(Path(c.path).c_str(), &frame.image, FileType::FileTypeRaw, c.option),
              0);
    EXPECT_EQ(Entries(), std::vector<std::string>{c.written});
  }
}

TEST_F(RawFrameTest, LoadsFailWithTheirCodesAndLeaveTheImageUntouched) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
    int32_t code;
  };
  // Names that give no usable format return -7: no descriptor, a width of 0, a missing depth or
  // colour format, a number too long for 32 bits. 65536x65536 is 2^32 pixels, which wraps to 0 in
  // 32 bits. A missing file also returns -7, while an existing file with a good name but no
  // content returns -2.
  const Case cases[] = {
      {"frame.bin", "0123456789", -7},
      {"f[0x4_rgb_8bpc].bin", "012", -7},
      {"f[4x4_rgb].bin", "012", -7},
      {"f[4x4_8bpc].bin", "012", -7},
      {"f[65536x65536_rgb_8bpc].bin", "012", -7},
      {"f[4x4_rgb_8bpc_99999999999x1].bin", "012", -7},
      {"f[4x4_rgb_8bpc]_missing.bin", nullptr, -7},
      {"f[4x4_rgb_8bpc].bin", "", -2},
      {"f[4x4_rgb_8bpc].bmp", "", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path(c.name);
    if (c.content != nullptr) WriteBytes(path, std::string(c.content));
    PXKT_Image image = Sentinel();
    EXPECT_EQ(PXKT_LoadFromFile(path.c_str(), &image), c.code);
    ExpectUntouched(image);
    EXPECT_EQ(PXKT_LoadAndAllocateFromFile(path.c_str()), nullptr);
    fs::remove(path);
  }
  // A directory with a perfectly good frame name is treated like a missing file.
  const std::string directory = Path("d[4x4_rgb_8bpc].bin");
  fs::create_directory(directory);
  PXKT_Image image = Sentinel();
  EXPECT_EQ(PXKT_LoadFromFile(directory.c_str(), &image), -7);
  ExpectUntouched(image);
}

TEST_F(RawFrameTest, NullAndEmptyPathsAreRejected) {
  PXKT_Image image = Sentinel();
  EXPECT_EQ(PXKT_LoadFromFile(nullptr, &image), -2);
  EXPECT_EQ(PXKT_LoadFromFile("", &image), -2);
  ExpectUntouched(image);
  // This file does not exist, yet the code is -2 and not the -7 of a missing file, so the null
  // image is noticed before the file matters.
  EXPECT_EQ(PXKT_LoadFromFile(Path("f[1x1_rgb_8bpc].bin").c_str(), nullptr), -2);
  EXPECT_EQ(PXKT_LoadAndAllocateFromFile(nullptr), nullptr);
  EXPECT_EQ(PXKT_LoadAndAllocateFromFile(""), nullptr);
}

TEST_F(RawFrameTest, TheFileLengthIsTheBufferSize) {
  // Any name but ".ppm" loads raw; the buffer takes the file's length, whatever the frame needs.
  struct Case {
    const char* name;
    size_t length;
  };
  // The three lengths are an exact fit, too short and too long: 2x1 RGB needs 6 bytes, 1920x1080
  // needs 6220800 but gets 1000, and 1x1 needs 3 but gets 10. A load succeeds for each, so code
  // that walks the pixels has to go by image.size and not by the parameters alone.
  const Case cases[] = {
      {"frame[2x1_rgb_8bpc_Packed_RGB_LSB].YUV", 6},
      {"big[1920x1080_rgb_8bpc_Packed_RGB_LSB].bin", 1000},
      {"long[1x1_rgb_8bpc_Packed_RGB_LSB].raw", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = Pattern(c.length);
    WriteBytes(Path(c.name), bytes);
    PXKT_Image image{};
    ASSERT_EQ(PXKT_LoadFromFile(Path(c.name).c_str(), &image), 0);
    EXPECT_EQ(Describe(image), Describe(pxkt::ParseFileNameDescriptor(c.name)));
    EXPECT_EQ(Bytes(image), bytes);
    PXKT_FreeImage(&image);
  }
}

TEST_F(RawFrameTest, AReadOnlyFrameFileLoads) {
  const std::string path = Path("ro[2x1_rgb_8bpc_Packed_RGB_LSB].bin");
  WriteBytes(path, Pattern(6));
  // Opening the file for writing as well as reading would fail here, except for root, whom the
  // permission bits do not stop.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  PXKT_Image image{};
  EXPECT_EQ(PXKT_LoadFromFile(path.c_str(), &image), 0);
  EXPECT_EQ(Bytes(image), Pattern(6));
  PXKT_FreeImage(&image);
}

TEST_F(RawFrameTest, SavesFailWithTheirCodesAndWriteNothing) {
  ASSERT_EQ(PXKT_SetContainerKey(kKey, 32), 0);
  const Frame rgb = PatternFrame(RgbParams(2, 2, 8));
  // Each variant spoils one property of a valid frame, so the code that comes back can be put down
  // to that property.
  PXKT_Image noData = rgb.image;
  noData.data = nullptr;
  PXKT_Image noSize = rgb.image;
  noSize.size = 0;
  PXKT_Image noWidth = rgb.image;
  noWidth.width = 0;
  PXKT_Image wrappedArea = rgb.image;
  // 65536 * 65536 is 2^32, which becomes 0 in 32-bit arithmetic; a size check done that way would
  // find that the frame fits its buffer.
  wrappedArea.width = 65536;
  wrappedArea.height = 65536;
  PXKT_Image noFormat = rgb.image;
  noFormat.colorFormat = ColorFormat::Unknown;
  struct Case {
    const char* what;
    std::string path;
    const PXKT_Image* image;
    uint32_t fileType;
    uint8_t option;
    int32_t code;
  };
  // The codes also pin the order of the checks. Type 3 with an option gives -7, so the option is
  // judged before the type. Type 3 without data gives -2 and not -6, so the data is judged before
  // the type too. A raw save with an unknown colour format has no descriptor to put in its name
  // and gives -6. A target that cannot be created gives -1 for all the formats.
  const Case cases[] = {
      {"ppm with option", Path("o"), &rgb.image, FileType::FileTypePpm, 1, -7},
      {"bmp with option", Path("o"), &rgb.image, FileType::FileTypeBmp, 1, -7},
      {"unknown type with option", Path("o"), &rgb.image, 3, 1, -7},
      {"unknown type", Path("o"), &rgb.image, 3, 0, -6},
      {"unknown type without data", Path("o"), &noData, 3, 0, -2},
      {"ppm without data", Path("o"), &noData, FileType::FileTypePpm, 0, -2},
      {"ppm of size 0", Path("o"), &noSize, FileType::FileTypePpm, 0, -2},
      {"bmp of width 0", Path("o"), &noWidth, FileType::FileTypeBmp, 0, -2},
      {"bmp of wrapped area", Path("o"), &wrappedArea, FileType::FileTypeBmp, 0, -7},
      {"raw to an empty path", "", &rgb.image, FileType::FileTypeRaw, 0, -2},
      {"raw without data", Path("o"), &noData, FileType::FileTypeRaw, 0, -2},
      {"raw without a descriptor", Path("o"), &noFormat, FileType::FileTypeRaw, 0, -6},
      {"raw into a missing directory", Path("no/o"), &rgb.image, FileType::FileTypeRaw, 0, -1},
      {"container into a missing directory", Path("no/o"), &rgb.image, FileType::FileTypeRaw, 1,
       -1},
      {"ppm into a missing directory", Path("no/o"), &rgb.image, FileType::FileTypePpm, 0, -1},
      {"bmp into a missing directory", Path("no/o"), &rgb.image, FileType::FileTypeBmp, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PXKT_SaveToFile(c.path.c_str(), c.image, c.fileType, c.option), c.code);
    EXPECT_TRUE(Entries().empty());
  }
  // Null arguments give -7 here, unlike an empty raw path, which gives -2 above, and unlike the
  // loads, which answer -2 to null.
  EXPECT_EQ(PXKT_SaveToFile(nullptr, &rgb.image, FileType::FileTypeRaw, 0), -7);
  EXPECT_EQ(PXKT_SaveToFile(Path("o").c_str(), nullptr, FileType::FileTypeRaw, 0), -7);
}

TEST_F(RawFrameTest, ARawSaveOfSizeZeroWritesAnEmptyFile) {
  Frame frame = PatternFrame(RgbParams(2, 1, 8));
  // Size 0 is accepted for raw saves alone; PPM rejects it with -2. The empty file does not make a
  // round trip, since loading one fails with -2.
  frame.image.size = 0;
  ASSERT_EQ(PXKT_SaveToFile(Path("e").c_str(), &frame.image, FileType::FileTypeRaw, 0), 0);
  EXPECT_EQ(fs::file_size(Path("e[2x1_rgb_8bpc_Packed_RGB_LSB].bin")), 0u);
}

// Makes writes beyond `bytes` fail, as a full disk would, for the lifetime of the object.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process when a write passes the limit. With the signal ignored,
    // the write call fails instead and the code under test gets to report it.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    // Only the soft limit is lowered. The hard limit stays, because an unprivileged process could
    // not raise it again in the destructor.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes back before the handler, so the signal is still ignored for as long as the
    // low limit is in force.
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(RawFrameTest, AFailedWriteReportsMinusOneAndKeepsTheExistingFile) {
  ASSERT_EQ(PXKT_SetContainerKey(kKey, 32), 0);
  // 64 * 64 * 3 is 12288 bytes, three times the limit of 4096 set below, so each format starts its
  // file and fails partway.
  const Frame frame = PatternFrame(RgbParams(64, 64, 8));
  const std::string descriptor = "[64x64_rgb_8bpc_Packed_RGB_LSB]";
  struct Case {
    uint32_t fileType;
    uint8_t option;
    std::string target;
  };
  const Case cases[] = {
      {FileType::FileTypeRaw, 0, "out" + descriptor + ".bin"},
      {FileType::FileTypeRaw, 1, "out" + descriptor + ".binc"},
      {FileType::FileTypePpm, 0, "out.ppm"},
      {FileType::FileTypeBmp, 0, "out.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    WriteBytes(Path(c.target), std::string("previous content"));
    int32_t result;
    {
      // The limit applies to the whole process, so its scope holds the save and nothing else; the
      // checks and the next case's setup run without it.
      FileSizeLimit limit(4096);
      result = PXKT_SaveToFile(Path("out").c_str(), &frame.image, c.fileType, c.option);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadBytes(Path(c.target)), AsBytes("previous content"));
    // The target being the sole entry shows that the partly written data was cleaned up as well.
    EXPECT_EQ(Entries(), std::vector<std::string>{c.target});
    fs::remove(Path(c.target));
  }
}

TEST_F(RawFrameTest, ASaveReplacesAnExistingFileAndLeavesNoTemporary) {
  const Frame frame = PatternFrame(RgbParams(2, 1, 8));
  const std::string target = Path("r[2x1_rgb_8bpc_Packed_RGB_LSB].bin");
  // The old content is 100 bytes and the new 6, so writing over it in place without truncating
  // would leave 94 bytes of "x" behind.
  WriteBytes(target, std::string(100, 'x'));
  ASSERT_EQ(PXKT_SaveToFile(target.c_str(), &frame.image, FileType::FileTypeRaw, 0), 0);
  EXPECT_EQ(ReadBytes(target), frame.bytes);
  EXPECT_EQ(Entries().size(), 1u);
}

// Frames that PPM and BMP cannot hold as they are go through the conversion registry.
TEST_F(RawFrameTest, FramesWithoutAConversionToRgbAreNotWritten) {
  PXKT_ImageParameters lanes = RgbParams(4, 2, 8, PixelOrder::BGR);
  // The packing alone would not call for a conversion: an 8-bit frame in RGB order is written to
  // BMP directly even as DP2Lane. The BGR order sends this one to the registry, which has no entry
  // for it, hence -4.
  lanes.packing = Packing::DP2Lane;
  const Frame frame = PatternFrame(lanes);
  EXPECT_EQ(PXKT_SaveToFile(Path("o").c_str(), &frame.image, FileType::FileTypeBmp, 0), -4);
  EXPECT_EQ(PXKT_SaveToFile(Path("o").c_str(), &frame.image, FileType::FileTypePpm, 0), -4);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(RawFrameTest, ConvertedSavesMatchAConversionFollowedByADirectSave) {
  struct Case {
    PXKT_ImageParameters source;
    uint32_t fileType;
  };
  const Case cases[] = {
      {RgbParams(5, 3, 8, PixelOrder::BGR), FileType::FileTypeBmp},
      {RgbParams(5, 3, 6), FileType::FileTypeBmp},
      {RgbParams(5, 3, 10, PixelOrder::RGB, Alignment::MSB), FileType::FileTypePpm},
      {RgbParams(5, 3, 12, PixelOrder::BGRA), FileType::FileTypePpm},
      {Params(6, 2, 10,
              Layout{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                     PixelOrder::CbY0CrY1, Alignment::LSB},
              Colorimetry::BT709),
       FileType::FileTypeBmp},
      {Params(6, 2, 8,
              Layout{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar, PixelOrder::YCbCr,
                     Alignment::LSB},
              Colorimetry::BT601),
       FileType::FileTypePpm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.source));
    // BMP output has 8 bits per component whatever the source, so the 6-bit frame is widened; PPM
    // keeps the source depth, so the 10-bit MSB frame is compared with a 10-bit RGB one. The
    // reference frame must use the same depth or the two files would differ.
    const uint8_t depth = c.fileType == FileType::FileTypeBmp ? 8 : c.source.bitsPerComponent;
    const PXKT_ImageParameters rgb = RgbParams(c.source.width, c.source.height, depth);
    const Frame source = PatternFrame(c.source);
    const std::vector<uint8_t> before = source.bytes;
    // The pattern is only there to get a buffer of the right size; PXKT_Convert writes the real
    // pixels over it.
    Frame converted = PatternFrame(rgb);
    ASSERT_EQ(PXKT_Convert(&source.image, &converted.image), 0);
    const std::string extension = c.fileType == FileType::FileTypeBmp ? ".bmp" : ".ppm";
    ASSERT_EQ(PXKT_SaveToFile(Path("via").c_str(), &source.image, c.fileType, 0), 0);
    ASSERT_EQ(PXKT_SaveToFile(Path("direct").c_str(), &converted.image, c.fileType, 0), 0);
    EXPECT_EQ(ReadBytes(Path("via" + extension)), ReadBytes(Path("direct" + extension)));
    // A save that converts must work in a buffer of its own and leave the caller's pixels alone.
    EXPECT_EQ(source.bytes, before);
  }
}

}  // namespace
}  // namespace pxkt_test

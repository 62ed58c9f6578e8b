/*
 * Checks the platform layer that file access rests on: UTF-8 names, files replaced on commit, and
 * random bytes. The converter is first tested alone at the edges of valid UTF-8, then through the
 * PXKT calls, where a malformed name raises std::range_error instead of returning a code. A
 * ReplacingFile leaves its target alone until Commit, and one destroyed without it leaves no
 * trace.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "platform/random_source.h"
#include "platform/utf8_files.h"
#include "pxkt.h"

namespace pxkt_test {
namespace {

using pxkt::Utf8ToUtf16;

TEST(Utf8NamesTest, ValidSequencesConvertToUtf16) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  // The cases sit at the edges where the encoded length changes (U+0080, U+07FF, U+0800, U+FFFF),
  // on both sides of the surrogate range, and at the highest code point. Beyond U+FFFF a surrogate
  // pair is due: U+1F600 less 0x10000 is 0xF600, which splits into D83D and DE00. One literal is
  // cut before its "e" because a hex escape would take that letter as another digit.
  const Case cases[] = {
      {"frame.bin", u"frame.bin"},
      {"", u""},
      {"\x7f", u"\x7f"},
      {"\xc2\x80\xdf\xbf", u"\u0080\u07ff"},
      {"gr\xc3\xb6\xc3\x9f"
       "e",
       u"gr\u00f6\u00dfe"},
      {"\xe0\xa0\x80\xef\xbf\xbf", u"\u0800\uffff"},
      {"\xed\x9f\xbf\xee\x80\x80", u"\ud7ff\ue000"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"\xf4\x8f\xbf\xbf", u"\U0010FFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
}

TEST(Utf8NamesTest, InvalidSequencesRaiseRangeError) {
  // Decoding by bit patterns alone would accept several of these: C0 80 would give 0, ED A0 80 the
  // surrogate U+D800, and F4 90 80 80 the value 0x110000. The last three start with bytes that
  // cannot begin a UTF-8 sequence.
  const char* cases[] = {
      "\x80",              // stray continuation byte
      "a\xbf",             // stray continuation byte after ASCII
      "\xc3",              // cut off
      "\xe2\x82",          // cut off
      "\xc3(",             // continuation missing
      "\xc0\x80",          // overlong NUL
      "\xc1\xbf",          // overlong
      "\xe0\x9f\xbf",      // overlong
      "\xf0\x8f\xbf\xbf",  // overlong
      "\xed\xa0\x80",      // surrogate
      "\xed\xbf\xbf",      // surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xf8\x88\x80\x80\x80",
      "\xfe",
      "\xff",
  };
  for (const char* c : cases) EXPECT_THROW(Utf8ToUtf16(c), std::range_error) << c;
}

class Utf8FileTest : public FileTest {};

TEST_F(Utf8FileTest, NonAsciiNamesSaveAndLoadUnderThoseNames) {
  const Frame frame = PatternFrame(RgbParams(2, 1, 8));
  const std::string base = Path(
      "gr\xc3\xb6\xc3\x9f"
      "e_\xe6\x97\xa5\xe6\x9c\xac_\xf0\x9f\x98\x80");
  ASSERT_EQ(PXKT_SaveToFile(base.c_str(), &frame.image, FileType::FileTypeRaw, 0), 0);
  ASSERT_EQ(PXKT_SaveToFile(base.c_str(), &frame.image, FileType::FileTypePpm, 0), 0);
  const std::string raw = base + "[2x1_rgb_8bpc_Packed_RGB_LSB].bin";
  EXPECT_TRUE(fs::exists(fs::u8path(raw)));
  for (const std::string& name : {raw, base + ".ppm"}) {
    PXKT_Image image{};
    ASSERT_EQ(PXKT_LoadFromFile(name.c_str(), &image), 0) << name;
    // An 8-bit RGB frame has the same sample bytes in raw and PPM form, so one comparison serves
    // both files.
    EXPECT_EQ(Bytes(image), frame.bytes);
    PXKT_FreeImage(&image);
  }
}

TEST_F(Utf8FileTest, InvalidNamesRaiseAndCreateNothing) {
  const Frame frame = PatternFrame(RgbParams(2, 1, 8));
  const std::string bad = Path("bad\xff");
  for (uint32_t fileType : {FileType::FileTypeRaw, FileType::FileTypePpm, FileType::FileTypeBmp}) {
    EXPECT_THROW(PXKT_SaveToFile(bad.c_str(), &frame.image, fileType, 0), std::range_error);
  }
  // The key is set so that the container save cannot fail for lack of one. The temporary vector
  // lives until the call returns.
  ASSERT_EQ(PXKT_SetContainerKey(std::vector<uint8_t>(32, 7).data(), 32), 0);
  EXPECT_THROW(PXKT_SaveToFile(bad.c_str(), &frame.image, FileType::FileTypeRaw, 1),
               std::range_error);
  EXPECT_TRUE(Entries().empty());

  PXKT_Image image{};
  EXPECT_THROW(PXKT_LoadFromFile((bad + "[2x1_rgb_8bpc].bin").c_str(), &image), std::range_error);
  EXPECT_THROW(PXKT_LoadFromFile((bad + ".ppm").c_str(), &image), std::range_error);
  EXPECT_THROW(PXKT_LoadAndAllocateFromFile((bad + "[2x1_rgb_8bpc].binc").c_str()),
               std::range_error);
  EXPECT_THROW(PXKT_ExtractImageParams((bad + ".ppm").c_str()), std::range_error);
  EXPECT_EQ(image.data, nullptr);
}

TEST_F(Utf8FileTest, AnUncommittedFileLeavesTheTargetAsItWas) {
  const std::string target = Path("t.bin");
  WriteBytes(target, std::string("old"));
  {
    // The inner block makes the destructor run without a Commit before the target is checked
    // again.
    pxkt::ReplacingFile file(target);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("new content", 11));
    EXPECT_EQ(ReadBytes(target), AsBytes("old"));
  }
  EXPECT_EQ(ReadBytes(target), AsBytes("old"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"t.bin"});
  {
    pxkt::ReplacingFile file(target);
    EXPECT_TRUE(file.Write("new", 3));
    EXPECT_TRUE(file.Commit());
  }
  EXPECT_EQ(ReadBytes(target), AsBytes("new"));
  EXPECT_EQ(Entries(), std::vector<std::string>{"t.bin"});
}

TEST(RandomSourceTest, DrawsDifferEachTime) {
  // Both buffers start as zeros, so a fill that reported success but wrote nothing would leave
  // them equal and fail. Two real 16-byte draws match with a chance of 1 in 2^128.
  uint8_t a[16] = {}, b[16] = {};
  ASSERT_TRUE(pxkt::FillRandomBytes(a, sizeof a));
  ASSERT_TRUE(pxkt::FillRandomBytes(b, sizeof b));
  EXPECT_NE(std::vector<uint8_t>(a, a + 16), std::vector<uint8_t>(b, b + 16));
}

}  // namespace
}  // namespace pxkt_test

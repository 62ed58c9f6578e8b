// The device RGB layouts: "QVARX" repacking and the "QVATX Hi"/"Lo" split.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "layout/group_codecs.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

using namespace PixelOrder;
constexpr uint32_t kMsb = Alignment::MSB;

// Every format in these tests has MSB alignment; only depth and component order vary.
Format Dev(uint32_t bits, uint32_t order) { return Rgb(bits, order, kMsb); }

TEST(DeviceRgbLayouts, RepacksDeviceFrames) {
  // The last byte, 0x31, holds the low bit pairs 01, 00 and 11, first component lowest, so the
  // 10-bit values are 1, 512 and 1023.
  const std::vector<uint8_t> group10 = {0x00, 0x80, 0xFF, 0x31};
  // The values of group10 shifted to bits 15..6: 1 * 64 = 0x0040, 512 * 64 = 0x8000 and 1023 * 64
  // = 0xFFC0. One constant thus serves as the expected expansion and as a word source with the
  // same high bytes.
  const std::vector<uint8_t> bgr16 = WordBytes({0x0040, 0x8000, 0xFFC0});
  // The two 10-bit BGRA cases have the same format and shape; only the source size, 4 or 8 bytes
  // for one pixel, tells packed groups from words. Narrowing writes 0 as the fourth byte, while
  // the 8-bit copy keeps the source's X byte. In the Hi part the fourth byte collects bits 7..6 of
  // each component and 5..4 of green: 0xABCD has 11 in bits 7..6, which lands as 0x0C. An 8-bit
  // component counts as the high byte of a word, so its Lo part is zero.
  RunConvertCases({
      {"QVARX 8-bit copied to BGRA with its X byte",
       Dev(8, QVARX),
       2,
       1,
       {1, 2, 3, 4, 5, 6, 7, 8},
       Dev(8, BGRA),
       {1, 2, 3, 4, 5, 6, 7, 8}},
      {"QVARX 16-bit copied to BGR", Dev(16, QVARX), 1, 1, bgr16, Dev(16, BGR), bgr16},
      {"QVARX 10-bit keeps the high bytes",
       Dev(10, QVARX),
       1,
       1,
       group10,
       Dev(8, BGRA),
       {0x00, 0x80, 0xFF, 0x00}},
      {"BGRA 10-bit groups keep the high bytes",
       Dev(10, BGRA),
       1,
       1,
       group10,
       Dev(8, BGRA),
       {0x00, 0x80, 0xFF, 0x00}},
      {"BGRA 10-bit words sized by the rule keep their high bytes",
       Dev(10, BGRA),
       1,
       1,
       WordBytes({0x0040, 0x8000, 0xFFC0, 0x1234}),
       Dev(8, BGRA),
       {0x00, 0x80, 0xFF, 0x00}},
      {"BGR 16-bit words to their high bytes",
       Dev(16, BGR),
       1,
       1,
       bgr16,
       Dev(8, BGRA),
       {0x00, 0x80, 0xFF, 0x00}},
      {"BGR 10-bit words to their high bytes",
       Dev(10, BGR),
       1,
       1,
       bgr16,
       Dev(8, BGRA),
       {0x00, 0x80, 0xFF, 0x00}},
      {"QVARX 12-bit words to their high bytes",
       Dev(12, QVARX),
       2,
       1,
       Join({bgr16, WordBytes({0x1234, 0x5678, 0x9ABC})}),
       Dev(8, BGRA),
       {0x00, 0x80, 0xFF, 0x00, 0x12, 0x56, 0x9A, 0x00}},
      {"QVARX 6-bit bytes into the high byte",
       Dev(6, QVARX),
       1,
       1,
       {0xFF, 0x80, 0x41, 0x77},
       Dev(16, BGR),
       WordBytes({0xFC00, 0x8000, 0x4000})},
      {"QVARX 8-bit bytes into the high byte",
       Dev(8, QVARX),
       1,
       1,
       {0xFF, 0x80, 0x41, 0x77},
       Dev(16, BGR),
       WordBytes({0xFF00, 0x8000, 0x4100})},
      {"QVARX 10-bit values into bits 15..6", Dev(10, QVARX), 1, 1, group10, Dev(16, BGR), bgr16},
      {"8-bit RGB to QVATX Hi",
       Dev(8, RGB),
       1,
       1,
       {0x12, 0x34, 0x56},
       Dev(16, QVATXHi),
       {0x56, 0x34, 0x12, 0x00}},
      {"8-bit RGBA to QVATX Hi skips alpha",
       Dev(8, RGBA),
       2,
       1,
       {0x12, 0x34, 0x56, 0x78, 1, 2, 3, 4},
       Dev(16, QVATXHi),
       {0x56, 0x34, 0x12, 0x00, 3, 2, 1, 0}},
      {"8-bit RGB to QVATX Lo writes its zero low bits",
       Dev(8, RGB),
       2,
       1,
       {1, 2, 3, 4, 5, 6},
       Dev(16, QVATXLo),
       {0, 0, 0, 0}},
      {"16-bit RGB to QVATX Hi",
       Dev(16, RGB),
       1,
       1,
       WordBytes({0x1234, 0xABCD, 0x0F0F}),
       Dev(16, QVATXHi),
       {0x0F, 0xAB, 0x12, 0x0C}},
      {"16-bit RGB to QVATX Lo",
       Dev(16, RGB),
       1,
       1,
       WordBytes({0x1234, 0xABCD, 0x0F0F}),
       Dev(16, QVATXLo),
       {0x4F, 0xD3}},
      {"odd last pixel to QVATX Hi",
       Dev(16, RGB),
       3,
       1,
       Join({WordBytes({0, 0, 0}), WordBytes({0, 0, 0}), WordBytes({0x1234, 0xABCD, 0x0F0F})}),
       Dev(16, QVATXHi),
       {0, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0xAB, 0x12, 0x0C}},
      {"odd last pixel to QVATX Lo",
       Dev(16, RGB),
       3,
       1,
       Join({WordBytes({0, 0, 0}), WordBytes({0, 0, 0}), WordBytes({0x1234, 0xABCD, 0x0F0F})}),
       Dev(16, QVATXLo),
       {0, 0, 0, 0, 0x4F, 0xD3}},
  });
}

TEST(DeviceRgbLayouts, ChecksBuffers) {
  constexpr int32_t kFailed = PxktResult::kErrFailed;
  constexpr int32_t kMismatch = PxktResult::kErrMismatch;
  // One whole four-byte group; the contents do not matter, as the cases using it expect no output.
  const std::vector<uint8_t> four(4, 1);
  // The result code depends on the conversion: copying and narrowing to high bytes report kFailed,
  // expanding to words and splitting report kMismatch. Narrowing also refuses destinations that
  // are too large: one 10-bit group needs 4 bytes, and 8 fail. For two BGR word pixels 8 bytes are
  // needed, so 12, 6 and 4 are each wrong. Six bytes fail as a source of four-byte groups because
  // the second group is partial.
  RunConvertCases({
      {"copy into a destination one byte short",
       Dev(8, QVARX),
       1,
       1,
       four,
       Dev(8, BGRA),
       {},
       kFailed,
       3},
      {"high bytes of 10-bit groups into a larger destination",
       Dev(10, QVARX),
       1,
       1,
       four,
       Dev(8, BGRA),
       {},
       kFailed,
       8},
      {"high bytes of an empty frame", Dev(10, QVARX), 1, 1, {}, Dev(8, BGRA), {}, kFailed, 0},
      {"high bytes of 10-bit groups from a partial group",
       Dev(10, BGRA),
       1,
       1,
       std::vector<uint8_t>(6, 1),
       Dev(8, BGRA),
       {},
       kFailed,
       6},
      {"high bytes of words into an equal destination",
       Dev(16, BGR),
       2,
       1,
       std::vector<uint8_t>(12, 1),
       Dev(8, BGRA),
       {},
       kFailed,
       12},
      {"high bytes of words into a destination of no whole pixels",
       Dev(16, BGR),
       2,
       1,
       std::vector<uint8_t>(12, 1),
       Dev(8, BGRA),
       {},
       kFailed,
       6},
      {"high bytes of words into an empty destination",
       Dev(16, BGR),
       1,
       1,
       std::vector<uint8_t>(6, 1),
       Dev(8, BGRA),
       {},
       kFailed,
       0},
      {"high bytes of words from a partial pixel",
       Dev(16, BGR),
       1,
       1,
       std::vector<uint8_t>(8, 1),
       Dev(8, BGRA),
       {},
       kFailed,
       4},
      {"high bytes of words into a destination short of the pixels",
       Dev(16, BGR),
       2,
       1,
       std::vector<uint8_t>(12, 1),
       Dev(8, BGRA),
       {},
       kFailed,
       4},
      {"expanding into a destination short of the words",
       Dev(10, QVARX),
       1,
       1,
       four,
       Dev(16, BGR),
       {},
       kMismatch,
       5},
      {"expanding a partial group",
       Dev(8, QVARX),
       1,
       1,
       std::vector<uint8_t>(6, 1),
       Dev(16, BGR),
       {},
       kMismatch,
       12},
      {"8-bit split into a short Hi buffer",
       Dev(8, RGB),
       1,
       1,
       {1, 2, 3},
       Dev(16, QVATXHi),
       {},
       kMismatch,
       3},
      {"8-bit split into a short Lo buffer",
       Dev(8, RGB),
       2,
       1,
       std::vector<uint8_t>(6, 1),
       Dev(16, QVATXLo),
       {},
       kMismatch,
       3},
      {"16-bit split into a short Hi buffer",
       Dev(16, RGB),
       1,
       1,
       std::vector<uint8_t>(6, 1),
       Dev(16, QVATXHi),
       {},
       kMismatch,
       3},
      {"16-bit split into a short Lo buffer",
       Dev(16, RGB),
       1,
       1,
       std::vector<uint8_t>(6, 1),
       Dev(16, QVATXLo),
       {},
       kMismatch,
       1},
  });
}

// Each byte of a part, bit 7 first, names the component bit it carries.
const char* const kHiLayout[] = {"B15 B14 B13 B12 B11 B10 B9 B8", "G15 G14 G13 G12 G11 G10 G9 G8",
                                 "R15 R14 R13 R12 R11 R10 R9 R8", "G5 G4 R7 R6 G7 G6 B7 B6"};
// Together the two tables name each of the 48 component bits once, 32 in Hi and 16 in Lo, which is
// why both parts are needed to rebuild a pixel.
const char* const kLoLayout[] = {"G1 G0 B5 B4 B3 B2 B1 B0", "R5 R4 R3 R2 R1 R0 G3 G2"};

std::vector<uint8_t> Split(uint32_t order, const std::vector<uint8_t>& words, uint32_t pixels) {
  Frame source(Params(pixels, 1, Dev(16, RGB), Colorimetry::Unknown), words);
  // The size is given outright: four bytes per pixel for Hi, two for Lo.
  Frame part(Params(pixels, 1, Dev(16, order), Colorimetry::Unknown),
             (order == QVATXHi ? 4 : 2) * pixels);
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_EQ(PXKT_Convert(&source.image, &part.image), 0);
  return part.bytes;
}

TEST(DeviceRgbLayouts, EverySourceBitLandsWhereTheLayoutSays) {
  const std::string components = "RGB";
  // make_tuple turns both arrays into pointers, which gives the two tuples one type but loses the
  // array lengths, so the byte count travels along and must match its table.
  for (const auto& [order, layout, bytes] :
       {std::make_tuple(QVATXHi, kHiLayout, 4), std::make_tuple(QVATXLo, kLoLayout, 2)}) {
    for (int byte = 0; byte < bytes; ++byte) {
      std::istringstream names(layout[byte]);
      std::string name;
      for (int bit = 7; bit >= 0 && names >> name; --bit) {
        SCOPED_TRACE(name);
        uint32_t rgb[3] = {0, 0, 0};
        // The letter picks the component and the number its bit: "G13" sets rgb[1] to 0x2000.
        rgb[components.find(name[0])] = 1u << std::stoi(name.substr(1));
        std::vector<uint8_t> want(bytes, 0);
        // G13 is the third name of Hi byte 1, so bit is 5 and the expected byte is 0x20. Every
        // other byte of the part must be zero, so a bit that lands twice within the part fails as
        // well.
        want[byte] = static_cast<uint8_t>(1u << bit);
        EXPECT_EQ(Split(order, WordBytes({rgb[0], rgb[1], rgb[2]}), 1), want);
      }
    }
  }
}

TEST(DeviceRgbLayouts, HiAndLoReassembleTheWords) {
  std::mt19937 random(7);
  // An odd count, so a last pixel without a partner is covered too.
  const uint32_t pixels = 15;
  std::vector<uint32_t> values(3 * pixels);
  std::vector<uint8_t> words;
  for (uint32_t& v : values) {
    // Masked to 16 bits so that the value kept for comparison equals the two bytes stored, low
    // byte first.
    v = random() & 0xFFFF;
    words.push_back(static_cast<uint8_t>(v));
    words.push_back(static_cast<uint8_t>(v >> 8));
  }
  // Both parts come from the same words in separate conversions; each drops bits the other
  // carries.
  const std::vector<uint8_t> hi = Split(QVATXHi, words, pixels);
  const std::vector<uint8_t> lo = Split(QVATXLo, words, pixels);
  for (uint32_t i = 0; i < pixels; ++i) {
    // Pixel i starts at byte 4 * i of Hi and 2 * i of Lo; the last one, 14, at 56 and 28. The
    // decoder must return the exact words, since no bit is lost between the two parts.
    const pxkt::Rgb16 back = pxkt::DecodeQVATX(&hi[4 * i], &lo[2 * i]);
    EXPECT_EQ(back.r, values[3 * i]) << i;
    EXPECT_EQ(back.g, values[3 * i + 1]) << i;
    EXPECT_EQ(back.b, values[3 * i + 2]) << i;
  }
}

}  // namespace
}  // namespace pxkt_test

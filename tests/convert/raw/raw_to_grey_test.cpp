// Raw and luma frames as grey images, and their repacking between raw layouts.
#include "convert/raw/raw_to_grey.h"

#include <gtest/gtest.h>

#include <vector>

#include "convert/raw/grey_runs.h"
#include "convert/x86/fast_path_compare.h"
#include "engine/fast_paths.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

using namespace PixelOrder;
constexpr uint32_t kMsb = Alignment::MSB;
constexpr uint32_t kLsb = Alignment::LSB;
constexpr int32_t kFailed = PxktResult::kErrFailed;
constexpr int32_t kMismatch = PxktResult::kErrMismatch;

// Three bytes per pixel, so a destination of 8 bytes is one short of three pixels.
const Format kGrey8 = Rgb(8, RGB, kLsb);

std::vector<uint8_t> Grey(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> bytes;
  // Each value is written three times, once per component: 16 becomes 16, 16, 16. The cast keeps
  // only the low byte, so values must stay below 256.
  for (uint32_t v : values) bytes.insert(bytes.end(), 3, static_cast<uint8_t>(v));
  return bytes;
}

std::vector<uint8_t> GreyWords(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> bytes;
  for (uint32_t v : values) {
    // Each component is a 16-bit word, low byte first: 513, or 0x0201, becomes the bytes 1, 2
    // three times over, six bytes per pixel.
    for (int i = 0; i < 3; ++i) {
      bytes.push_back(static_cast<uint8_t>(v));
      bytes.push_back(static_cast<uint8_t>(v >> 8));
    }
  }
  return bytes;
}

// Samples 513, 66 and 131.
const std::vector<uint8_t> kGroup10 = {0x80, 0x10, 0x20, 0x39};

TEST(RawQVARXToGrey, ConvertsEveryDepth) {
  // Only the colour format and sampling description differ from a raw frame here; the same group
  // bytes must give the same grey values.
  const Format luma10 = {10,  ColorFormat::YOnly, Sampling::Sampling444, Packing::Packed, QVARX,
                         kMsb};
  // A 10-bit group holds three high bytes, then a byte with the low bit pairs, the first sample's
  // lowest: 0x80 and the pair 01 of 0x39 give 0x80 * 4 + 1 = 513. Going deeper repeats the top
  // bits below the value: 128 at 12 bits is 128 * 16 + 8 = 2056, and 513 at 16 bits is 513 * 64 +
  // 32 = 32864, so full scale stays full scale. The 0x99 bytes and the unused samples of a last
  // group must not reach the output.
  RunConvertCases({
      {"8-bit group", RawQVARX(8), 3, 1, {0x10, 0x20, 0x30, 0x99}, kGrey8, Grey({16, 32, 48})},
      {"10-bit group to 10 bits", RawQVARX(10), 3, 1, kGroup10, Rgb(10, RGB, kLsb),
       GreyWords({513, 66, 131})},
      {"10-bit group to 8 bits", RawQVARX(10), 3, 1, kGroup10, kGrey8, Grey({128, 16, 32})},
      {"luma frames share the layout", luma10, 3, 1, kGroup10, kGrey8, Grey({128, 16, 32})},
      {"6-bit sample is read at 8 bits", RawQVARX(6), 1, 1, {0xFC, 0, 0, 0}, kGrey8, Grey({252})},
      {"7-bit sample", RawQVARX(7), 1, 1, {0xFE, 0, 0, 0}, kGrey8, Grey({254})},
      {"8-bit to 12 bits",
       RawQVARX(8),
       2,
       1,
       {0xFF, 0x80, 0, 0},
       Rgb(12, RGB, kLsb),
       GreyWords({4095, 2056})},
      {"a last group of one sample",
       RawQVARX(8),
       4,
       1,
       {1, 2, 3, 0x99, 4, 0x99, 0x99, 0x99},
       kGrey8,
       Grey({1, 2, 3, 4})},
      {"two full groups per line, two lines",
       RawQVARX(8),
       6,
       2,
       {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0},
       kGrey8,
       Grey({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
      {"a 10-bit line padded to a whole group", RawQVARX(10), 2, 2,
       Join({kGroup10, {0xFF, 0xFF, 0x55, 0x3F}}), Rgb(16, RGB, kLsb),
       GreyWords({32864, 4228, 65535, 65535})},
      {"16-bit words", RawQVARX(16), 2, 1, WordBytes({0xFFFF, 0x8000}), Rgb(10, RGB, kLsb),
       GreyWords({1023, 512})},
      {"14-bit words keep their 16 bits", RawQVARX(14), 1, 1, WordBytes({0xABCD}),
       Rgb(16, RGB, kLsb), GreyWords({0xABCD})},
      {"source short of its lines",
       RawQVARX(8),
       3,
       2,
       std::vector<uint8_t>(7, 1),
       kGrey8,
       {},
       kMismatch},
      // A band that cannot write its lines fails the whole conversion.
      {"destination short of the frame",
       RawQVARX(8),
       3,
       1,
       std::vector<uint8_t>(4, 1),
       kGrey8,
       {},
       kFailed,
       8},
  });
}

TEST(SamplesToGrey8, ReadsTheTopBitsMostSignificantByteFirst) {
  const Format plain = Raw(8, PlainRaw, kLsb);
  const Format luma16 = {16,  ColorFormat::YOnly, Sampling::Unspecified, Packing::Packed, YOnly,
                         kLsb};
  // The sample is the top bits of its bytes, scaled by 255 over the depth's maximum and cut down:
  // 0x80 at 6 bits is 32, and 32 * 255 / 63 gives 129. The three-byte source at 10 bits passes the
  // check of one byte per pixel, yet its second sample would need a fourth byte, so only the first
  // pixel is expected.
  RunConvertCases({
      {"8-bit samples", plain, 2, 1, {0x00, 0xFF}, kGrey8, Grey({0, 255})},
      {"12-bit sample", Raw(12, PlainRaw, kLsb), 1, 1, {0xAB, 0xCD}, kGrey8, Grey({171})},
      {"6-bit sample keeps the top six bits",
       Raw(6, PlainRaw, kLsb),
       2,
       1,
       {0xFC, 0x80},
       kGrey8,
       Grey({255, 129})},
      {"16-bit luma sample", luma16, 1, 1, {0x12, 0x34}, kGrey8, Grey({18})},
      {"a sample beyond the source is not converted",
       Raw(10, PlainRaw, kLsb),
       2,
       1,
       {0xFF, 0xC0, 0x80},
       kGrey8,
       Grey({255})},
      {"source short of one byte per pixel", plain, 2, 1, {1}, kGrey8, {}, kMismatch},
      {"destination short of the converted pixels", plain, 2, 1, {1, 2}, kGrey8, {}, kMismatch, 5},
  });
}

// The fast path divides by the depth's maximum with a multiply and a shift and reads results
// from tables: every sample value of every depth, with the bits below the sample set, must give
// the plain division's grey value.
TEST(SamplesToGrey8, EveryValueOfEveryDepthMatchesThePlainDivision) {
  // Declared before the loop changes the fast-path setting, since the ASSERT inside can return
  // while the plain path is selected.
  FastPathsOn restore;
  for (uint32_t n = 1; n <= 16; ++n) {
    // Depths 1 to 8 take one byte per sample and 9 to 16 take two.
    const uint32_t b = (n + 7) / 8;
    // Each possible value becomes one pixel of a single line, up to 65536 pixels at 16 bits.
    const uint32_t values = 1u << n;
    std::vector<uint8_t> in(uint64_t{b} * values);
    for (uint32_t v = 0; v < values; ++v) {
      // The unread low bits alternate between clear and set.
      const uint32_t below = (1u << (8 * b - n)) - 1;
      // The value sits at the top of its bytes. At 10 bits, v = 3 is shifted by 6 to 0x00C0, and
      // being odd also gets the six bits below it set, giving 0x00FF; both paths must ignore those
      // six bits. At 8 and 16 bits nothing lies below the sample and the mask is 0.
      const uint32_t word = v << (8 * b - n) | (v % 2 == 0 ? 0 : below);
      // The highest byte goes first, the order in which SamplesToGrey8 reads a sample; swapping it
      // would still compare the two paths but no longer cover the values in order.
      for (uint32_t k = 0; k < b; ++k)
        in[b * v + k] = static_cast<uint8_t>(word >> (8 * (b - 1 - k)));
    }
    // The converter is called directly, without a registry lookup by format, so just the sizes and
    // depth are filled in and the other fields stay zero.
    PXKT_Image source{};
    source.data = in.data();
    source.size = in.size();
    source.width = values;
    source.height = 1;
    source.bitsPerComponent = n;
    std::vector<uint8_t> results[2];
    for (bool fast : {false, true}) {
      pxkt::SetFastPathsEnabled(fast);
      // The flag doubles as the index: results[0] holds the plain path's bytes and results[1] the
      // fast path's.
      std::vector<uint8_t>& out = results[fast];
      // Both outputs start from the same fill, so a pixel that only one path leaves unwritten
      // shows up as a difference, unless its grey value happens to be 0xEE.
      out.assign(3 * uint64_t{values}, 0xEE);
      PXKT_Image destination{};
      destination.data = out.data();
      destination.size = out.size();
      destination.width = values;
      destination.height = 1;
      destination.bitsPerComponent = 8;
      ASSERT_EQ(pxkt::SamplesToGrey8(source, destination), PxktResult::kOk) << n << " bits";
    }
    EXPECT_TRUE(results[0] == results[1]) << n << " bits";
  }
}

// The lanes' high multiply must give the division on every value, the largest included, which a
// frame's vector steps may leave to the scalar code.
TEST(SamplesToGrey8, WordScalesGiveTheDivisionForEveryValue) {
  // Depths from 9 bits up are the ones whose samples fill two bytes, which is where the word scale
  // applies.
  for (uint32_t n = 9; n <= 16; ++n) {
    const pxkt::WordGreyScale scale = pxkt::WordGreyScaleOf(n);
    const uint32_t max = (1u << n) - 1;
    uint32_t wrong = 0;
    for (uint32_t v = 0; v <= max; ++v) {
      // The shift by 16 keeps the high half of the product, as a 16-bit lane's high multiply does,
      // and the depth's own shift follows. The right side is the exact quotient, cut down: at 10
      // bits, 512 * 255 / 1023 is 127. The largest product there, 65535 * 255, still fits 32 bits.
      if (((v * scale.m) >> 16 >> scale.shift) != v * 255 / max) ++wrong;
    }
    // Counting first gives one failure per depth that tells how many values are off, instead of
    // one failure per value.
    EXPECT_EQ(wrong, 0u) << n << " bits";
  }
}

TEST(TalvikRawToGrey8, TakesEachSamplesTopByte) {
  // At 10 bits four samples share five bytes, their top bytes first and the low bits in the fifth,
  // so 0xE4 never shows in the output. Six samples make one group and two left over, and the
  // expected pixels stop at four. At 12 bits two samples share three bytes, again with the low
  // bits last; two bytes are therefore too few and give kMismatch. At 16 bits the first byte of
  // each pair is the top one.
  RunConvertCases({
      {"8 bits", Raw(8, TalvikRaw, 0), 2, 1, {0xAA, 0x55}, kGrey8, Grey({0xAA, 0x55})},
      {"10 bits: the last two samples fill no group",
       Raw(10, TalvikRaw, 0),
       3,
       2,
       {0x12, 0x34, 0x56, 0x78, 0xE4, 0x9A, 0xBC, 0, 0, 0},
       kGrey8,
       Grey({0x12, 0x34, 0x56, 0x78})},
      {"12 bits", Raw(12, TalvikRaw, 0), 2, 1, {0xAB, 0xCD, 0x5F}, kGrey8, Grey({0xAB, 0xCD})},
      {"16 bits",
       Raw(16, TalvikRaw, 0),
       2,
       1,
       {0xAB, 0xCD, 0x12, 0x34},
       kGrey8,
       Grey({0xAB, 0x12})},
      {"source short of its groups",
       Raw(12, TalvikRaw, 0),
       2,
       1,
       {0xAB, 0xCD},
       kGrey8,
       {},
       kMismatch},
  });
  // 14 bits is a depth the function itself refuses, so it is called directly with a two-byte
  // source and must return kMismatch.
  Frame source(Params(1, 1, Raw(14, TalvikRaw, 0), Colorimetry::Unknown), {1, 2});
  Frame destination(Params(1, 1, kGrey8, Colorimetry::Unknown));
  EXPECT_EQ(pxkt::TalvikRawToGrey8(source.image, destination.image), kMismatch);
}

TEST(PlainRawMsb, ToBGRAAndToGrey) {
  const Format bgra8 = Rgb(8, BGRA, kMsb);
  // MSB samples are not rescaled to full range: the 6-bit byte 0xFC stays 0xFC, while the LSB form
  // in SamplesToGrey8 turns the same byte into 255. Words are stored low byte first and give their
  // high byte, so 0x0140 becomes 0x01. The fourth BGRA byte is written as 0. In the refused cases
  // the final number is the destination's size in bytes: 5 is no whole number of BGRA pixels, and
  // 4 none of grey ones.
  RunConvertCases({
      {"8-bit bytes to BGRA",
       Raw(8, PlainRaw, kMsb),
       2,
       1,
       {0x10, 0x20},
       bgra8,
       {0x10, 0x10, 0x10, 0, 0x20, 0x20, 0x20, 0}},
      {"16-bit words to BGRA high bytes",
       Raw(16, PlainRaw, kMsb),
       1,
       1,
       WordBytes({0x1234}),
       bgra8,
       {0x12, 0x12, 0x12, 0}},
      {"BGRA destination below four bytes per source byte",
       Raw(8, PlainRaw, kMsb),
       2,
       1,
       {1, 2},
       bgra8,
       {},
       kMismatch,
       4},
      {"BGRA destination not whole pixels",
       Raw(8, PlainRaw, kMsb),
       1,
       1,
       {1},
       bgra8,
       {},
       kMismatch,
       5},
      {"BGRA from an empty source", Raw(8, PlainRaw, kMsb), 1, 1, {}, bgra8, {}, kMismatch},
      {"BGRA from a frame without width",
       Raw(8, PlainRaw, kMsb),
       0,
       1,
       {1},
       bgra8,
       {},
       kMismatch,
       8},
      {"BGRA source short of its samples",
       Raw(8, PlainRaw, kMsb),
       2,
       1,
       {1},
       bgra8,
       {},
       kMismatch,
       8},
      {"8-bit bytes to grey", Raw(8, PlainRaw, kMsb), 1, 1, {0x80}, kGrey8, Grey({0x80})},
      {"6-bit MSB bytes are read at 8 bits",
       Raw(6, PlainRaw, kMsb),
       1,
       1,
       {0xFC},
       kGrey8,
       Grey({0xFC})},
      {"10-bit MSB words to grey", Raw(10, PlainRaw, kMsb), 2, 1, WordBytes({0xFFC0, 0x0140}),
       kGrey8, Grey({0xFF, 0x01})},
      {"grey destination below three bytes per source byte",
       Raw(8, PlainRaw, kMsb),
       1,
       1,
       {1},
       kGrey8,
       {},
       kMismatch,
       2},
      {"grey destination not whole pixels",
       Raw(16, PlainRaw, kMsb),
       1,
       1,
       WordBytes({1}),
       kGrey8,
       {},
       kMismatch,
       4},
      {"grey into an empty destination",
       Raw(8, PlainRaw, kMsb),
       1,
       1,
       {1},
       kGrey8,
       {},
       kMismatch,
       0},
      {"grey from a frame without width",
       Raw(8, PlainRaw, kMsb),
       0,
       1,
       {1},
       kGrey8,
       {},
       kMismatch,
       3},
      {"grey source short of its samples",
       Raw(16, PlainRaw, kMsb),
       2,
       1,
       WordBytes({1}),
       kGrey8,
       {},
       kMismatch,
       6},
  });
}

TEST(RawQVARXRepacking, ToGreyMsb8Grey16AndPlainRaw) {
  // The same format as at(8), named because the buffer cases use it repeatedly.
  const Format raw = RawQVARX(8, Sampling::Sampling444);
  const auto at = [&](uint32_t bits) { return RawQVARX(bits, Sampling::Sampling444); };
  // Differs from kGrey8 only in alignment, and that changes the values: a 6-bit 0xFC becomes 0x3F
  // here but 252 there.
  const Format msb8 = Rgb(8, RGB, kMsb);
  // A raw colour format with RGB order, yet each pixel is three equal words, so its cases give the
  // destination size outright: 6 bytes for one pixel, 18 for three.
  const Format grey16 = Raw(16, RGB, kMsb, Sampling::Sampling444);
  const auto plain = [](uint32_t bits) { return Raw(bits, PlainRaw, kMsb, Sampling::Sampling444); };
  // The 16-bit targets shift without repeating the top bits: 513 becomes 513 * 64 = 0x8040, not
  // the 0x8060 that the LSB grey gets. A destination that passes the size checks but ends early
  // gives kFailed and keeps the groups already written: 20 bytes hold the first group's 18, not
  // the 24 that four pixels need. A 16-bit frame goes to PlainRaw as a plain copy, so any
  // difference in size is a mismatch, even a larger destination.
  RunConvertCases({
      {"MSB8: 6-bit bytes lose their low bits",
       at(6),
       3,
       1,
       {0xFC, 0x80, 0x07, 0},
       msb8,
       Grey({0x3F, 0x20, 0x01})},
      {"MSB8: 10-bit samples show their byte", at(10), 3, 1, kGroup10, msb8,
       Grey({0x80, 0x10, 0x20})},
      {"MSB8: 16-bit words show their high byte", at(16), 1, 1, WordBytes({0xABCD}), msb8,
       Grey({0xAB})},
      {"MSB8: destination not larger than the source",
       raw,
       3,
       1,
       {1, 2, 3, 4},
       msb8,
       {},
       kMismatch,
       3},
      {"MSB8: destination not whole pixels", raw, 3, 1, {1, 2, 3, 4}, msb8, {}, kMismatch, 8},
      {"MSB8: frame without width", raw, 0, 1, {1, 2, 3, 4}, msb8, {}, kMismatch, 6},
      {"MSB8: empty source", raw, 3, 1, {}, msb8, {}, kMismatch},
      {"MSB8: source short of its lines", raw, 3, 2, {1, 2, 3, 4}, msb8, {}, kMismatch},
      {"MSB8: destination runs out after the first group",
       raw,
       6,
       1,
       {1, 2, 3, 0, 4, 5, 6, 0},
       msb8,
       Grey({1, 2, 3}),
       kFailed,
       9},
      {"16: 6-bit bytes keep their top six bits",
       at(6),
       1,
       1,
       {0xFF, 0, 0, 0},
       grey16,
       GreyWords({0xFC00}),
       0,
       6},
      {"16: 8-bit bytes", raw, 1, 1, {0x80, 0, 0, 0}, grey16, GreyWords({0x8000}), 0, 6},
      {"16: 10-bit values", at(10), 3, 1, kGroup10, grey16, GreyWords({0x8040, 0x1080, 0x20C0}), 0,
       18},
      {"16: 12-bit words as stored", at(12), 1, 1, WordBytes({0x1234}), grey16, GreyWords({0x1234}),
       0, 6},
      {"16: 8-bit source not whole groups", raw, 1, 1, {1, 2, 3, 4, 5}, grey16, {}, kMismatch, 6},
      {"16: 10-bit destination runs out after the first group", at(10), 4, 1,
       Join({kGroup10, kGroup10}), grey16, GreyWords({0x8040, 0x1080, 0x20C0}), kFailed, 20},
      {"16: 16-bit destination short of the frame",
       at(16),
       2,
       1,
       WordBytes({1, 2}),
       grey16,
       {},
       kFailed,
       11},
      {"16: 6-bit source short of its lines", at(6), 1, 2, {1, 2, 3, 4}, grey16, {}, kMismatch, 12},
      {"PlainRaw: 8-bit bytes without the fourth",
       raw,
       4,
       1,
       {0x10, 0x20, 0x30, 0x99, 0x40, 0, 0, 0},
       plain(8),
       {0x10, 0x20, 0x30, 0x40}},
      {"PlainRaw: 10-bit values into words", at(10), 3, 1, kGroup10, plain(16),
       WordBytes({0x8040, 0x1080, 0x20C0})},
      {"PlainRaw: 16-bit frames are copied", at(16), 2, 1, WordBytes({0x1234, 0xABCD}), plain(16),
       WordBytes({0x1234, 0xABCD})},
      {"PlainRaw: 16-bit sizes differ",
       at(16),
       2,
       1,
       WordBytes({1, 2}),
       plain(16),
       {},
       kMismatch,
       6},
      {"PlainRaw: frame without width", raw, 0, 1, {1, 2, 3, 4}, plain(8), {}, kMismatch, 4},
      {"PlainRaw: empty destination", raw, 1, 1, {1, 2, 3, 4}, plain(8), {}, kMismatch, 0},
      {"PlainRaw: 8-bit destination short",
       raw,
       4,
       1,
       std::vector<uint8_t>(8, 1),
       plain(8),
       {},
       kMismatch,
       3},
      {"PlainRaw: 10-bit source short of its lines",
       at(10),
       3,
       2,
       kGroup10,
       plain(16),
       {},
       kMismatch},
  });
}

}  // namespace
}  // namespace pxkt_test

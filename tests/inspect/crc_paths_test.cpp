#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "inspect/crc.h"
#include "inspect/crc_x86.h"

namespace {

TEST(Crc16Word, EqualsTwoByteUpdatesForEveryWord) {
  for (uint32_t start : {0u, 0x1234u, 0xFFFFu}) {
    for (uint32_t word = 0; word <= 0xFFFF; ++word) {
      const uint16_t bytewise = pxkt::Crc16UpdateByte(
          pxkt::Crc16UpdateByte(static_cast<uint16_t>(start), static_cast<uint8_t>(word >> 8)),
          static_cast<uint8_t>(word));
      ASSERT_EQ(pxkt::Crc16UpdateWord(static_cast<uint16_t>(start), word), bytewise)
          << start << " " << word;
    }
  }
}

// Lengths around the instruction path's blocks (six streams of 128 and of 4096 bytes) and
// random ones, from every offset within a word.
TEST(Crc32c, InstructionPathAgreesWithTheTableAtEveryLengthAndOffset) {
  std::mt19937 rng(99);
  std::vector<uint8_t> bytes(3 * 6 * 4096 + 64);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  std::vector<size_t> lengths = {0,
                                 1,
                                 7,
                                 8,
                                 9,
                                 15,
                                 16,
                                 63,
                                 64,
                                 65,
                                 127,
                                 128,
                                 129,
                                 767,
                                 768,
                                 769,
                                 1000,
                                 4096,
                                 6 * 4096 - 1,
                                 6 * 4096,
                                 6 * 4096 + 1,
                                 6 * 4096 + 768,
                                 2 * 6 * 4096 + 777};
  for (int i = 0; i < 40; ++i) lengths.push_back(rng() % (bytes.size() - 64));
  for (size_t offset = 0; offset < 9; ++offset) {
    for (size_t length : lengths) {
      const uint32_t expected = pxkt::Crc32cPortable(bytes.data() + offset, length);
      EXPECT_EQ(pxkt::Crc32c(bytes.data() + offset, length), expected) << offset << " " << length;
      if (__builtin_cpu_supports("sse4.2")) {
        EXPECT_EQ(pxkt::Crc32cSse42(bytes.data() + offset, length), expected)
            << offset << " " << length;
      }
    }
  }
}

// Word runs around the folding widths (8 and 32 words) and random ones, from several register
// values and from every word offset within 16 bytes.
TEST(Crc16Words, FoldingAgreesWithTheTableAtEveryLengthAndOffset) {
  std::mt19937 rng(5);
  std::vector<uint16_t> words(20000 + 8);
  for (uint16_t& w : words) w = static_cast<uint16_t>(rng());
  std::vector<size_t> lengths = {0, 1, 7, 8, 9, 31, 32, 33, 39, 40, 63, 64, 65, 100, 2048, 20000};
  for (int i = 0; i < 40; ++i) lengths.push_back(rng() % 20000);
  for (size_t offset = 0; offset < 8; ++offset) {
    for (uint16_t start : {uint16_t{0}, uint16_t{0x8005}, uint16_t{0xFFFF}}) {
      for (size_t length : lengths) {
        EXPECT_EQ(pxkt::Crc16UpdateWords(start, words.data() + offset, length),
                  pxkt::Crc16UpdateWordsPortable(start, words.data() + offset, length))
            << offset << " " << start << " " << length;
      }
    }
  }
}

}  // namespace

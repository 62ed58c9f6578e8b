#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "inspect/crc.h"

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

TEST(Crc32c, InstructionPathAgreesWithTheTableAtEveryLengthAndOffset) {
  std::mt19937 rng(99);
  std::vector<uint8_t> bytes(4096 + 64);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  for (size_t offset = 0; offset < 9; ++offset) {
    for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 63u, 64u, 65u, 1000u, 4096u}) {
      EXPECT_EQ(pxkt::Crc32c(bytes.data() + offset, length),
                pxkt::Crc32cPortable(bytes.data() + offset, length))
          << offset << " " << length;
    }
  }
}

}  // namespace

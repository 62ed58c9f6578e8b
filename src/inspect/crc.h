// The two checksums of frame inspection: CRC-16/UMTS per component stream and CRC-32C over
// a whole buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pxkt {

namespace detail {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) ? (crc << 1) ^ 0x8005u : crc << 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

inline constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

// The CRC is linear, so the register after a 16-bit word is the XOR of what its high byte
// (followed by a zero byte) and its low byte do on their own: two independent look-ups.
constexpr std::array<uint16_t, 256> MakeCrc16HighTable() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    const uint16_t first = kCrc16Table[i];
    table[i] = static_cast<uint16_t>(((first & 0xFFu) << 8) ^ kCrc16Table[first >> 8]);
  }
  return table;
}

inline constexpr std::array<uint16_t, 256> kCrc16HighTable = MakeCrc16HighTable();

}  // namespace detail

// Polynomial 0x8005, MSB first, no reflection, no final XOR; start from 0.
inline uint16_t Crc16UpdateByte(uint16_t crc, uint8_t byte) {
  return static_cast<uint16_t>((crc << 8) ^ detail::kCrc16Table[((crc >> 8) ^ byte) & 0xFFu]);
}

// Feeds a 16-bit word high byte first; equal to two Crc16UpdateByte calls.
inline uint16_t Crc16UpdateWord(uint16_t crc, uint32_t word) {
  const uint32_t x = (crc ^ word) & 0xFFFFu;
  return static_cast<uint16_t>(detail::kCrc16HighTable[x >> 8] ^ detail::kCrc16Table[x & 0xFFu]);
}

uint16_t Crc16Update(uint16_t crc, const uint8_t* bytes, size_t count);

// Feeds `count` words, each as by Crc16UpdateWord; folds with carry-less multiplies where the
// processor has them.
uint16_t Crc16UpdateWords(uint16_t crc, const uint16_t* words, size_t count);

// The table-driven form, always present; the folding path must agree with it.
uint16_t Crc16UpdateWordsPortable(uint16_t crc, const uint16_t* words, size_t count);

// Castagnoli, reflected polynomial 0x82F63B78, initial value and final XOR 0xFFFFFFFF. `crc` is
// the checksum of the bytes before (0 for none), so Crc32c(Crc32c(0, a), b) is that of a then b.
// Uses the processor's CRC32 instruction, beside carry-less multiply folding, where it has them.
uint32_t Crc32c(uint32_t crc, const uint8_t* bytes, size_t count);

// The table-driven form, always present; the instruction paths must agree with it.
uint32_t Crc32cPortable(uint32_t crc, const uint8_t* bytes, size_t count);

}  // namespace pxkt

#include "inspect/crc.h"

#include <array>

namespace pxkt {

namespace {

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000u) ? (crc << 1) ^ 0x8005u : crc << 1;
    table[i] = static_cast<uint16_t>(crc);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();

struct Crc32cTable {
  std::array<uint32_t, 256> entry{};
  Crc32cTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i;
      for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
      entry[i] = crc;
    }
  }
};

// Built on first use; concurrent first callers wait for the one construction.
const Crc32cTable& Crc32cTableInstance() {
  static const Crc32cTable table;
  return table;
}

}  // namespace

uint16_t Crc16Update(uint16_t crc, const uint8_t* bytes, size_t count) {
  uint32_t c = crc;
  for (size_t i = 0; i < count; ++i) {
    c = ((c << 8) ^ kCrc16Table[((c >> 8) ^ bytes[i]) & 0xFFu]) & 0xFFFFu;
  }
  return static_cast<uint16_t>(c);
}

uint32_t Crc32c(const uint8_t* bytes, size_t count) {
  const Crc32cTable& table = Crc32cTableInstance();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ table.entry[(crc ^ bytes[i]) & 0xFFu];
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace pxkt

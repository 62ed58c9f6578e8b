#include "inspect/crc.h"

namespace pxkt {

namespace {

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
  for (size_t i = 0; i < count; ++i) crc = Crc16UpdateByte(crc, bytes[i]);
  return crc;
}

uint32_t Crc32c(const uint8_t* bytes, size_t count) {
  const Crc32cTable& table = Crc32cTableInstance();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ table.entry[(crc ^ bytes[i]) & 0xFFu];
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace pxkt

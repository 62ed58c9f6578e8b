#include "inspect/crc.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <nmmintrin.h>
#define PXKT_HAVE_CRC32_INSTRUCTION 1
#endif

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

uint32_t Crc32cPortable(const uint8_t* bytes, size_t count) {
  const Crc32cTable& table = Crc32cTableInstance();
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ table.entry[(crc ^ bytes[i]) & 0xFFu];
  return crc ^ 0xFFFFFFFFu;
}

#if PXKT_HAVE_CRC32_INSTRUCTION
namespace {

__attribute__((target("sse4.2"))) uint32_t Crc32cInstruction(const uint8_t* bytes, size_t count) {
  uint64_t crc = 0xFFFFFFFFu;
  size_t i = 0;
#if defined(__x86_64__)
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    crc = _mm_crc32_u64(crc, word);
  }
#endif
  uint32_t crc32 = static_cast<uint32_t>(crc);
  for (; i < count; ++i) crc32 = _mm_crc32_u8(crc32, bytes[i]);
  return crc32 ^ 0xFFFFFFFFu;
}

bool HasCrc32Instruction() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}

}  // namespace
#endif

uint32_t Crc32c(const uint8_t* bytes, size_t count) {
#if PXKT_HAVE_CRC32_INSTRUCTION
  if (HasCrc32Instruction()) return Crc32cInstruction(bytes, count);
#endif
  return Crc32cPortable(bytes, count);
}

}  // namespace pxkt

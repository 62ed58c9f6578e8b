/*
 * Computes the CRC-16 and CRC-32C checksums, choosing at run time between table look-ups and the
 * x86 instruction kernels. Crc32c and Crc16UpdateWords consult processor probes, which keep their
 * answers in function-local statics, then pass the whole buffer to one kernel. The kernels must
 * agree bit for bit, because the choice depends only on the processor.
 */
#include "inspect/crc.h"

#include "inspect/crc_x86.h"

namespace pxkt {

namespace {

struct Crc32cTable {
  std::array<uint32_t, 256> entry{};
  Crc32cTable() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i;
      // For i = 0x80, seven shifts bring the set bit to position 0 and the eighth step yields
      // 0x82F63B78.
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

#if defined(__x86_64__)
bool HasCrc32Instruction() {
  static const bool has = __builtin_cpu_supports("sse4.2");
  return has;
}

bool HasCarrylessMultiply() {
  // Crc16WordsPclmul is compiled for all three features, so pclmul alone is not enough.
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3") &&
                          __builtin_cpu_supports("sse4.1");
  return has;
}

bool HasWideCarrylessMultiply() {
  // Leaves out SSE4.2 and PCLMULQDQ, so Crc32c asks this only after both other probes succeed.
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq");
  return has;
}
#endif

}  // namespace

uint16_t Crc16Update(uint16_t crc, const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) crc = Crc16UpdateByte(crc, bytes[i]);
  return crc;
}

uint16_t Crc16UpdateWordsPortable(uint16_t crc, const uint16_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) crc = Crc16UpdateWord(crc, words[i]);
  return crc;
}

uint16_t Crc16UpdateWords(uint16_t crc, const uint16_t* words, size_t count) {
#if defined(__x86_64__)
  if (HasCarrylessMultiply()) return Crc16WordsPclmul(crc, words, count);
#endif
  return Crc16UpdateWordsPortable(crc, words, count);
}

uint32_t Crc32cPortable(uint32_t crc, const uint8_t* bytes, size_t count) {
  const Crc32cTable& table = Crc32cTableInstance();
  // Undoes the previous call's final XOR; a crc of 0 becomes the all-ones start, and an empty
  // buffer returns crc unchanged.
  crc ^= 0xFFFFFFFFu;
  for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ table.entry[(crc ^ bytes[i]) & 0xFFu];
  return crc ^ 0xFFFFFFFFu;
}

uint32_t Crc32c(uint32_t crc, const uint8_t* bytes, size_t count) {
#if defined(__x86_64__)
  if (HasCrc32Instruction() && HasCarrylessMultiply()) {
    if (HasWideCarrylessMultiply()) return Crc32cAvx2Vpclmul(crc, bytes, count);
    return Crc32cSse42Pclmul(crc, bytes, count);
  }
  // Reached when the CRC32 instruction exists but a feature needed for folding does not.
  if (HasCrc32Instruction()) return Crc32cSse42(crc, bytes, count);
#endif
  return Crc32cPortable(crc, bytes, count);
}

}  // namespace pxkt

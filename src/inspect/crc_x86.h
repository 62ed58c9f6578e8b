// The checksums through the processor's CRC32 and carry-less multiply instructions. Call only
// where the CPU check in crc.cpp allows; the table code in crc.h is their reference.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxkt {

#if defined(__x86_64__)
// Needs SSE4.2. Six independent instruction chains, joined by advancing the register.
uint32_t Crc32cSse42(const uint8_t* bytes, size_t count);

// Needs PCLMULQDQ, SSSE3 and SSE4.1. Equal to Crc16UpdateWordsPortable.
uint16_t Crc16WordsPclmul(uint16_t crc, const uint16_t* words, size_t count);
#endif

}  // namespace pxkt

// The checksums through the processor's CRC32 and carry-less multiply instructions. Call only
// where the CPU check in crc.cpp allows; the table code in crc.h is their reference.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxkt {

#if defined(__x86_64__)
// Needs SSE4.2. Six independent instruction chains, joined by advancing the register. Equal to
// Crc32cPortable.
uint32_t Crc32cSse42(uint32_t crc, const uint8_t* bytes, size_t count);

// Needs SSE4.2 and PCLMULQDQ. The six chains over part of each block while carry-less multiplies
// fold the rest on other execution units. Equal to Crc32cPortable.
uint32_t Crc32cSse42Pclmul(uint32_t crc, const uint8_t* bytes, size_t count);

// Needs SSE4.2, PCLMULQDQ, AVX2 and VPCLMULQDQ. As Crc32cSse42Pclmul, folding two lanes per
// instruction. Equal to Crc32cPortable.
uint32_t Crc32cAvx2Vpclmul(uint32_t crc, const uint8_t* bytes, size_t count);

// The bytes of one folded block of each, whose edges tests aim at.
size_t Crc32cSse42PclmulBlockBytes();
size_t Crc32cAvx2VpclmulBlockBytes();

// Needs PCLMULQDQ, SSSE3 and SSE4.1. Equal to Crc16UpdateWordsPortable.
uint16_t Crc16WordsPclmul(uint16_t crc, const uint16_t* words, size_t count);
#endif

}  // namespace pxkt

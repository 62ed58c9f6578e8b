// The two checksums of frame inspection: CRC-16/UMTS per component stream and CRC-32C over
// a whole buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxkt {

// Polynomial 0x8005, MSB first, no reflection, no final XOR; start from 0.
uint16_t Crc16Update(uint16_t crc, const uint8_t* bytes, size_t count);

// Castagnoli, reflected polynomial 0x82F63B78, initial value and final XOR 0xFFFFFFFF.
uint32_t Crc32c(const uint8_t* bytes, size_t count);

}  // namespace pxkt

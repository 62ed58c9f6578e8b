// Per-component CRC-16 checksums of a frame: one calculator per buffer layout family.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

using ChecksumCalculator = int32_t (*)(const PXKT_Image&, PXKT_CRC16&);

// The layout families; the checksum table registers them and tests call them directly.
int32_t ChecksumPacked444(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumQVARX444(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumQVARX422(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumQVARX420(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumCbY0CrY1(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumPlanar(const PXKT_Image& image, PXKT_CRC16& crc);

}  // namespace pxkt

// Raw sensor and luma-only frames shown as grey RGB (R = G = B = the sample) and repacked
// between the raw layouts of the hardware and of files.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// Raw or luma "QVARX" to "RGB" LSB at any depth, in row bands on the worker pool.
int32_t ConvertRawQVARXToGrey(const PXKT_Image& source, PXKT_Image& destination);
// One band of ConvertRawQVARXToGrey: converts every line of the frame it is given.
int32_t RawQVARXToGreyBand(const PXKT_Image& source, PXKT_Image& destination);

// "PlainRaw" / "Y-Only" LSB samples to 8-bit "RGB".
int32_t SamplesToGrey8(const PXKT_Image& source, PXKT_Image& destination);
int32_t TalvikRawToGrey8(const PXKT_Image& source, PXKT_Image& destination);
// "PlainRaw" MSB to 8-bit "BGRA" MSB and to 8-bit "RGB" LSB.
int32_t PlainRawToBGRA8(const PXKT_Image& source, PXKT_Image& destination);
int32_t PlainRawToGrey8(const PXKT_Image& source, PXKT_Image& destination);
// Raw "QVARX" to 8-bit "RGB" MSB, to 16-bit raw "RGB" and to "PlainRaw".
int32_t RawQVARXToGreyMSB8(const PXKT_Image& source, PXKT_Image& destination);
int32_t RawQVARXToGrey16(const PXKT_Image& source, PXKT_Image& destination);
int32_t RawQVARXToPlainRaw(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt

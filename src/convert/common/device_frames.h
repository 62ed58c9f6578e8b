// Whole-frame byte moves between the device receive layout "QVARX" and 16-bit MSB-aligned
// three-word pixels. They work for RGB and YCbCr frames alike (components 0..2 are B, G, R or
// Cb, Y, Cr), walk the buffer as one flat run of pixels and never round.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {
namespace device {

// Copies the source bytes to the start of the destination; -5 when the destination is smaller.
int32_t CopyDeviceFrame(const PXKT_Image& source, PXKT_Image& destination);

// Each byte of a 4-byte "QVARX" group becomes the high byte of a word (6 bytes per group);
// -5 when the destination cannot hold the words of every whole group.
int32_t ExpandQVARX8(const PXKT_Image& source, PXKT_Image& destination);

// Each 10-bit value of a 4-byte "QVARX" group becomes bits 15..6 of a word (6 bytes per
// group); -5 when the destination cannot hold the words of every whole group.
int32_t ExpandQVARX10(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace device
}  // namespace pxkt

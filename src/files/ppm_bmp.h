// PPM files, read in their binary ("P6") and text ("P3") forms and written binary, and 24-bit
// BMP files, written only. All hold 4:4:4 "RGB" LSB frames.
#pragma once

#include <cstdint>
#include <string>

#include "pxkt.h"

namespace pxkt {

// The frame parameters a PPM header describes; false when the file cannot be opened or its
// header is invalid.
bool ReadPpmParameters(const std::string& path, PXKT_ImageParameters& params);

// 0, or -1 on every failure. An invalid header leaves `image` untouched; a failure while
// reading the samples leaves the new parameters and no buffer.
int32_t LoadPpmFrame(const std::string& path, PXKT_Image& image);

// Writes the header and `image.size` bytes of samples; ".ppm" is appended unless the name
// already ends in it (any case). 0, or -1 when the file cannot be created or written.
int32_t WritePpm(const std::string& path, const PXKT_Image& image);

// Writes an 8-bit RGB frame bottom-up; ".bmp" is appended unless the name contains it. 0, -1
// when the file cannot be created or written, -6 for a frame a 24-bit BMP cannot hold, -7
// when the buffer does not cover the frame.
int32_t WriteBmp(const std::string& path, const PXKT_Image& image);

}  // namespace pxkt

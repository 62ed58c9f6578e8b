// Loading and saving frame files: the choice of format by name or file type, and the raw
// binary frame, whose parameters travel in its name.
#pragma once

#include <cstdint>
#include <string>

#include "pxkt.h"

namespace pxkt {

// ".ppm" names load as PPM, every other name as a raw frame (".binc": enciphered container).
int32_t LoadFrame(const std::string& path, PXKT_Image& image);

int32_t LoadRawFrame(const std::string& path, PXKT_Image& image, bool container);

// `fileType` is a FileType; `option` selects the container for raw frames and must be 0 for
// the others.
int32_t SaveFrame(const std::string& path, const PXKT_Image& image, uint32_t fileType,
                  uint8_t option);

int32_t SaveRawFrame(const std::string& path, const PXKT_Image& image, uint8_t option);

// The parameters named by a ".bin" name or held in a ".ppm" header; the default record for any
// other name, a ".ppm" file that cannot be opened or one whose header is invalid.
PXKT_ImageParameters ExtractImageParams(const std::string& fileName);

}  // namespace pxkt

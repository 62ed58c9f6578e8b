// Reads the uncompressed 24- and 32-bit BMP pictures that the library writes and other
// programs commonly write, so that `info`, `pixel` and `compare` take them too.
#pragma once

#include <string>

#include "frames.h"

namespace pxkt_cli {

// Loads `path` as an 8-bit packed RGB frame; raises Failure naming what is wrong with it.
void LoadBmp(const std::string& path, Frame& frame);

}  // namespace pxkt_cli

// Descriptors as people type them: tokens in any letter case, "QVATXHi" and "QVATX_Hi" for the
// spaced order names, and ffmpeg pixel-format names, all rewritten to the library's tokens.
#pragma once

#include <string>
#include <vector>

#include "pxkt.h"

namespace pxkt_cli {

struct PixFmt {
  const char* name;        // ffmpeg's name, e.g. "yuv422p10le"
  const char* descriptor;  // the library's layout, e.g. "yuv422_10bpc_Planar_YCbCr_LSB"
};

// Every ffmpeg pixel format that names one of the library's layouts exactly.
const std::vector<PixFmt>& PixFmts();

// ffmpeg's name for the frame's layout, or "" when it has none.
std::string PixFmtOf(const PXKT_ImageParameters& params);

struct TokenInfo {
  const char* token;
  const char* meaning;
  const char* example;
};
const std::vector<TokenInfo>& DescriptorTokens();

// The descriptor body with each token in the library's spelling. Y-only frames are stored
// alike packed and planar; `destination` picks the packing the converters produce.
std::string CanonicalDescriptor(const std::string& body, bool destination);

// The descriptor with the spaced order names closed up, so that a shell takes it as one word.
std::string Typable(const std::string& descriptor);

}  // namespace pxkt_cli

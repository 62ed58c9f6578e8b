// The frame parameters carried in file names: frame[1920x1080_yuv422_10bpc_BT709_Packed_
// CbY0CrY1_LSB].bin, and the older unbracketed capture_1920x1080_rgb_8bpc_... style.
#pragma once

#include <string>

#include "pxkt.h"

namespace pxkt {

// True when `text` ends in `suffix`, ASCII letters compared without regard to case.
bool EndsWithNoCase(const std::string& text, const char* suffix);

// Decimal conversion as std::stoi does it (leading blanks, optional sign, leading digits,
// trailing characters ignored). Raises std::invalid_argument "invalid stoi argument" or
// std::out_of_range "stoi argument out of range".
int ParseLeadingInt(const std::string& text);

// "[...]" for the parameters, or empty when the builder has no name for one of its fields.
std::string BuildFileNameDescriptor(const PXKT_ImageParameters& params);

// The descriptor without its brackets (1920x1080_rgb_8bpc_Packed_RGB_LSB), and the same
// without the geometry as formats are listed; empty when there is no descriptor.
std::string DescriptorBody(const PXKT_ImageParameters& params);
std::string FormatDescriptorBody(const PXKT_ImageParameters& params);

// The parameters a name carries; fields it does not name keep their defaults. Raises only
// for a number that does not fit (see ParseLeadingInt).
PXKT_ImageParameters ParseFileNameDescriptor(const std::string& name);

// baseName when it already carries a descriptor, else baseName + descriptor + ".bin"; empty
// when there is no descriptor for the parameters.
std::string GenerateFileName(const std::string& baseName, const PXKT_ImageParameters& params);

}  // namespace pxkt

// Decoder of captured ACI streams: unpacks the sample payload of the data blocks and copies the
// other records of the active sections into caller buffers.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// Decodes the whole words of stream[0, length); a trailing partial word is ignored. A null
// stream decodes as an empty one. Fills every output field of result and reads its buffer fields.
void ConvertAciStream(const uint8_t* stream, uint32_t length, AciConvertResult& result);

}  // namespace pxkt

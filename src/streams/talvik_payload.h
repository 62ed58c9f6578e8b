// Extraction of the packets of a flagged byte stream (nine-byte groups: one flag byte, then the
// eight stream bytes it flags).
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// Reads stream[0, length) only: a trailing partial group contributes its flag byte and the data
// bytes that are present. A null stream is an empty one.
void ExtractTalvikPayload(const uint8_t* stream, uint32_t length, TalvikPayloadResult& result);

}  // namespace pxkt

// Bytes from the operating system's non-deterministic random source.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pxkt {

// Fills `length` bytes; false when the source cannot deliver them (the bytes are then unusable).
bool FillRandomBytes(uint8_t* bytes, size_t length);

}  // namespace pxkt

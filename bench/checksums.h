// The checksums against a one-core memcpy of the same bytes, from cache (the same frame again)
// and from RAM (frames rotating through buffers larger than the last-level cache).
#pragma once

namespace pxkt_bench {

// Prints the table; returns 0 when every checksum ran.
int RunChecksumTable();

}  // namespace pxkt_bench

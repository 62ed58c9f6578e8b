// Every registered conversion pair timed on 1920 x 1080 frames, one core and banded, against a
// one-core memcpy of the same bytes.
#pragma once

namespace pxkt_bench {

// Prints the distribution and the slowest pairs; writes one line per pair to `dataPath` when it
// is not null. Returns 0 when at least one pair ran.
int RunCensus(const char* dataPath, const char* filter = nullptr);

}  // namespace pxkt_bench

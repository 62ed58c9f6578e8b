// Every registered conversion pair timed on 1920 x 1080 frames, one core and banded, against a
// one-core memcpy of the same bytes.
#pragma once

namespace pxkt_bench {

// Prints the distribution and the slowest pairs; writes one line per pair to `dataPath` when it
// is not null. Returns 0 when at least one pair ran.
// fromRam rotates every conversion and memcpy through buffer sets of 96 MB together (several
// times the last-level cache); otherwise each repeats on one set.
int RunCensus(const char* dataPath, const char* filter = nullptr, bool fromRam = false);

}  // namespace pxkt_bench

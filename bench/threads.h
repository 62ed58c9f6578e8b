// The banded conversions against the worker pool and the memory: what a banded call spends in
// the pool against the kernels, how its cost per pixel grows with the frame, and how it scales
// with threads, each from cache (the same buffers again) and from RAM (frames rotating through
// buffers larger than the last-level cache).
#pragma once

namespace pxkt_bench {

// `which` is "pool", "growth", "scaling" or null for all three. Returns 0 when every table ran.
int RunThreadTables(const char* which);

}  // namespace pxkt_bench

// A check that stays on in every fuzz build: a broken promise aborts, so libFuzzer keeps the
// input that broke it.
#ifndef PXKT_FUZZ_FUZZ_CHECK_H
#define PXKT_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

#endif  // PXKT_FUZZ_FUZZ_CHECK_H

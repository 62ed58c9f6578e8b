// Table runners: a conversion case checks every destination byte, a result-code case checks the
// code and that a failing conversion leaves its destination untouched.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "pxkt.h"
#include "support/frame.h"

namespace pxkt_test {

// A conversion through PXKT_Convert: the destination starts as kFill, must then begin with
// `expected` and keep kFill in every other byte.
struct ConvertCase {
  std::string name;
  Format source;
  uint32_t width, height;
  std::vector<uint8_t> sourceBytes;
  Format destination;
  std::vector<uint8_t> expected;
  int32_t result = 0;
  int64_t destinationSize = kRequiredSize;
  uint32_t colorimetry = Colorimetry::BT709;
  uint8_t fullRange = 1;
};

inline void RunConvertCases(const std::vector<ConvertCase>& cases) {
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(c.width, c.height, c.source, Colorimetry::Unknown), c.sourceBytes);
    Frame destination(Params(c.width, c.height, c.destination, c.colorimetry, c.fullRange),
                      c.destinationSize);
    EXPECT_EQ(PXKT_Convert(source.get(), destination.get()), c.result);
    ASSERT_GE(destination.bytes.size(), c.expected.size());
    std::vector<uint8_t> want(destination.bytes.size(), kFill);
    std::copy(c.expected.begin(), c.expected.end(), want.begin());
    EXPECT_EQ(destination.bytes, want);
  }
}

// One result-code case: the two formats with their buffer sizes (kRequiredSize: the layout's).
struct CodeCase {
  const char* name;
  PXKT_ImageParameters source;
  int64_t sourceSize;
  PXKT_ImageParameters destination;
  int64_t destinationSize;
  int32_t code;
};

template <size_t N>
void ExpectCodes(const CodeCase (&cases)[N]) {
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(c.source, c.sourceSize);
    Frame destination(c.destination, c.destinationSize);
    EXPECT_EQ(Convert(source, destination), c.code);
    if (c.code != PxktResult::kOk) {
      EXPECT_TRUE(destination.Untouched());
    }
  }
}

}  // namespace pxkt_test

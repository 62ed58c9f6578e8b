// The fixture of the end-to-end tests: a scratch directory, the built program, and in-process
// frames for reference results.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/run_tool.h"
#include "pxkt.h"

namespace pxkt_cli_test {

bool ConversionRegistered(const PXKT_ImageParameters& from, const PXKT_ImageParameters& to);

PXKT_ImageParameters Params(uint32_t width, uint32_t height, uint32_t bits, uint32_t colorFormat,
                            uint32_t sampling, uint32_t packing, uint32_t order, uint32_t alignment,
                            uint32_t colorimetry = 0);
PXKT_ImageParameters Rgb8(uint32_t width, uint32_t height);

// Bytes that vary in every position, so that a wrong layout or a lost field shows.
std::vector<uint8_t> Noise(size_t size, uint32_t seed);

// A frame over a vector, for in-process reference results.
struct Buffer {
  std::vector<uint8_t> bytes;
  PXKT_Image image{};
  Buffer(const PXKT_ImageParameters& params, std::vector<uint8_t> content);
  explicit Buffer(const PXKT_ImageParameters& params);  // zero-filled, of the required size
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program is built with the tests; its absence is a failure.
    ASSERT_TRUE(ToolBuilt()) << "the pxkt program is not built at " << ToolPath();
  }

  // Writes a raw frame named stem[descriptor].bin and returns its path.
  std::string WriteFrame(const std::string& stem, const std::string& descriptor,
                         const std::vector<uint8_t>& bytes);
  std::string WriteKeyFile(const std::string& name, const std::string& content);

  ScratchDirectory dir_;
};

}  // namespace pxkt_cli_test

// Shared pieces of the frame-file tests: a directory per test, file bytes, parameters and the
// standard netpbm tools.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pxkt.h"
#include "support/frame.h"
#include "support/scratch_directory.h"

namespace pxkt_test {

namespace fs = std::filesystem;

inline PXKT_ImageParameters RgbParams(uint32_t width, uint32_t height, uint8_t bits,
                                      uint32_t order = PixelOrder::RGB,
                                      uint32_t alignment = Alignment::LSB) {
  return Params(width, height, bits,
                Layout{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, alignment},
                Colorimetry::Unknown);
}

inline PXKT_ImageParameters Defaults() {
  PXKT_ImageParameters p{};
  p.fullRange = 1;
  return p;
}

// All ten fields in one line, so a mismatch shows which field differs.
inline std::string Describe(const PXKT_ImageParameters& p) {
  std::ostringstream s;
  s << p.width << "x" << p.height << " bits " << unsigned(p.bitsPerComponent) << " format "
    << p.colorFormat << " colorimetry " << p.colorimetry << " sampling " << p.sampling
    << " packing " << p.packing << " order " << p.order << " alignment " << p.alignment
    << " fullRange " << unsigned(p.fullRange);
  return s.str();
}

// Bytes that differ from position to position, so a shifted or reordered copy shows.
inline std::vector<uint8_t> Pattern(size_t size, uint32_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  uint32_t x = seed * 2654435761u + 12345u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 16);
  }
  return bytes;
}

inline Frame PatternFrame(const PXKT_ImageParameters& params, uint32_t seed = 1) {
  return Frame(params, Pattern(static_cast<size_t>(PXKT_GetRequiredBufferSize(&params)), seed));
}

inline std::vector<uint8_t> AsBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

inline std::vector<uint8_t> Bytes(const PXKT_Image& image) {
  if (image.data == nullptr) return {};
  return std::vector<uint8_t>(image.data, image.data + image.size);
}

// A fresh directory for each test, removed with everything in it afterwards.
class FileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return scratch_ / name; }
  std::vector<std::string> Entries() const { return scratch_.Entries(); }

  ScratchDirectory scratch_;
  const fs::path dir_ = scratch_.path();
};

// Runs a shell command and returns its standard output; `status` receives the exit status.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    if (status != nullptr) *status = -1;
    return output;
  }
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, n);
  const int result = pclose(pipe);
  if (status != nullptr) *status = result;
  return output;
}

inline bool HaveTool(const std::string& name) {
  int status = 0;
  RunCommand("command -v " + name + " >/dev/null 2>&1", &status);
  return status == 0;
}

inline std::string Quote(const std::string& path) { return "'" + path + "'"; }

// A plain ("P3") PNM as the netpbm tools print it: no comments, one token per number.
struct PlainPpm {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t maxval = 0;
  std::vector<uint32_t> samples;
};

inline bool ParsePlainPpm(const std::string& text, PlainPpm& ppm) {
  std::istringstream in(text);
  std::string magic;
  if (!(in >> magic) || magic != "P3") return false;
  if (!(in >> ppm.width >> ppm.height >> ppm.maxval)) return false;
  ppm.samples.clear();
  for (uint32_t v; in >> v;) ppm.samples.push_back(v);
  return ppm.samples.size() == 3ull * ppm.width * ppm.height;
}

// The samples of a packed "RGB" frame, one or two bytes each as its depth says.
inline std::vector<uint32_t> Samples(const PXKT_Image& image) {
  std::vector<uint32_t> samples;
  if (image.bitsPerComponent <= 8) {
    for (uint64_t i = 0; i < image.size; ++i) samples.push_back(image.data[i]);
  } else {
    for (uint64_t i = 0; i + 1 < image.size; i += 2) {
      samples.push_back(image.data[i] | (uint32_t{image.data[i + 1]} << 8));
    }
  }
  return samples;
}

}  // namespace pxkt_test

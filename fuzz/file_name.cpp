// File-name descriptor: parser and builder through PXKT_ExtractImageParams and
// PXKT_GenerateFileName. An input that starts with a zero byte is a parameter record (its fields
// one after the other, little-endian, missing bytes 0) for the builder; any other input is a file
// name for the parser. Whatever the builder writes must parse back to the fields it carries. A
// number too large for the parser raises std::out_of_range by design; any other exception is a
// finding.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz_check.h"
#include "pxkt.h"

namespace {

bool EndsWithNoCase(const std::string& s, const char* suffix) {
  const std::string tail(suffix);
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[s.size() - tail.size() + i]);
    if (std::tolower(c) != tail[i]) return false;
  }
  return true;
}

class FieldReader {
 public:
  FieldReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Next(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i, ++at_) {
      if (at_ < size_) value |= static_cast<uint32_t>(data_[at_]) << (8 * i);
    }
    return value;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

PXKT_ImageParameters ReadRecord(const uint8_t* data, size_t size) {
  FieldReader in(data, size);
  PXKT_ImageParameters p{};
  p.width = in.Next(4);
  p.height = in.Next(4);
  p.bitsPerComponent = static_cast<uint8_t>(in.Next(1));
  p.colorFormat = in.Next(4);
  p.colorimetry = in.Next(4);
  p.sampling = in.Next(4);
  p.packing = in.Next(4);
  p.order = in.Next(4);
  p.alignment = in.Next(4);
  p.fullRange = static_cast<uint8_t>(in.Next(1));
  return p;
}

bool NamedByTheTables(const PXKT_ImageParameters& p) {
  return p.colorimetry <= Colorimetry::BT2020 && p.packing <= 5 && p.order <= 13 &&
         p.alignment <= 2;
}

// Parses what the builder wrote for p and compares the fields the descriptor carries.
void CheckRoundTrip(const PXKT_ImageParameters& p) {
  const std::string name = PXKT_GenerateFileName("fuzz", &p);
  if (name.empty() || !NamedByTheTables(p)) return;
  FUZZ_CHECK(EndsWithNoCase(name, ".bin"));
  PXKT_ImageParameters back;
  try {
    back = PXKT_ExtractImageParams(name.c_str());
  } catch (const std::out_of_range&) {
    // Widths and heights above the signed 32-bit range do not read back.
    FUZZ_CHECK(p.width > INT32_MAX || p.height > INT32_MAX);
    return;
  }
  FUZZ_CHECK(back.width == p.width && back.height == p.height);
  FUZZ_CHECK(back.bitsPerComponent == p.bitsPerComponent);
  FUZZ_CHECK(back.colorFormat == p.colorFormat);
  FUZZ_CHECK(back.packing == p.packing && back.order == p.order && back.alignment == p.alignment);
  const bool ycbcr = p.colorFormat == ColorFormat::YCbCr;
  const uint32_t sampling = ycbcr                               ? p.sampling
                            : p.colorFormat == ColorFormat::RGB ? Sampling::Sampling444
                                                                : Sampling::Unspecified;
  FUZZ_CHECK(back.sampling == sampling);
  // An "Unknown" order or alignment token reads as the colorimetry name "Unknown" too, after
  // the colorimetry token.
  if (p.order != 0 && p.alignment != 0) FUZZ_CHECK(back.colorimetry == (ycbcr ? p.colorimetry : 0));
  FUZZ_CHECK(back.fullRange == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 0) {
    const PXKT_ImageParameters p = ReadRecord(data + 1, size - 1);
    CheckRoundTrip(p);
    const std::string base(reinterpret_cast<const char*>(data + 1), size - 1);
    PXKT_GenerateFileName(base.c_str(), &p);
    return 0;
  }
  const std::string name(reinterpret_cast<const char*>(data), size);
  // Names ending in ".ppm" open the file they name; the PPM target covers that branch.
  if (EndsWithNoCase(name.c_str(), ".ppm")) return 0;
  PXKT_ImageParameters p;
  try {
    p = PXKT_ExtractImageParams(name.c_str());
  } catch (const std::out_of_range&) {
    return 0;
  }
  FUZZ_CHECK(p.fullRange == 1);
  CheckRoundTrip(p);
  PXKT_GenerateFileName(name.c_str(), &p);
  return 0;
}

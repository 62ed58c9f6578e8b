/*
 * Builds the inputs for the command-line tests: image parameters, repeatable noise, buffers that
 * own their pixels, and files under the fixture's dir_. Parameters feed both the buffers and the
 * registry lookup, while raw bytes go to disk through WriteBytes.
 */
#include "cli/cli_fixture.h"

#include <string>

#include "api/process_registries.h"

namespace pxkt_cli_test {

PXKT_ImageParameters Params(uint32_t width, uint32_t height, uint32_t bits, uint32_t colorFormat,
                            uint32_t sampling, uint32_t packing, uint32_t order, uint32_t alignment,
                            uint32_t colorimetry) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  // Narrowing keeps only the low eight bits, so 256 would become 0.
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = colorFormat;
  p.colorimetry = colorimetry;
  p.sampling = sampling;
  p.packing = packing;
  p.order = order;
  p.alignment = alignment;
  p.fullRange = 1;
  return p;
}

PXKT_ImageParameters Rgb8(uint32_t width, uint32_t height) {
  return Params(width, height, 8, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                PixelOrder::RGB, Alignment::LSB);
}

std::vector<uint8_t> Noise(size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) {
    // A linear congruential step that wraps modulo 2^32, so equal seeds give equal bytes; the top
    // byte is taken because the low bits repeat with short periods.
    seed = seed * 1664525u + 1013904223u;
    bytes[i] = static_cast<uint8_t>(seed >> 24);
  }
  return bytes;
}

Buffer::Buffer(const PXKT_ImageParameters& params, std::vector<uint8_t> content)
    : bytes(std::move(content)) {
  static_cast<PXKT_ImageParameters&>(image) = params;
  // Points into bytes, so resizing that vector later could leave image dangling.
  image.data = bytes.data();
  image.size = bytes.size();
}

// Zero-filled, with the library computing the size from params.
Buffer::Buffer(const PXKT_ImageParameters& params)
    : Buffer(params,
             std::vector<uint8_t>(static_cast<size_t>(PXKT_GetRequiredBufferSize(&params)), 0)) {}

bool ConversionRegistered(const PXKT_ImageParameters& from, const PXKT_ImageParameters& to) {
  return pxkt::ConversionRegistry().FindConversion(pxkt::FormatKey::Of(from),
                                                   pxkt::FormatKey::Of(to)) != nullptr;
}

std::string CliTest::WriteFrame(const std::string& stem, const std::string& descriptor,
                                const std::vector<uint8_t>& bytes) {
  // Stem "a" with descriptor "b" gives "a[b].bin".
  const std::string path = dir_ / (stem + "[" + descriptor + "].bin");
  WriteBytes(path, bytes);
  return path;
}

std::string CliTest::WriteKeyFile(const std::string& name, const std::string& content) {
  const std::string path = dir_ / name;
  // Copied byte for byte, with no newline or terminator added.
  WriteBytes(path, std::vector<uint8_t>(content.begin(), content.end()));
  return path;
}

}  // namespace pxkt_cli_test

// PNG pictures and YUV4MPEG2 streams in memory, for the pxkt program and its fuzz targets.
// Readers raise FormatError with a one-line reason for anything they cannot take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "pxkt.h"

namespace pxkt_io {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Frames read here stay small enough to allocate: each side at most this many pixels.
constexpr uint32_t kMaxSide = 32768;

struct DecodedFrame {
  PXKT_ImageParameters params{};
  std::vector<uint8_t> bytes;  // the frame buffer in the library's layout
};

// Packed "RGB" LSB, full range, of `bits` a component: what pictures are read as and drawn in.
PXKT_ImageParameters RgbParameters(uint32_t width, uint32_t height, uint8_t bits);

// Whether this build reads and writes PNG (it links libpng).
bool PngAvailable();
bool LooksLikePng(const uint8_t* data, size_t size);

// A PNG picture as packed "RGB" LSB samples of 8 or 16 bits: grey and palette pictures are
// expanded to RGB and alpha is dropped, so every picture reads as the frame it shows.
DecodedFrame DecodePng(const uint8_t* data, size_t size);

// Encodes a packed "RGB" LSB frame or a Y-only LSB frame of 8 or 16 bits.
std::vector<uint8_t> EncodePng(const PXKT_Image& image);
bool PngCanHold(const PXKT_ImageParameters& params);

struct Y4mStream {
  PXKT_ImageParameters params{};
  size_t frameBytes = 0;
  std::vector<size_t> frameOffsets;  // where each frame's samples start in the stream
  std::string rate = "25:1";         // the F field, kept for writing the frames back
};

bool LooksLikeY4m(const uint8_t* data, size_t size);

// Reads the stream header and finds every frame: planar "YCbCr" LSB frames (Y-only for
// mono), full range when XCOLORRANGE=FULL says so and limited otherwise.
Y4mStream ParseY4m(const uint8_t* data, size_t size);

// Whether a frame has a layout a y4m stream carries as it is.
bool Y4mCanHold(const PXKT_ImageParameters& params);
// The stream header line with its line feed; `rate` is the F field such as "25:1".
std::string Y4mHeader(const PXKT_ImageParameters& params, const std::string& rate);
// The tag that starts each frame.
inline const char* const kY4mFrameTag = "FRAME\n";

}  // namespace pxkt_io

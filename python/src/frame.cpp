/*
 * Turns descriptor text into image parameters, allocates zero-filled buffers for them, and works
 * out the array shapes in which a buffer can be shown. Text goes through ParseDescriptor, the
 * caller may then fill in a geometry, and AllocateFrame checks the size before it asks the library
 * for memory. LayoutOf reads the finished image, so it belongs after allocation. Failures leave as
 * exceptions from the Raise helpers, and the OwnedFrame destructor releases the buffer on those
 * paths too.
 */
#include "frame.h"

#include <pybind11/pybind11.h>

#include <cstring>
#include <exception>

#include "errors.h"
#include "files/file_name_descriptor.h"
#include "layout/units.h"

namespace pxkt_python {

namespace {

constexpr uint64_t kMaxPixels = UINT32_MAX;
// 2147483648 bytes. AllocateFrame refuses this value itself, so the largest frame has 2147483647.
constexpr int64_t kMaxBytes = int64_t{1} << 31;

// Wraps the body in a made-up file name, so "rgb_8bpc" is parsed as "pxkt[rgb_8bpc].bin". Nothing
// is returned after the handler, which relies on RaiseDescriptor throwing.
PXKT_ImageParameters ExtractFromName(const std::string& body) {
  try {
    return PXKT_ExtractImageParams(("pxkt[" + body + "].bin").c_str());
  } catch (const std::exception& e) {
    RaiseDescriptor(e.what());
  }
}

// A field left out here would make CheckTokens reject a valid token that sets only that field.
bool SameParameters(const PXKT_ImageParameters& a, const PXKT_ImageParameters& b) {
  return a.width == b.width && a.height == b.height && a.bitsPerComponent == b.bitsPerComponent &&
         a.colorFormat == b.colorFormat && a.colorimetry == b.colorimetry &&
         a.sampling == b.sampling && a.packing == b.packing && a.order == b.order &&
         a.alignment == b.alignment && a.fullRange == b.fullRange;
}

// Tokens that may leave the record at its defaults without being mistyped: an empty piece, one
// ending in '-', or one ending in "Unknown". The size test keeps the subtraction from wrapping
// below zero.
bool NamesZeroValue(const std::string& token) {
  const std::string unknown = "Unknown";
  return token.empty() || token.back() == '-' ||
         (token.size() >= unknown.size() &&
          token.compare(token.size() - unknown.size(), unknown.size(), unknown) == 0);
}

// The parser skips what it does not know, so a mistyped token would silently change the
// format: each token must change the record on its own.
void CheckTokens(const std::string& body, const std::string& text) {
  PXKT_ImageParameters defaults{};
  defaults.fullRange = 1;
  // For "rgb_8bpc" begin goes 0, 4, 9 and stops, since 9 is past the size of 8. The <= lets an
  // empty last piece be visited as well.
  for (size_t begin = 0; begin <= body.size();) {
    size_t end = body.find('_', begin);
    if (end == std::string::npos) end = body.size();
    const std::string token = body.substr(begin, end - begin);
    begin = end + 1;
    if (NamesZeroValue(token)) continue;
    PXKT_ImageParameters alone = ExtractFromName(token);
    if (SameParameters(alone, defaults)) {
      RaiseDescriptor("descriptor '" + text + "': '" + token +
                      "' is not a descriptor token (pxkt.formats() lists the formats)");
    }
  }
}

std::string Geometry(const PXKT_ImageParameters& p) {
  return std::to_string(p.width) + "x" + std::to_string(p.height);
}

// Counts storage units, not bytes: a shape of {1080, 1920, 3} gives 6220800.
size_t Units(const PlaneView& plane) {
  size_t n = 1;
  for (size_t extent : plane.shape) n *= extent;
  return n;
}

ViewLayout Packed(size_t unitBytes, const PXKT_Image& im, size_t channels) {
  return {false, unitBytes, {{0, {im.height, im.width, channels}}}};
}

// Y plane then Cb and Cr planes of h x w units each.
ViewLayout Planar(size_t unitBytes, const PXKT_Image& im, size_t h, size_t w) {
  // Widening before the multiplication keeps the product out of 32 bits. An 8-bit 1920x1080 4:2:0
  // frame has 2073600 luma bytes and 518400 per chroma plane, so the planes start at 0, 2073600
  // and 2592000.
  const size_t luma = size_t{im.width} * im.height * unitBytes;
  const size_t chroma = h * w * unitBytes;
  return {true, unitBytes, {{0, {im.height, im.width}}, {luma, {h, w}}, {luma + chroma, {h, w}}}};
}

// An empty plane list means that the format has no natural shape; LayoutOf tests for exactly that.
ViewLayout NaturalLayout(const PXKT_Image& im) {
  const size_t unit = pxkt::SizeRuleUnitBytes(im.bitsPerComponent);
  const bool packed = im.packing == Packing::Packed;
  const bool planar = im.packing == Packing::Planar;
  if (im.bitsPerComponent == 0 || im.bitsPerComponent > 16) return {};
  if (im.colorFormat == ColorFormat::RGB && packed) {
    if (im.order == PixelOrder::RGB || im.order == PixelOrder::BGR) return Packed(unit, im, 3);
    if (im.order == PixelOrder::RGBA || im.order == PixelOrder::BGRA) return Packed(unit, im, 4);
  }
  if (im.colorFormat == ColorFormat::YCbCr && packed) {
    const bool triple = im.order == PixelOrder::YCbCr || im.order == PixelOrder::CbYCr;
    if (im.sampling == Sampling::Sampling444 && triple) return Packed(unit, im, 3);
    // Four units cover two pixels, which makes two units per pixel.
    if (im.sampling == Sampling::Sampling422 && im.order == PixelOrder::CbY0CrY1) {
      return Packed(unit, im, 2);
    }
  }
  if (im.colorFormat == ColorFormat::YCbCr && planar && im.order == PixelOrder::YCbCr) {
    // An odd width or height cannot be halved exactly, so such subsampled frames drop through to
    // the empty layout.
    const bool evenWidth = im.width % 2 == 0;
    if (im.sampling == Sampling::Sampling444) return Planar(unit, im, im.height, im.width);
    if (im.sampling == Sampling::Sampling422 && evenWidth) {
      return Planar(unit, im, im.height, im.width / 2);
    }
    if (im.sampling == Sampling::Sampling420 && evenWidth && im.height % 2 == 0) {
      return Planar(unit, im, im.height / 2, im.width / 2);
    }
  }
  const bool plain = im.order == PixelOrder::PlainRaw || im.order == PixelOrder::YOnly;
  if ((im.colorFormat == ColorFormat::Raw || im.colorFormat == ColorFormat::YOnly) && plain) {
    return {false, unit, {{0, {im.height, im.width}}}};
  }
  return {};
}

}  // namespace

// The zeroed image gives the destructor a null pointer, not garbage, when AllocateFrame throws
// before a buffer exists.
OwnedFrame::OwnedFrame() : image{} { image.fullRange = 1; }

OwnedFrame::~OwnedFrame() { PXKT_FreeImage(&image); }

PXKT_ImageParameters ParseDescriptor(const std::string& text) {
  std::string body = text;
  // The size test also keeps front() and back() off an empty string.
  if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
    body = body.substr(1, body.size() - 2);
  }
  if (body.empty()) {
    RaiseDescriptor("a descriptor such as 1920x1080_rgb_8bpc_Packed_RGB_LSB is needed");
  }
  if (body.find_first_of("[]") != std::string::npos) {
    RaiseDescriptor("descriptor '" + text + "': a descriptor has no brackets inside");
  }
  const PXKT_ImageParameters params = ExtractFromName(body);
  CheckTokens(body, text);
  // A missing geometry is accepted here; width and height then stay 0 for the caller to fill in or
  // refuse.
  if (params.colorFormat == ColorFormat::Unknown || params.bitsPerComponent == 0) {
    RaiseDescriptor("descriptor '" + text +
                    "' names no colour format and depth, as in rgb_8bpc_Packed_RGB_LSB");
  }
  return params;
}

std::string DescriptorOf(const PXKT_ImageParameters& params) {
  return pxkt::DescriptorBody(params);
}

std::string FormatDescriptorOf(const PXKT_ImageParameters& params) {
  return pxkt::FormatDescriptorBody(params);
}

void AllocateFrame(const PXKT_ImageParameters& params, OwnedFrame& frame) {
  const std::string what = "frame " + Geometry(params) + " " + FormatDescriptorOf(params);
  // The product is taken in 64 bits, where two 32-bit factors cannot overflow.
  const uint64_t pixels = uint64_t{params.width} * params.height;
  if (pixels == 0) RaiseCode(Call::Allocate, PxktResult::kErrMismatch, what + " has no area");
  if (pixels > kMaxPixels) {
    RaiseCode(Call::Allocate, PxktResult::kErrMismatch, what + " has more than 2^32 - 1 pixels");
  }
  const int64_t bytes = PXKT_GetRequiredBufferSize(&params);
  if (bytes <= 0) {
    RaiseCode(Call::Allocate, PxktResult::kErrMismatch,
              what + ": the library defines no buffer layout for this format");
  }
  if (bytes >= kMaxBytes) {
    RaiseCode(Call::Allocate, PxktResult::kErrMismatch,
              what + " needs " + std::to_string(bytes) + " bytes; frames stay under 2 GiB");
  }
  int32_t rc = 0;
  {
    // No Python object may be touched inside this block. A failure is therefore raised after it,
    // with the GIL held again.
    pybind11::gil_scoped_release unlocked;
    rc = PXKT_AllocImage(&params, &frame.image);
    // Bytes a converter leaves alone (padding, unused fields) read as zeros, not as whatever
    // the allocator returned.
    if (rc == PxktResult::kOk && frame.image.size != 0) {
      std::memset(frame.image.data, 0, frame.image.size);
    }
  }
  if (rc != PxktResult::kOk) RaiseCode(Call::Allocate, rc, what);
}

ViewLayout LayoutOf(const PXKT_Image& image) {
  const ViewLayout bytes{false, 1, {{0, {static_cast<size_t>(image.size)}}}};
  const ViewLayout natural = NaturalLayout(image);
  if (natural.planes.empty()) return bytes;
  const PlaneView& last = natural.planes.back();
  // Planes are listed by rising offset, so the end of the last one bounds them all. An 8-bit
  // packed RGB frame of 4x2 needs 24 bytes; with 20 it is shown as raw bytes.
  if (last.offset + Units(last) * natural.unitBytes > image.size) return bytes;
  return natural;
}

}  // namespace pxkt_python

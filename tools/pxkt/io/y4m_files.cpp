// YUV4MPEG2 streams: one text header line, then frames of planar samples, each after a
// "FRAME" line. Samples above 8 bits are little-endian 16-bit words, as the library stores them.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "picture_files.h"

namespace pxkt_io {

namespace {

// The array's size counts its closing NUL, so sizeof is 10: the nine letters plus room for the one
// separator that must follow them. LooksLikeY4m and ParseY4m both lean on that.
const char kMagic[] = "YUV4MPEG2";
constexpr size_t kMaxLine = 4096;

// Row of a table searched both ways: by name when a header is read, by sampling and depth when one
// is written.
struct ColourSpace {
  const char* name;
  uint32_t sampling;  // Sampling::Unspecified for mono
  uint8_t bits;
};

// The first entry of each sampling and depth is the one written.
const ColourSpace kColourSpaces[] = {
    {"420jpeg", Sampling::Sampling420, 8},  {"420mpeg2", Sampling::Sampling420, 8},
    {"420paldv", Sampling::Sampling420, 8}, {"420", Sampling::Sampling420, 8},
    {"422", Sampling::Sampling422, 8},      {"444", Sampling::Sampling444, 8},
    {"420p10", Sampling::Sampling420, 10},  {"422p10", Sampling::Sampling422, 10},
    {"444p10", Sampling::Sampling444, 10},  {"420p12", Sampling::Sampling420, 12},
    {"422p12", Sampling::Sampling422, 12},  {"444p12", Sampling::Sampling444, 12},
    {"420p16", Sampling::Sampling420, 16},  {"422p16", Sampling::Sampling422, 16},
    {"444p16", Sampling::Sampling444, 16},  {"mono", Sampling::Unspecified, 8},
    {"mono16", Sampling::Unspecified, 16},  {"mono10", Sampling::Unspecified, 10},
    {"mono12", Sampling::Unspecified, 12},
};

// Returns the text from `at` up to the newline and moves `at` just past it. The newline must lie
// within kMaxLine bytes of the start, so binary data can't be scanned to its end in search of one.
// On failure it throws and leaves `at` alone; `what` only names the line in the message.
std::string ReadLine(const uint8_t* data, size_t size, size_t& at, const char* what) {
  const size_t limit = std::min(size, at + kMaxLine);
  for (size_t i = at; i < limit; ++i) {
    if (data[i] == '\n') {
      std::string line(reinterpret_cast<const char*>(data) + at, i - at);
      at = i + 1;
      return line;
    }
  }
  throw FormatError(std::string("the ") + what + " line has no end");
}

// Turns the digits of a W or H field into a side from 1 to kMaxSide; anything else raises
// FormatError.
uint32_t ParseSide(const std::string& text, char field) {
  if (text.empty() || text.size() > 64 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw FormatError(std::string("header field ") + field + " is not a number: '" +
                      text.substr(0, 64) + "'");
  }
  const size_t digits = text.find_first_not_of('0');
  // Leading zeros don't count towards the length: "0001920" has four significant digits and gives
  // 1920. With seven or more, such as "1000000", the value becomes kMaxSide + 1 without calling
  // stoul, which would throw its own out_of_range on a huge number. Text of zeros alone gives 0.
  // Both end in the range error below.
  const uint32_t value = digits == std::string::npos ? 0
                         : text.size() - digits > 6  ? kMaxSide + 1
                                                     : static_cast<uint32_t>(std::stoul(text));
  if (value == 0 || value > kMaxSide) {
    throw FormatError(std::string("header field ") + field + " is out of range: " + text +
                      " (1 to " + std::to_string(kMaxSide) + ")");
  }
  return value;
}

// Accepts digits, one colon and digits, at most 23 characters in all: "25:1" passes, while "25",
// ":1", "25:" and "25:1:1" fail. The text is kept as it stands and not turned into numbers.
bool ValidRate(const std::string& text) {
  const size_t colon = text.find(':');
  return colon != std::string::npos && colon > 0 && colon + 1 < text.size() && text.size() < 24 &&
         text.find_first_not_of("0123456789:") == std::string::npos &&
         text.find(':', colon + 1) == std::string::npos;
}

// The match is exact and case-sensitive, on the field's text without its leading C. The reference
// points into the static table, so it stays valid.
const ColourSpace& FindColourSpace(const std::string& name) {
  for (const ColourSpace& space : kColourSpaces) {
    if (name == space.name) return space;
  }
  throw FormatError("colour space C" + name +
                    " is not supported (C420jpeg, C422, C444, Cmono and their p10, p12, p16 "
                    "forms are)");
}

PXKT_ImageParameters ParametersOf(uint32_t width, uint32_t height, const ColourSpace& space,
                                  bool fullRange) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = space.bits;
  p.alignment = Alignment::LSB;
  p.packing = Packing::Planar;
  p.fullRange = fullRange ? 1 : 0;
  if (space.sampling == Sampling::Unspecified) {
    // Y-only frames are converted from as packed; the bytes are the same.
    p.packing = Packing::Packed;
    p.colorFormat = ColorFormat::YOnly;
    p.order = PixelOrder::YOnly;
  } else {
    p.colorFormat = ColorFormat::YCbCr;
    p.sampling = space.sampling;
    p.order = PixelOrder::YCbCr;
  }
  return p;
}

// Bytes of samples in one frame, without its FRAME line. A 4x2 frame in 4:2:0 has 8 luma and 4
// chroma samples: 12 bytes at 8 bits, 24 at 10 bits, since deeper samples take two bytes each.
size_t FrameBytes(const PXKT_ImageParameters& p) {
  // Widening one side first makes the product a size_t rather than a 32-bit value that could wrap.
  const size_t luma = size_t{p.width} * p.height;
  size_t samples = luma;
  if (p.colorFormat == ColorFormat::YCbCr) {
    // The two chroma planes together: two full planes, two of half width, or two of half width and
    // height. The halves are exact only for even sides, which is why ParseY4m calls CheckGeometry
    // first.
    samples += p.sampling == Sampling::Sampling444   ? 2 * luma
               : p.sampling == Sampling::Sampling422 ? luma
                                                     : luma / 2;
  }
  return samples * (p.bitsPerComponent > 8 ? 2 : 1);
}

// Raises FormatError for an odd side that the chroma planes would have to halve: 4:2:2 needs an
// even width, 4:2:0 an even height as well.
void CheckGeometry(const PXKT_ImageParameters& p) {
  const bool halfWidth = p.sampling == Sampling::Sampling422 || p.sampling == Sampling::Sampling420;
  if ((halfWidth && p.width % 2 != 0) ||
      (p.sampling == Sampling::Sampling420 && p.height % 2 != 0)) {
    throw FormatError("subsampled chroma needs an even width" +
                      std::string(p.sampling == Sampling::Sampling420 ? " and height" : "") +
                      ", not " + std::to_string(p.width) + "x" + std::to_string(p.height));
  }
}

}  // namespace

bool LooksLikeY4m(const uint8_t* data, size_t size) {
  return size >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic - 1) == 0 &&
         (data[sizeof kMagic - 1] == ' ' || data[sizeof kMagic - 1] == '\n');
}

// Checks the header, then walks the frames and notes where the samples of each begin. Nothing is
// copied: the offsets count from `data`, so the caller needs that same buffer to reach the
// samples. One bad frame rejects the whole stream.
Y4mStream ParseY4m(const uint8_t* data, size_t size) {
  if (!LooksLikeY4m(data, size)) throw FormatError("not a YUV4MPEG2 stream (no YUV4MPEG2 header)");
  size_t at = 0;
  const std::string header = ReadLine(data, size, at, "header");
  uint32_t width = 0, height = 0;
  // These values hold when the header has no C, F or XCOLORRANGE field. W and H have no default:
  // they stay 0, which ParseSide never returns, so 0 later means missing.
  std::string colourSpace = "420jpeg";
  std::string rate = "25:1";
  bool fullRange = false;
  // Starts past the magic and its separator. For a bare "YUV4MPEG2" line the start, 10, is beyond
  // the 9 characters and the loop never runs. A repeated field overrides the earlier one.
  for (size_t begin = sizeof kMagic; begin < header.size();) {
    size_t end = header.find(' ', begin);
    if (end == std::string::npos) end = header.size();
    const std::string field = header.substr(begin, end - begin);
    begin = end + 1;
    // Two spaces in a row or one at the end give an empty field, which has no letter to switch on.
    if (field.empty()) continue;
    const std::string value = field.substr(1);
    switch (field[0]) {
      case 'W':
        width = ParseSide(value, 'W');
        break;
      case 'H':
        height = ParseSide(value, 'H');
        break;
      case 'C':
        colourSpace = value;
        break;
      case 'F':
        if (!ValidRate(value)) throw FormatError("header field F is not a rate: '" + value + "'");
        rate = value;
        break;
      case 'A':
      // Aspect and interlacing are accepted but not kept in the stream.
      case 'I':
        break;
      case 'X':
        // Other X fields are passed over, whereas an unknown letter is an error.
        if (value == "COLORRANGE=FULL") fullRange = true;
        if (value == "COLORRANGE=LIMITED") fullRange = false;
        break;
      default:
        throw FormatError("unknown header field '" + field + "'");
    }
  }
  if (width == 0 || height == 0) throw FormatError("the header lacks the W or H field");
  Y4mStream stream;
  stream.params = ParametersOf(width, height, FindColourSpace(colourSpace), fullRange);
  CheckGeometry(stream.params);
  stream.frameBytes = FrameBytes(stream.params);
  stream.rate = rate;
  while (at < size) {
    const size_t start = at;
    const std::string tag = ReadLine(data, size, at, "FRAME");
    // Parameters may follow the tag after a space and are ignored, so "FRAME Ip" passes and
    // "FRAMES" does not.
    if (tag.compare(0, 5, "FRAME") != 0 || (tag.size() > 5 && tag[5] != ' ')) {
      throw FormatError("frame " + std::to_string(stream.frameOffsets.size()) +
                        " does not start with FRAME at byte " + std::to_string(start));
    }
    // ReadLine never leaves `at` beyond `size`, so this subtraction can't wrap, while adding
    // frameBytes to `at` could.
    if (size - at < stream.frameBytes) {
      throw FormatError("frame " + std::to_string(stream.frameOffsets.size()) +
                        " is truncated: " + std::to_string(size - at) + " of " +
                        std::to_string(stream.frameBytes) + " bytes");
    }
    stream.frameOffsets.push_back(at);
    at += stream.frameBytes;
  }
  if (stream.frameOffsets.empty()) throw FormatError("the stream holds no frame");
  return stream;
}

// Tells whether Y4mHeader can describe a frame of this layout; it answers false rather than
// throwing. The sides must be even under the same conditions as in CheckGeometry.
bool Y4mCanHold(const PXKT_ImageParameters& p) {
  if (p.alignment != Alignment::LSB || p.width == 0 || p.height == 0) return false;
  const bool depth = p.bitsPerComponent == 8 || p.bitsPerComponent == 10 ||
                     p.bitsPerComponent == 12 || p.bitsPerComponent == 16;
  if (p.colorFormat == ColorFormat::YOnly) {
    return p.order == PixelOrder::YOnly && depth;
  }
  const bool even = (p.sampling == Sampling::Sampling444 || p.width % 2 == 0) &&
                    (p.sampling != Sampling::Sampling420 || p.height % 2 == 0);
  // The range test counts on the enumerators running from Sampling444 through Sampling422 to
  // Sampling420.
  return p.colorFormat == ColorFormat::YCbCr && p.packing == Packing::Planar &&
         p.order == PixelOrder::YCbCr && p.sampling >= Sampling::Sampling444 &&
         p.sampling <= Sampling::Sampling420 && depth && even;
}

std::string Y4mHeader(const PXKT_ImageParameters& p, const std::string& rate) {
  // Y-only frames are looked up as Unspecified whatever their sampling field says, as the mono
  // rows are stored that way.
  const uint32_t sampling =
      p.colorFormat == ColorFormat::YOnly ? Sampling::Unspecified : p.sampling;
  const ColourSpace* chosen = nullptr;
  for (const ColourSpace& space : kColourSpaces) {
    if (space.sampling == sampling && space.bits == p.bitsPerComponent) {
      chosen = &space;
      // Stopping at the first match makes table order decide the name: 8-bit 4:2:0 is written as
      // 420jpeg, not as one of its three other names.
      break;
    }
  }
  if (chosen == nullptr || !Y4mCanHold(p)) throw FormatError("y4m cannot hold this frame");
  std::string scss = chosen->name;
  for (char& c : scss) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string line = "YUV4MPEG2 W" + std::to_string(p.width) + " H" + std::to_string(p.height) +
                     " F" + rate + " Ip A1:1 C" + chosen->name;
  // XYSCSS repeats the colour space in capitals, such as C420p10 with XYSCSS=420P10; mono has
  // none.
  if (sampling != Sampling::Unspecified) line += " XYSCSS=" + scss;
  return line + (p.fullRange != 0 ? " XCOLORRANGE=FULL\n" : " XCOLORRANGE=LIMITED\n");
}

}  // namespace pxkt_io

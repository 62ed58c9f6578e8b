/*
 * Translates between image parameters and the underscore-separated tokens carried in file names.
 * Writing goes through BuildFileNameDescriptor, which gives an empty string when a field has no
 * name, and the body and file name functions pass that emptiness on. Reading cuts the descriptor
 * out with DescriptorText and feeds its tokens one by one to ApplyToken, which overwrites the
 * defaults. The short-name tables serve both directions, with the field value as the index.
 */
#include "files/file_name_descriptor.h"

#include <cstring>
#include <stdexcept>
#include <vector>

#include "model/image_model.h"

namespace pxkt {

namespace {

struct ColourKeyword {
  const char* name;
  uint32_t colorFormat;
  uint32_t sampling;
};

// Several spellings may map to one pair; reading accepts them all, while WrittenColourKeyword
// emits a single spelling per pair. An rgba token is therefore written back as rgb.
constexpr ColourKeyword kColourKeywords[] = {
    {"rgb", ColorFormat::RGB, Sampling::Sampling444},
    {"rgb444", ColorFormat::RGB, Sampling::Sampling444},
    {"rgba", ColorFormat::RGB, Sampling::Sampling444},
    {"rgba444", ColorFormat::RGB, Sampling::Sampling444},
    {"yuv444", ColorFormat::YCbCr, Sampling::Sampling444},
    {"yuv422", ColorFormat::YCbCr, Sampling::Sampling422},
    {"yuv420", ColorFormat::YCbCr, Sampling::Sampling420},
    {"raw", ColorFormat::Raw, Sampling::Unspecified},
    {"y-only", ColorFormat::YOnly, Sampling::Unspecified},
};

// ApplyToken needs only to know that one of these matched, not which, as they all mean the same
// packing.
constexpr const char* kPacked32And48[] = {"32-Bits Per Pixel", "48-Bits Per Pixel", "32BPP",
                                          "48BPP"};

const char* WrittenColourKeyword(const PXKT_ImageParameters& p) {
  switch (p.colorFormat) {
    case ColorFormat::RGB:
      return "rgb";
    case ColorFormat::Raw:
      return "raw";
    case ColorFormat::YOnly:
      return "y-only";
    case ColorFormat::YCbCr:
      switch (p.sampling) {
        case Sampling::Sampling444:
          return "yuv444";
        case Sampling::Sampling422:
          return "yuv422";
        case Sampling::Sampling420:
          return "yuv420";
        default:
          return nullptr;
      }
    default:
      return nullptr;
  }
}

// Matches whole, case-sensitive names and returns the position, or -1. ApplyToken stores positions
// from the model's tables as field values, so those tables must stay in the order of their
// constants.
template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& text) {
  for (size_t i = 0; i < N; ++i) {
    if (text == names[i]) return static_cast<int>(i);
  }
  return -1;
}

std::string RemoveAll(std::string text, const char* part) {
  const size_t length = std::strlen(part);
  // The search resumes at the cut, so text joined across it is not matched again: removing bpc
  // from bpbpcc leaves bpc. The part must not be empty, or the loop would never end.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, length);
  }
  return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Each digit run stands as one digit, so the shapes below compare a fixed number of characters
// whatever the length of the numbers in a token.
std::string CollapseDigitRuns(const std::string& token) {
  std::string shape;
  for (size_t i = 0; i < token.size(); ++i) {
    // Only the first digit of a run is kept: 1920x1080 becomes 1x1 and 10bpc becomes 1bpc.
    if (IsDigit(token[i]) && i > 0 && IsDigit(token[i - 1])) continue;
    shape.push_back(token[i]);
  }
  return shape;
}

// "<digits><suffix>", e.g. "10bpc".
bool IsNumberThen(const std::string& shape, const char* suffix) {
  return shape.size() > 1 && IsDigit(shape[0]) && shape.compare(1, std::string::npos, suffix) == 0;
}

// "<digits>x<digits>", e.g. "1920x1080".
bool IsGeometry(const std::string& shape) {
  return shape.size() == 3 && IsDigit(shape[0]) && shape[1] == 'x' && IsDigit(shape[2]);
}

// The first rule that recognises the token sets its fields; a later token overwrites them.
void ApplyToken(const std::string& token, PXKT_ImageParameters& p) {
  const std::string shape = CollapseDigitRuns(token);
  // The shape guarantees a leading digit, so ParseLeadingInt can fail here only with
  // std::out_of_range, which passes through to the caller. The cast keeps the low eight bits.
  if (IsNumberThen(shape, "bpc")) {
    p.bitsPerComponent = static_cast<uint8_t>(ParseLeadingInt(RemoveAll(token, "bpc")));
    return;
  }
  if (IsNumberThen(shape, "bits")) {
    p.bitsPerComponent = static_cast<uint8_t>(ParseLeadingInt(RemoveAll(token, "bits")));
    return;
  }
  if (IsGeometry(shape)) {
    const size_t x = token.find('x');
    p.width = static_cast<uint32_t>(ParseLeadingInt(token.substr(0, x)));
    p.height = static_cast<uint32_t>(ParseLeadingInt(token.substr(x + 1)));
    return;
  }
  for (const ColourKeyword& keyword : kColourKeywords) {
    if (token == keyword.name) {
      p.colorFormat = keyword.colorFormat;
      p.sampling = keyword.sampling;
      return;
    }
  }
  const std::string colorimetry = RemoveAll(token, "colometry-");
  int index = IndexOf(kColorimetryLongNames, colorimetry);
  if (index < 0) index = IndexOf(kColorimetryShortNames, colorimetry);
  if (index >= 0) {
    p.colorimetry = static_cast<uint32_t>(index);
    return;
  }
  const std::string packing = RemoveAll(token, "packing-");
  index = IndexOf(kPackingLongNames, packing);
  if (index < 0) index = IndexOf(kPackingShortNames, packing);
  if (index >= 0) {
    p.packing = static_cast<uint32_t>(index);
    return;
  }
  if (IndexOf(kPacked32And48, packing) >= 0) {
    p.packing = Packing::Packed;
    return;
  }
  index = IndexOf(kPixelOrderNames, RemoveAll(token, "order-"));
  if (index >= 0) {
    p.order = static_cast<uint32_t>(index);
    return;
  }
  index = IndexOf(kAlignmentNames, RemoveAll(token, "align-"));
  if (index >= 0) {
    p.alignment = static_cast<uint32_t>(index);
    return;
  }
  // Lower-case forms, reached when no table matched. A token that nothing recognises leaves the
  // parameters as they were.
  if (token == "lsb") p.alignment = Alignment::LSB;
  if (token == "msb") p.alignment = Alignment::MSB;
}

// The descriptor's tokens: the bracketed group after the last "[", else the file stem without
// its leading base name.
std::string DescriptorText(const std::string& name) {
  const size_t open = name.rfind('[');
  if (open != std::string::npos) {
    const size_t close = name.find(']', open + 1);
    if (close != std::string::npos) return name.substr(open + 1, close - open - 1);
  }
  // Also taken when the last "[" has no "]" after it. For a/capture_64x32_rgb.bin the stem is
  // capture_64x32_rgb and the result 64x32_rgb; a stem without an underscore gives no tokens.
  const size_t slash = name.rfind('/');
  std::string stem = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.erase(dot);
  const size_t underscore = stem.find('_');
  return underscore == std::string::npos ? std::string() : stem.substr(underscore + 1);
}

}  // namespace

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t length = std::strlen(suffix);
  if (text.size() < length) return false;
  for (size_t i = 0; i < length; ++i) {
    char c = text[text.size() - length + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    char s = suffix[i];
    if (s >= 'A' && s <= 'Z') s = static_cast<char>(s - 'A' + 'a');
    if (c != s) return false;
  }
  return true;
}

int ParseLeadingInt(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (const std::out_of_range&) {
    // Rethrown with fixed text, because the message std::stoi gives differs between standard
    // libraries.
    throw std::out_of_range("stoi argument out of range");
  } catch (const std::invalid_argument&) {
    throw std::invalid_argument("invalid stoi argument");
  }
}

std::string BuildFileNameDescriptor(const PXKT_ImageParameters& p) {
  const char* keyword = WrittenColourKeyword(p);
  if (keyword == nullptr) return std::string();
  // These fields index the name tables below, so a value above its limit must end in an empty
  // descriptor before any lookup.
  if (p.colorimetry > Colorimetry::BT2020 || p.packing > Packing::DP4Lane ||
      p.order > PixelOrder::TalvikRaw || p.alignment > Alignment::LSB) {
    return std::string();
  }
  std::string d = "[" + std::to_string(p.width) + "x" + std::to_string(p.height) + "_" + keyword +
                  "_" + std::to_string(p.bitsPerComponent) + "bpc";
  // Colorimetry is written for YCbCr alone, so reading back the name of an RGB frame yields the
  // default.
  if (p.colorFormat == ColorFormat::YCbCr && p.colorimetry != Colorimetry::Unknown) {
    d += std::string("_") + kColorimetryShortNames[p.colorimetry];
  }
  d += std::string("_") + kPackingShortNames[p.packing] + "_" + kPixelOrderNames[p.order] + "_" +
       kAlignmentNames[p.alignment] + "]";
  return d;
}

std::string DescriptorBody(const PXKT_ImageParameters& params) {
  const std::string bracketed = BuildFileNameDescriptor(params);
  // An empty descriptor has no brackets to strip, and size() - 2 would wrap.
  if (bracketed.size() < 2) return std::string();
  return bracketed.substr(1, bracketed.size() - 2);
}

std::string FormatDescriptorBody(const PXKT_ImageParameters& params) {
  PXKT_ImageParameters format = params;
  // Zero geometry gives a non-empty body the known prefix 0x0_, which is then cut off:
  // 0x0_rgb_8bpc_... becomes rgb_8bpc_...
  format.width = 0;
  format.height = 0;
  const std::string descriptor = DescriptorBody(format);
  const std::string geometry = "0x0_";
  if (descriptor.compare(0, geometry.size(), geometry) == 0)
    return descriptor.substr(geometry.size());
  return descriptor;
}

PXKT_ImageParameters ParseFileNameDescriptor(const std::string& name) {
  PXKT_ImageParameters params = DefaultImageParameters();
  const std::string text = DescriptorText(name);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('_', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) ApplyToken(text.substr(start, end - start), params);
    // At the last token end equals the text size, so start moves past it and the loop stops.
    // Doubled underscores give empty tokens, which are skipped.
    start = end + 1;
  }
  return params;
}

std::string GenerateFileName(const std::string& baseName, const PXKT_ImageParameters& params) {
  const bool bracketed =
      baseName.find('[') != std::string::npos && baseName.find(']') != std::string::npos;
  // Returned as it stands, without comparing its descriptor with params. An unbracketed frame.bin
  // instead gets the descriptor and a second .bin appended.
  if (bracketed && (EndsWithNoCase(baseName, ".bin") || EndsWithNoCase(baseName, ".yuv"))) {
    return baseName;
  }
  const std::string descriptor = BuildFileNameDescriptor(params);
  if (descriptor.empty()) return std::string();
  return baseName + descriptor + ".bin";
}

}  // namespace pxkt

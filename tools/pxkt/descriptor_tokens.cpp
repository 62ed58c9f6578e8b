/*
 * Rewrites a typed descriptor into the library's exact spelling, and finds the ffmpeg name of a
 * given layout. CanonicalDescriptor splits the body at underscores and sends each token either to
 * the pixel-format table, which replaces it with a whole layout, or to CanonicalToken, which
 * corrects the one word. A flag saying whether the colour has been read travels from left to
 * right, because the same word can be a colour first and a component order later. Unrecognised
 * tokens pass through unchanged, so nothing here reports a bad descriptor. The tables are constant
 * once built, which lets callers keep pointers into them.
 */
#include "descriptor_tokens.h"

#include <cctype>

#include "cli.h"

namespace pxkt_cli {

namespace {

// Empty text counts as not a number, which is what rejects "bpc" without a depth and "1920x"
// without a height. The cast matters because isdigit is undefined for negative char values.
bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// "rgba" is also a pixel-format name in PixFmts; CanonicalDescriptor decides between the two
// readings before a token gets as far as CanonicalToken.
const char* const kColourKeywords[] = {"rgb",    "rgb444", "rgba", "rgba444", "yuv444",
                                       "yuv422", "yuv420", "raw",  "y-only"};
const char* const kOtherTokens[] = {
    "BT601",    "BT709",    "BT2020",   "Planar", "Packed",    "DP1Lane", "DP2Lane", "DP4Lane",
    "QVATX Hi", "QVATX Lo", "QVARX",    "RGB",    "RGBA",      "BGR",     "BGRA",    "YCbCr",
    "CbYCr",    "CbY0CrY1", "PlainRaw", "Y-Only", "TalvikRaw", "MSB",     "LSB",     "Unknown"};

// A spelling that differs from the library's by more than letter case, which EqualNoCase alone
// cannot match.
struct Alias {
  const char* typed;
  const char* token;
};
const Alias kAliases[] = {{"QVATXHi", "QVATX Hi"}, {"QVATXLo", "QVATX Lo"}, {"YOnly", "Y-Only"}};

// The library's spelling of one token, or the token itself when it is none of them.
std::string CanonicalToken(const std::string& token, bool& colourSeen) {
  // "rgb", "rgba" and "y-only" are colour keywords and orders alike. Spelt as the library
  // spells them they keep its meaning ("rgb" the colour, "RGB" the order); in another case
  // the first one typed is the colour and a second the order (rgb_8bpc_packed_rgb_lsb).
  if (!colourSeen) {
    for (const char* keyword : kColourKeywords) {
      if (token == keyword) {
        colourSeen = true;
        return token;
      }
    }
  }
  // Exact spellings are tried before case is ignored, so a leading "RGB" stays the order and does
  // not set colourSeen. Were the lower-case comparison first, it would turn into the colour "rgb".
  for (const char* other : kOtherTokens) {
    if (token == other) return token;
  }
  const std::string lower = Lower(token);
  if (!colourSeen) {
    for (const char* keyword : kColourKeywords) {
      if (lower == keyword) {
        colourSeen = true;
        return keyword;
      }
    }
  }
  // Reached by a second "rgb" too: colourSeen is set by then, so the keyword loops are skipped and
  // the word becomes the order "RGB".
  for (const char* other : kOtherTokens) {
    if (EqualNoCase(token, other)) return other;
  }
  for (const Alias& alias : kAliases) {
    if (EqualNoCase(token, alias.typed)) return alias.token;
  }
  // "10BPC" becomes "10bpc", while "10bits" keeps its own suffix. The size test comes first so
  // that the subtraction cannot wrap on tokens shorter than the suffix.
  for (const char* suffix : {"bpc", "bits"}) {
    const std::string s = suffix;
    if (lower.size() > s.size() && lower.compare(lower.size() - s.size(), s.size(), s) == 0 &&
        AllDigits(lower.substr(0, lower.size() - s.size()))) {
      return lower;
    }
  }
  // A geometry needs digits on both sides of the first x: "1920X1080" becomes "1920x1080", but
  // "1x2x3" fails because "2x3" is not all digits.
  const size_t x = lower.find('x');
  if (x != std::string::npos && AllDigits(lower.substr(0, x)) && AllDigits(lower.substr(x + 1))) {
    return lower;
  }
  // An unknown word keeps the letter case it was typed in.
  return token;
}

// Lets CanonicalDescriptor notice a word that the library reads itself, so that it does not become
// a pixel format in the middle of a full layout.
bool IsLibraryToken(const std::string& token) {
  for (const char* keyword : kColourKeywords) {
    if (token == keyword) return true;
  }
  for (const char* other : kOtherTokens) {
    if (token == other) return true;
  }
  return false;
}

// Geometry and colorimetry go with any layout; the other tokens name the layout itself.
bool NamesLayout(const std::string& token) {
  const std::string lower = Lower(token);
  const size_t x = lower.find('x');
  if (x != std::string::npos && AllDigits(lower.substr(0, x)) && AllDigits(lower.substr(x + 1))) {
    return false;
  }
  return !token.empty() && lower != "bt601" && lower != "bt709" && lower != "bt2020";
}

// The pointer refers to an element of the static table in PixFmts, which is never modified, so it
// stays valid. Null means the token is not a pixel-format name.
const PixFmt* FindPixFmt(const std::string& token) {
  for (const PixFmt& f : PixFmts()) {
    if (EqualNoCase(token, f.name)) return &f;
  }
  return nullptr;
}

}  // namespace

// The descriptors leave out geometry and colorimetry, since the user may type those beside the
// name. A y-only row must contain the word "Packed", because CanonicalDescriptor searches for it
// and replaces it.
const std::vector<PixFmt>& PixFmts() {
  static const std::vector<PixFmt> formats = {
      {"yuv420p", "yuv420_8bpc_Planar_YCbCr_LSB"},
      {"yuv422p", "yuv422_8bpc_Planar_YCbCr_LSB"},
      {"yuv444p", "yuv444_8bpc_Planar_YCbCr_LSB"},
      {"yuv420p10le", "yuv420_10bpc_Planar_YCbCr_LSB"},
      {"yuv422p10le", "yuv422_10bpc_Planar_YCbCr_LSB"},
      {"yuv444p10le", "yuv444_10bpc_Planar_YCbCr_LSB"},
      {"yuv420p12le", "yuv420_12bpc_Planar_YCbCr_LSB"},
      {"yuv422p12le", "yuv422_12bpc_Planar_YCbCr_LSB"},
      {"yuv444p12le", "yuv444_12bpc_Planar_YCbCr_LSB"},
      {"yuv420p16le", "yuv420_16bpc_Planar_YCbCr_LSB"},
      {"yuv422p16le", "yuv422_16bpc_Planar_YCbCr_LSB"},
      {"yuv444p16le", "yuv444_16bpc_Planar_YCbCr_LSB"},
      {"uyvy422", "yuv422_8bpc_Packed_CbY0CrY1_LSB"},
      {"rgb24", "rgb_8bpc_Packed_RGB_LSB"},
      {"bgr24", "rgb_8bpc_Packed_BGR_LSB"},
      {"rgba", "rgb_8bpc_Packed_RGBA_LSB"},
      {"bgra", "rgb_8bpc_Packed_BGRA_LSB"},
      {"rgb48le", "rgb_16bpc_Packed_RGB_LSB"},
      {"bgr48le", "rgb_16bpc_Packed_BGR_LSB"},
      {"rgba64le", "rgb_16bpc_Packed_RGBA_LSB"},
      {"bgra64le", "rgb_16bpc_Packed_BGRA_LSB"},
      {"gray", "y-only_8bpc_Packed_Y-Only_LSB"},
      {"gray10le", "y-only_10bpc_Packed_Y-Only_LSB"},
      {"gray12le", "y-only_12bpc_Packed_Y-Only_LSB"},
      {"gray16le", "y-only_16bpc_Packed_Y-Only_LSB"},
  };
  return formats;
}

// Compares parsed parameters rather than text. Geometry, colorimetry and range play no part, so
// frames differing only in those get the same name.
std::string PixFmtOf(const PXKT_ImageParameters& params) {
  for (const PixFmt& f : PixFmts()) {
    // The library's parser takes a descriptor inside square brackets in a file name, hence the
    // made-up name around each one. The joined string is a temporary that lives until the call
    // returns.
    const PXKT_ImageParameters p =
        PXKT_ExtractImageParams((std::string("x[") + f.descriptor + "].bin").c_str());
    // Sampling is compared only for formats that carry chroma, and packing is ignored for luma
    // alone, so a planar y-only frame still matches its "Packed" row.
    const bool yOnly = p.colorFormat == ColorFormat::YOnly;
    if (p.bitsPerComponent == params.bitsPerComponent && p.colorFormat == params.colorFormat &&
        (yOnly || p.colorFormat == ColorFormat::RGB || p.sampling == params.sampling) &&
        (yOnly || p.packing == params.packing) && p.order == params.order &&
        p.alignment == params.alignment) {
      return f.name;
    }
  }
  return "";
}

// Explanatory text only; the rewriting does not read it. A new token has to go into kOtherTokens
// or kColourKeywords as well before its letter case is corrected. "WxH", "Nbpc" and "PIXFMT" stand
// for a kind of token and are not typed literally.
const std::vector<TokenInfo>& DescriptorTokens() {
  static const std::vector<TokenInfo> tokens = {
      {"WxH", "the geometry in pixels", "1920x1080_rgb_8bpc_Packed_RGB_LSB"},
      {"rgb", "RGB (4:4:4); also rgb444, rgba, rgba444", "rgb_8bpc_Packed_RGB_LSB"},
      {"yuv444", "YCbCr 4:4:4", "yuv444_10bpc_BT709_Planar_YCbCr_LSB"},
      {"yuv422", "YCbCr 4:2:2", "yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB"},
      {"yuv420", "YCbCr 4:2:0", "yuv420_8bpc_BT601_Planar_YCbCr_LSB"},
      {"raw", "raw sensor samples", "raw_12bpc_Packed_PlainRaw_LSB"},
      {"y-only", "luma alone", "y-only_8bpc_Packed_Y-Only_LSB"},
      {"Nbpc", "bits per component, 6 to 16; also Nbits", "rgb_10bpc_Packed_RGB_LSB"},
      {"BT601", "colorimetry ITU-R BT.601 (YCbCr)", "yuv422_8bpc_BT601_Planar_YCbCr_LSB"},
      {"BT709", "colorimetry ITU-R BT.709 (YCbCr)", "yuv422_8bpc_BT709_Planar_YCbCr_LSB"},
      {"BT2020", "colorimetry ITU-R BT.2020 (YCbCr)", "yuv444_10bpc_BT2020_Planar_YCbCr_LSB"},
      {"Planar", "one plane per component", "yuv420_8bpc_BT709_Planar_YCbCr_LSB"},
      {"Packed", "components interleaved per pixel", "rgb_8bpc_Packed_RGB_LSB"},
      {"DP1Lane", "one-lane link packing", "rgb_8bpc_DP1Lane_RGB_LSB"},
      {"DP2Lane", "two-lane link packing", "rgb_8bpc_DP2Lane_RGB_LSB"},
      {"DP4Lane", "four-lane link packing", "rgb_8bpc_DP4Lane_RGB_LSB"},
      {"QVATXHi", "device order \"QVATX Hi\"; also QVATX_Hi", "yuv420_8bpc_Packed_QVATXHi_MSB"},
      {"QVATXLo", "device order \"QVATX Lo\"; also QVATX_Lo", "yuv420_8bpc_Packed_QVATXLo_MSB"},
      {"QVARX", "device capture order", "yuv422_10bpc_BT709_Packed_QVARX_MSB"},
      {"RGB", "order R, G, B", "rgb_8bpc_Packed_RGB_LSB"},
      {"RGBA", "order R, G, B, A", "rgb_8bpc_Packed_RGBA_LSB"},
      {"BGR", "order B, G, R", "rgb_8bpc_Packed_BGR_LSB"},
      {"BGRA", "order B, G, R, A", "rgb_8bpc_Packed_BGRA_LSB"},
      {"YCbCr", "order Y, Cb, Cr (plane order when Planar)", "yuv444_8bpc_BT709_Packed_YCbCr_LSB"},
      {"CbYCr", "order Cb, Y, Cr", "yuv444_8bpc_BT709_Packed_CbYCr_MSB"},
      {"CbY0CrY1", "4:2:2 pairs Cb, Y0, Cr, Y1", "yuv422_8bpc_BT709_Packed_CbY0CrY1_LSB"},
      {"PlainRaw", "raw samples one per unit", "raw_10bpc_Packed_PlainRaw_LSB"},
      {"Y-Only", "luma samples one per unit", "y-only_16bpc_Packed_Y-Only_LSB"},
      {"TalvikRaw", "raw samples in the Talvik packing", "raw_10bpc_Packed_TalvikRaw_Unknown"},
      {"LSB", "samples in the low bits of their unit", "rgb_10bpc_Packed_RGB_LSB"},
      {"MSB", "samples in the high bits of their unit", "rgb_10bpc_Packed_RGB_MSB"},
      {"Unknown", "no colorimetry or alignment", "raw_8bpc_Packed_TalvikRaw_Unknown"},
      {"PIXFMT", "an ffmpeg pixel format for the layout (`pxkt formats --pix-fmts`)",
       "1920x1080_yuv422p10le_BT709"},
  };
  return tokens;
}

std::string CanonicalDescriptor(const std::string& body, bool destination) {
  std::vector<std::string> tokens;
  // The bound includes body.size() so that a trailing underscore yields a final empty token. Empty
  // tokens are kept, and "a__b" comes out as it went in.
  for (size_t begin = 0; begin <= body.size();) {
    size_t end = body.find('_', begin);
    if (end == std::string::npos) end = body.size();
    tokens.push_back(body.substr(begin, end - begin));
    begin = end + 1;
  }
  // Counted over the whole body before any rewriting, since the reading of "rgba" depends on
  // tokens after it as well. "1920x1080_rgba" has one layout token and expands to
  // "1920x1080_rgb_8bpc_Packed_RGBA_LSB"; "rgba_8bpc_Packed_RGBA_LSB" has five and keeps its
  // keyword.
  size_t layoutTokens = 0;
  for (const std::string& token : tokens) layoutTokens += NamesLayout(token) ? 1 : 0;
  std::string result;
  bool colourSeen = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string token = tokens[i];
    // "QVATX_Hi": the order name split at its blank, as a shell user types it.
    if (EqualNoCase(token, "QVATX") && i + 1 < tokens.size() &&
        (EqualNoCase(tokens[i + 1], "Hi") || EqualNoCase(tokens[i + 1], "Lo"))) {
      // The increment consumes the second half, so the loop does not visit it again. The joined
      // word then becomes the spaced name through kAliases.
      token = "QVATX" + tokens[++i];
    }
    // "rgba" alone is ffmpeg's name; beside other layout tokens it is the colour keyword.
    const PixFmt* f = IsLibraryToken(token) && layoutTokens > 1 ? nullptr : FindPixFmt(token);
    if (f != nullptr) {
      token = f->descriptor;
      // Turns "gray" into "y-only_8bpc_Planar_Y-Only_LSB" for a destination. Only expanded names
      // are changed; a y-only layout typed out in full keeps the packing it names.
      if (destination && token.rfind("y-only", 0) == 0) {
        token.replace(token.find("Packed"), 6, "Planar");
      }
      // The expansion already begins with a colour keyword, so a later "rgb" must be read as an
      // order.
      colourSeen = true;
    } else {
      token = CanonicalToken(token, colourSeen);
    }
    if (i != 0) result += '_';
    result += token;
  }
  return result;
}

std::string Typable(const std::string& descriptor) {
  std::string text = descriptor;
  // Each pass removes one blank, so the search ends once no order name is followed by one.
  // CanonicalDescriptor restores the blank through kAliases.
  for (size_t at; (at = text.find("QVATX ")) != std::string::npos;) text.erase(at + 5, 1);
  return text;
}

}  // namespace pxkt_cli

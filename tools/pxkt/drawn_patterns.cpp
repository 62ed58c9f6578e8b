/*
 * Computes test patterns pixel by pixel and writes them into frames of a simple 4:4:4 layout. A
 * pattern pairs a paint function, which maps a position to three component codes, with the list of
 * flat colours it is meant to contain. DrawPatternFrame picks the drawing layout with
 * DrawingParameters, allocates the frame, calls the painter for each pixel and stores the codes as
 * bytes. Most painters name a colour as levels from 0 to 1 and leave depth, range and colour model
 * to Quantise. The painters and the colour lists use the same constants and Bar, so a change to a
 * pattern's colours has to reach both.
 */
#include "drawn_patterns.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pxkt_cli {

namespace {

// kr and kb of BT.601, BT.709 and BT.2020, by the colorimetry's value.
const double kLumaWeights[][2] = {{0, 0}, {0.299, 0.114}, {0.2126, 0.0722}, {0.2627, 0.0593}};

// Levels are fractions of the span from black to peak, independent of depth and range. They may
// lie outside 0 to 1.
const NominalColour kBlack = {"black", 0, 0, 0};
const NominalColour kWhite = {"100% white", 1, 1, 1};
const NominalColour kWhite75 = {"75% white", 0.75, 0.75, 0.75};
const NominalColour kGrey40 = {"40% grey", 0.4, 0.4, 0.4};
const NominalColour kGrey15 = {"15% grey", 0.15, 0.15, 0.15};
const NominalColour kCyan = {"100% cyan", 0, 1, 1};
const NominalColour kBlue = {"100% blue", 0, 0, 1};
const NominalColour kYellow = {"100% yellow", 1, 1, 0};
const NominalColour kRed = {"100% red", 1, 0, 0};
// In limited range at 8 bits this is 16 - 4.38, code 12, just below black. In full range Clamp
// brings it to 0, where it equals black.
const NominalColour kMinus2 = {"-2% black", -0.02, -0.02, -0.02};
const NominalColour kPlus2 = {"+2% black", 0.02, 0.02, 0.02};
const NominalColour kPlus4 = {"+4% black", 0.04, 0.04, 0.04};

// White, yellow, cyan, green, magenta, red, blue at one amplitude.
NominalColour Bar(int index, double level) {
  static const char* const kNames75[] = {"75% white",   "75% yellow", "75% cyan", "75% green",
                                         "75% magenta", "75% red",    "75% blue"};
  static const char* const kNames100[] = {"100% white",   "100% yellow", "100% cyan", "100% green",
                                          "100% magenta", "100% red",    "100% blue"};
  static const int kRgb[7][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                 {1, 0, 1}, {1, 0, 0}, {0, 0, 1}};
  return {level == 1 ? kNames100[index] : kNames75[index], kRgb[index][0] * level,
          kRgb[index][1] * level, kRgb[index][2] * level};
}

// 255 at 8 bits and 1023 at 10.
uint32_t MaxCode(const PXKT_ImageParameters& p) { return (1u << p.bitsPerComponent) - 1; }

// Rounds halves upwards. The bounds are tested while the value is still a double, because
// converting a negative or too large double to uint32_t is undefined.
uint32_t Clamp(double value, uint32_t maximum) {
  const double rounded = std::floor(value + 0.5);
  if (rounded <= 0) return 0;
  return rounded >= maximum ? maximum : static_cast<uint32_t>(rounded);
}

// Limited range puts black at 16 and peak at 235 (chroma 16..240) in 8-bit steps.
uint32_t QuantiseLuma(double level, const PXKT_ImageParameters& p) {
  // At 10 bits, level 0.75 gives 767 in full range and (16 + 164.25) * 4 = 721 in limited range.
  if (p.fullRange != 0) return Clamp(level * MaxCode(p), MaxCode(p));
  return Clamp(std::ldexp(16 + 219 * level, p.bitsPerComponent - 8), MaxCode(p));
}

// The level runs from -0.5 to 0.5 around neutral. In full range at 8 bits, 0.5 gives 255.5, which
// rounds to 256 and is clamped to 255, while -0.5 gives 1.
uint32_t QuantiseChroma(double level, const PXKT_ImageParameters& p) {
  const double half = std::ldexp(1.0, p.bitsPerComponent - 1);
  if (p.fullRange != 0) return Clamp(level * MaxCode(p) + half, MaxCode(p));
  return Clamp(std::ldexp(128 + 224 * level, p.bitsPerComponent - 8), MaxCode(p));
}

// Takes a finished code, not a level, so the caller must already have quantised it for the colour
// model.
Codes Neutral(const PXKT_ImageParameters& p, uint32_t y) {
  const uint32_t half = 1u << (p.bitsPerComponent - 1);
  if (p.colorFormat == ColorFormat::RGB) return {{y, y, y}};
  return {{y, half, half}};
}

// RP 219 splits the width into two side bars of 1/8 and seven bars between them.
double BarUnits(uint32_t x, uint32_t width, bool& side, bool& right) {
  const double side_width = width / 8.0;
  side = x < side_width || x >= width - side_width;
  right = x >= width - side_width;
  return (x - side_width) * 7.0 / (width - 2 * side_width);
}

Codes Smpte(uint32_t x, uint32_t y, const PXKT_ImageParameters& p, double level) {
  bool side = false, right = false;
  const double unit = BarUnits(x, p.width, side, right);
  const double row = y * 12.0 / p.height;
  if (row < 7) {
    if (side) return Quantise(kGrey40, p);
    // The side bars have returned by now, so unit is not negative. The minimum keeps the index
    // inside Bar's table should rounding bring unit up to 7.
    return Quantise(Bar(std::min(6, static_cast<int>(unit)), level), p);
  }
  if (row < 8) {
    if (side) return Quantise(right ? kBlue : kCyan, p);
    return Quantise(level == 1 ? kWhite : kWhite75, p);
  }
  if (row < 9) {
    if (side) return Quantise(right ? kRed : kYellow, p);
    const double ramp = std::min(1.0, std::max(0.0, unit / 7.0));
    return Neutral(
        p, p.colorFormat == ColorFormat::RGB ? QuantiseRgb(ramp, p) : QuantiseLuma(ramp, p));
  }
  if (side) return Quantise(kGrey15, p);
  // Black, white, black, then the PLUGE steps -2 %, 0, +2 %, 0, +4 %, then black.
  static const double kStops[] = {1.5,           3.5,           3.5 + 5.0 / 6, 4.5,
                                  5.0 - 1.0 / 6, 5.0 + 1.0 / 6, 5.5,           6.0};
  // Paired by index with kStops, whose entries are the exclusive right edges in bar widths. Unit
  // 4.4 passes 1.5, 3.5 and 4.33 and stops at 4.5, which selects -2 %. Both arrays and the loop
  // bound must change together.
  static const NominalColour* const kFill[] = {&kBlack, &kWhite, &kBlack, &kMinus2,
                                               &kBlack, &kPlus2, &kBlack, &kPlus4};
  for (size_t i = 0; i < 8; ++i) {
    if (unit < kStops[i]) return Quantise(*kFill[i], p);
  }
  return Quantise(kBlack, p);
}

// A pattern's paint function has no amplitude argument, so this and Smpte100 fix it.
Codes Smpte75(uint32_t x, uint32_t y, const PXKT_ImageParameters& p) {
  return Smpte(x, y, p, 0.75);
}

Codes Smpte100(uint32_t x, uint32_t y, const PXKT_ImageParameters& p) {
  return Smpte(x, y, p, 1.0);
}

// EBU 100/0/75/0: white at 100 %, the colours at 75 %, no colour below 0.
Codes Ebu(uint32_t x, uint32_t, const PXKT_ImageParameters& p) {
  // Eight equal columns, 240 pixels each at width 1920. The product is widened to 64 bits before
  // multiplying so that it cannot overflow.
  const uint32_t index = static_cast<uint32_t>(uint64_t{x} * 8 / p.width);
  if (index == 0) return Quantise(kWhite, p);
  if (index == 7) return Quantise(kBlack, p);
  return Quantise(Bar(static_cast<int>(index), 0.75), p);
}

// Ten steps from black to peak white, left to right.
Codes GreySteps(uint32_t x, uint32_t, const PXKT_ImageParameters& p) {
  const uint32_t step = static_cast<uint32_t>(uint64_t{x} * 10 / p.width);
  // Dividing by 9 rather than 10 puts the last step at exactly 1. Step 4 is 0.444, code 113 in
  // limited range at 8 bits.
  const double level = step / 9.0;
  return Neutral(
      p, p.colorFormat == ColorFormat::RGB ? QuantiseRgb(level, p) : QuantiseLuma(level, p));
}

// One band per component, each running over every code from 0 to the maximum; the other
// components stay at black (RGB) or at Y mid-grey and neutral chroma (YCbCr).
Codes Ramp(uint32_t x, uint32_t y, const PXKT_ImageParameters& p) {
  const uint32_t band = std::min<uint32_t>(2, static_cast<uint32_t>(uint64_t{y} * 3 / p.height));
  const uint32_t maximum = MaxCode(p);
  // Integer division rounded to nearest: at 8 bits and width 1920, x = 960 gives 491519 / 3838 =
  // 128, and the last column gives exactly 255. A one-pixel width would divide by zero, hence the
  // test. Every code appears only if there are at least as many columns as codes, 1024 at 10 bits.
  const uint32_t value = p.width < 2
                             ? 0
                             : static_cast<uint32_t>((uint64_t{x} * maximum * 2 + (p.width - 1)) /
                                                     (2 * uint64_t{p.width - 1}));
  // These are raw codes, not levels, so fullRange has no effect on this pattern.
  Codes codes = p.colorFormat == ColorFormat::RGB ? Codes{{0, 0, 0}}
                                                  : Neutral(p, 1u << (p.bitsPerComponent - 1));
  codes.c[band] = value;
  return codes;
}

// The top half black with a white pulse in the middle eighth, the bottom half white with a
// black one: both ends of the range and a step each way.
Codes Levels(uint32_t x, uint32_t y, const PXKT_ImageParameters& p) {
  // The pulse covers 7/16 up to but not including 9/16 of the width, columns 840 to 1079 at width
  // 1920.
  const bool pulse =
      uint64_t{x} * 16 >= uint64_t{p.width} * 7 && uint64_t{x} * 16 < uint64_t{p.width} * 9;
  const bool top = uint64_t{y} * 2 < p.height;
  // The comparison acts as an exclusive or: the pulse swaps the colour of whichever half it is in.
  return Quantise(top != pulse ? kBlack : kWhite, p);
}

std::vector<NominalColour> BarColours(double level) {
  std::vector<NominalColour> colours;
  for (int i = 0; i < 7; ++i) colours.push_back(Bar(i, level));
  return colours;
}

// The shades of the luma ramp are not listed. At 100 % the bars repeat white, yellow, cyan, blue
// and red from the fixed part, so entries are not unique.
std::vector<NominalColour> SmpteColours(double level) {
  std::vector<NominalColour> colours = BarColours(level);
  colours.insert(colours.end(), {kGrey40, kCyan, kBlue, kYellow, kRed, kGrey15, kBlack, kWhite,
                                 kMinus2, kPlus2, kPlus4});
  return colours;
}

// In the same order as the columns Ebu paints, from index 0 to 7.
std::vector<NominalColour> EbuColours() {
  std::vector<NominalColour> colours = {kWhite};
  for (int i = 1; i < 7; ++i) colours.push_back(Bar(i, 0.75));
  colours.push_back(kBlack);
  return colours;
}

std::vector<NominalColour> GreyColours() {
  static const char* const kNames[] = {"step 0 (black)", "step 1",        "step 2", "step 3",
                                       "step 4",         "step 5",        "step 6", "step 7",
                                       "step 8",         "step 9 (white)"};
  std::vector<NominalColour> colours;
  // Must use the same i / 9.0 as GreySteps, or the listed levels no longer match the painted ones.
  for (int i = 0; i < 10; ++i) colours.push_back({kNames[i], i / 9.0, i / 9.0, i / 9.0});
  return colours;
}

}  // namespace

// The same scaling as QuantiseLuma; keep the two alike so that a grey gets the same code in RGB as
// in Y.
uint32_t QuantiseRgb(double level, const PXKT_ImageParameters& p) {
  if (p.fullRange != 0) return Clamp(level * MaxCode(p), MaxCode(p));
  return Clamp(std::ldexp(16 + 219 * level, p.bitsPerComponent - 8), MaxCode(p));
}

Codes Quantise(const NominalColour& colour, const PXKT_ImageParameters& p) {
  if (p.colorFormat == ColorFormat::RGB) {
    return {{QuantiseRgb(colour.r, p), QuantiseRgb(colour.g, p), QuantiseRgb(colour.b, p)}};
  }
  // The colorimetry is used as an index without a check, so it must be 0 to 3.
  const double kr = kLumaWeights[p.colorimetry][0];
  const double kb = kLumaWeights[p.colorimetry][1];
  const double luma = kr * colour.r + (1 - kr - kb) * colour.g + kb * colour.b;
  // The divisors scale the differences to -0.5 to 0.5: pure blue gives exactly 0.5 for Cb. With
  // the 0.2126 and 0.0722 weights, 75 % yellow has luma 0.696, Cb -0.375 and Cr 0.034, which is
  // 168, 44, 136 in limited range at 8 bits.
  const double cb = (colour.b - luma) / (2 * (1 - kb));
  const double cr = (colour.r - luma) / (2 * (1 - kr));
  return {{QuantiseLuma(luma, p), QuantiseChroma(cb, p), QuantiseChroma(cr, p)}};
}

// Built on first use and then constant, so the pointers from FindDrawnPattern stay valid. "ramp"
// has an empty colour list because it has no flat areas to name.
const std::vector<DrawnPattern>& DrawnPatterns() {
  static const std::vector<DrawnPattern> patterns = {
      {"smpte-75", "SMPTE RP 219 colour bars at 75 %, with the PLUGE and the luma ramp",
       SmpteColours(0.75), Smpte75},
      {"smpte-100", "SMPTE RP 219 colour bars at 100 %, with the PLUGE and the luma ramp",
       SmpteColours(1.0), Smpte100},
      {"ebu-bars", "EBU 100/0/75/0 colour bars: white at 100 %, the colours at 75 %", EbuColours(),
       Ebu},
      {"grey-steps", "a 10-step grey scale from black to white", GreyColours(), GreySteps},
      {"ramp",
       "one band per component, each a ramp over every code from 0 to the maximum",
       {},
       Ramp},
      {"levels",
       "black with a white pulse above, white with a black pulse below",
       {kBlack, kWhite},
       Levels},
  };
  return patterns;
}

// The name must match exactly, including case; null means there is no such pattern.
const DrawnPattern* FindDrawnPattern(const std::string& name) {
  for (const DrawnPattern& pattern : DrawnPatterns()) {
    if (name == pattern.name) return &pattern;
  }
  return nullptr;
}

// Size, depth, colorimetry and range stay those of the target, so the codes need no rescaling
// later. Only the arrangement of the samples is replaced.
PXKT_ImageParameters DrawingParameters(const PXKT_ImageParameters& target) {
  PXKT_ImageParameters p = target;
  p.sampling = Sampling::Sampling444;
  p.alignment = Alignment::LSB;
  if (target.colorFormat == ColorFormat::RGB) {
    p.packing = Packing::Packed;
    p.order = PixelOrder::RGB;
  } else {
    p.packing = Packing::Planar;
    p.order = PixelOrder::YCbCr;
  }
  return p;
}

// The frame is left in the DrawingParameters layout, not the target's. An allocation failure is
// returned before any pixel is written.
int32_t DrawPatternFrame(const DrawnPattern& pattern, const PXKT_ImageParameters& target,
                         Frame& frame) {
  const PXKT_ImageParameters p = DrawingParameters(target);
  const int32_t rc = AllocateCleared(p, frame);
  if (rc != PxktResult::kOk) return rc;
  const bool wide = p.bitsPerComponent > 8;
  const uint64_t pixels = uint64_t{p.width} * p.height;
  const bool planar = p.packing == Packing::Planar;
  // With a zero width or height no painter is called, which is why the painters can divide by
  // both.
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      const Codes codes = pattern.paint(x, y, p);
      const uint64_t s = uint64_t{y} * p.width + x;
      for (uint64_t k = 0; k < 3; ++k) {
        // Position in samples: planar frames hold one full plane after another, packed ones three
        // samples per pixel. At 1920x1080, pixel (5, 1) has s = 1925, so component 2 is at 4149125
        // when planar and 5777 when packed.
        const uint64_t unit = planar ? k * pixels + s : 3 * s + k;
        if (wide) {
          // Above 8 bits a sample takes two bytes, low byte first whatever the host's byte order:
          // 721 is stored as D1 02 in hexadecimal. Depths above 16 would lose their high bits
          // here.
          const uint16_t value = static_cast<uint16_t>(codes.c[k]);
          frame->data[2 * unit] = static_cast<uint8_t>(value & 0xFF);
          frame->data[2 * unit + 1] = static_cast<uint8_t>(value >> 8);
        } else {
          frame->data[unit] = static_cast<uint8_t>(codes.c[k]);
        }
      }
    }
  }
  return PxktResult::kOk;
}

}  // namespace pxkt_cli

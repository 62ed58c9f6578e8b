/*
 * Draws the two test patterns straight into frame buffers. DrawPattern checks the format, looks up
 * the ramp or bar record for the depth, checks the buffer and only then runs a drawing template
 * for bytes or words. PatternGenerator::Generate sits on top: frames that are not subsampled YCbCr
 * go directly to DrawPattern, the others are drawn in a temporary 4:4:4 frame and converted. The
 * tables are constant, and the lookups return pointers into them that nobody frees.
 */
#include "pattern/test_patterns.h"

#include <cstdlib>

#include "convert/common/storage.h"
#include "layout/extent.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

struct RampEntry {
  uint32_t bits;
  RampParameters parameters;
};

// Fields run fine start, fine step, period, coarse start, coarse step. At 10 bits the fine ramp
// covers 384 to 639 in steps of 1 and the coarse one 0 to 1020 in steps of 4. The zero coarse
// fields at 6 and 8 bits are not used, because DrawPattern asks for coarse bands only from 10 bits
// up.
constexpr RampEntry kRamps[] = {
    {6, {0, 1, 64, 0, 0}},       {8, {0, 1, 256, 0, 0}},        {10, {384, 1, 256, 0, 4}},
    {12, {1920, 1, 256, 0, 16}}, {16, {32640, 1, 256, 0, 256}},
};

struct BarTable {
  uint32_t colorimetry;
  uint32_t bits;
  BarColour colours[8];
};

// Used as listed rather than recomputed from the colour matrix: some entries differ from it.
constexpr BarTable kBarTables[] = {
    {Colorimetry::BT601,
     8,
     {{235, 128, 128},
      {210, 16, 146},
      {170, 166, 16},
      {145, 54, 34},
      {106, 202, 222},
      {81, 90, 240},
      {41, 240, 110},
      {16, 128, 128}}},
    {Colorimetry::BT601,
     10,
     {{940, 512, 512},
      {840, 64, 585},
      {678, 663, 64},
      {578, 215, 137},
      {426, 809, 887},
      {326, 361, 960},
      {164, 960, 439},
      {64, 512, 512}}},
    {Colorimetry::BT601,
     12,
     {{3760, 2048, 2048},
      {3360, 256, 2340},
      {2712, 2652, 256},
      {2312, 860, 548},
      {1704, 3236, 3548},
      {1304, 1444, 3840},
      {656, 3840, 1756},
      {256, 2048, 2048}}},
    {Colorimetry::BT601,
     16,
     {{60160, 32768, 32768},
      {53769, 4119, 37421},
      {43397, 42411, 4119},
      {37006, 13762, 8773},
      {27250, 51774, 56763},
      {20859, 23125, 61417},
      {10487, 61417, 28115},
      {4096, 32768, 32768}}},
    {Colorimetry::BT709,
     8,
     {{235, 128, 128},
      {219, 16, 138},
      {188, 154, 16},
      {173, 42, 26},
      {78, 214, 230},
      {63, 102, 240},
      {32, 240, 118},
      {16, 128, 128}}},
    {Colorimetry::BT709,
     10,
     {{940, 512, 512},
      {877, 64, 553},
      {753, 614, 64},
      {690, 167, 106},
      {314, 857, 918},
      {251, 410, 960},
      {127, 960, 471},
      {64, 512, 512}}},
    {Colorimetry::BT709,
     12,
     {{3760, 2048, 2048},
      {3508, 257, 2213},
      {3014, 2458, 257},
      {2761, 667, 422},
      {1255, 3429, 3674},
      {1002, 1638, 3839},
      {508, 3839, 1883},
      {256, 2048, 2048}}},
    {Colorimetry::BT709,
     16,
     {{60160, 32768, 32768},
      {56123, 4119, 37421},
      {48218, 39327, 4119},
      {44182, 10679, 8773},
      {20074, 54857, 56763},
      {16038, 26209, 61417},
      {8133, 61417, 28115},
      {4096, 32768, 32768}}},
};

// A ramp band: which of R, G, B carry the value, and whether it is the coarse ramp.
struct RampBand {
  bool r, g, b, coarse;
};

constexpr RampBand kFineBands[] = {
    {true, false, false, false},
    {false, true, false, false},
    {false, false, true, false},
    {true, true, true, false},
};

// Even entries are fine and odd ones coarse, so each colour shows its two ramps one above the
// other.
constexpr RampBand kFineAndCoarseBands[] = {
    {true, false, false, false}, {true, false, false, true},  {false, true, false, false},
    {false, true, false, true},  {false, false, true, false}, {false, false, true, true},
    {true, true, true, false},   {true, true, true, true},
};

template <typename T>
void DrawRamps(PXKT_Image& image, const RampParameters& ramp, bool withCoarse) {
  // Both settings repeat after 256 lines: eight bands of 32 or four of 64. The height, the band
  // array and the count must change together, or the index below could leave the array.
  const uint32_t bandHeight = withCoarse ? 32 : 64;
  const RampBand* bands = withCoarse ? kFineAndCoarseBands : kFineBands;
  const uint32_t bandCount = withCoarse ? 8 : 4;
  const uint32_t w = image.width;
  for (uint32_t y = 0; y < image.height; ++y) {
    const RampBand& band = bands[(y / bandHeight) % bandCount];
    const uint16_t start = band.coarse ? ramp.coarseStart : ramp.fineStart;
    const uint16_t step = band.coarse ? ramp.coarseStep : ramp.fineStep;
    // Widening y first keeps the whole offset in 64 bits; a product of 32-bit values could wrap on
    // a large frame.
    uint8_t* row = image.data + uint64_t{y} * w * 3 * sizeof(T);
    for (uint32_t x = 0; x < w; ++x) {
      // The ramp restarts every period pixels: at 10 bits, x = 300 is step 44, so 428 on the fine
      // ramp and 176 on the coarse one.
      const uint32_t value = (start + step * (x % ramp.period)) & 0xFFFFu;
      StoreUnit<T>(row, 3 * uint64_t{x}, band.r ? value : 0);
      StoreUnit<T>(row, 3 * uint64_t{x} + 1, band.g ? value : 0);
      StoreUnit<T>(row, 3 * uint64_t{x} + 2, band.b ? value : 0);
    }
  }
}

// 64 x 64 blocks; even block rows run the bars from the left, odd rows in reverse from blue.
template <typename T>
void DrawColourBars(PXKT_Image& image, const BarColour* bars) {
  const uint32_t w = image.width, h = image.height;
  const uint64_t plane = uint64_t{w} * h;
  for (uint32_t y = 0; y < h; ++y) {
    const bool reversed = (y / 64) % 2 != 0;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t k = (x / 64) % 8;
      // Reversal maps k = 0 to bar 6 (blue) and k = 6 to bar 0 (white), while k = 7 stays 7, so
      // black keeps its place in both directions. Since k is at most 7, 14 - k cannot go below
      // zero.
      const BarColour& c = bars[reversed ? (14 - k) % 8 : k];
      // One index serves all three planes because chroma is stored at full resolution here; Cb
      // starts after one plane of units and Cr after two.
      const uint64_t i = uint64_t{y} * w + x;
      StoreUnit<T>(image.data, i, c.y);
      StoreUnit<T>(image.data, plane + i, c.cb);
      StoreUnit<T>(image.data, 2 * plane + i, c.cr);
    }
  }
}

}  // namespace

// Depths must match exactly, so 9 bits finds no entry and yields null.
const RampParameters* RampParametersFor(uint32_t bitsPerComponent) {
  for (const RampEntry& entry : kRamps) {
    if (entry.bits == bitsPerComponent) return &entry.parameters;
  }
  return nullptr;
}

const BarColour* ColourBarsFor(uint32_t colorimetry, uint32_t bitsPerComponent) {
  for (const BarTable& table : kBarTables) {
    if (table.colorimetry == colorimetry && table.bits == bitsPerComponent) return table.colours;
  }
  return nullptr;
}

// Format, depth and colorimetry are tested before the buffer, so an unsuitable frame without data
// reports a mismatch rather than a null argument. Nothing is written until every test has passed.
// Sampling is not tested: the bars are laid out as 4:4:4, and Generate sends subsampled frames
// here only through a working copy.
int32_t DrawPattern(PXKT_Image& image, int32_t pattern) {
  const RampParameters* ramp = nullptr;
  const BarColour* bars = nullptr;
  if (pattern == Ramps) {
    if (image.colorFormat != ColorFormat::RGB) return PxktResult::kErrMismatch;
    ramp = RampParametersFor(image.bitsPerComponent);
    if (ramp == nullptr) return PxktResult::kErrMismatch;
  } else if (pattern == ColourBars) {
    if (image.colorFormat != ColorFormat::YCbCr) return PxktResult::kErrMismatch;
    if (image.colorimetry != Colorimetry::BT601 && image.colorimetry != Colorimetry::BT709) {
      return PxktResult::kErrMismatch;
    }
    bars = ColourBarsFor(image.colorimetry, image.bitsPerComponent);
    if (bars == nullptr) return PxktResult::kErrMismatch;
  } else {
    return PxktResult::kErrUnsupported;
  }
  // Both layouts are three samples per pixel; refuse a buffer that cannot take them.
  if (image.data == nullptr) return PxktResult::kErrNullArgument;
  // Neither table has a 9-bit entry, so 10 is the first depth stored in words that can get this
  // far.
  const bool words = image.bitsPerComponent >= 10;
  // A 1920 x 1080 frame at 10 bits needs 2073600 x 3 x 2 = 12441600 bytes. The product is formed
  // in the 128-bit extent, so huge dimensions cannot wrap past the test.
  if (!Covers(image, PixelExtent(image) * 3 * (words ? 2 : 1))) {
    return PxktResult::kErrMismatch;
  }
  // Exactly one of ramp and bars is set by now, so testing ramp is enough to choose the pattern.
  if (ramp != nullptr) {
    if (words) {
      DrawRamps<uint16_t>(image, *ramp, true);
    } else {
      DrawRamps<uint8_t>(image, *ramp, false);
    }
  } else if (words) {
    DrawColourBars<uint16_t>(image, bars);
  } else {
    DrawColourBars<uint8_t>(image, bars);
  }
  return PxktResult::kOk;
}

int32_t PatternGenerator::Generate(PXKT_Image& image, uint32_t pattern) const {
  const int32_t number = static_cast<int32_t>(pattern);
  // This direct path passes on DrawPattern's own codes, while the path below turns each failure
  // into kErrFailed: ramps asked of a YCbCr frame give a mismatch at 4:4:4 but kErrFailed at
  // 4:2:0.
  if (image.colorFormat != ColorFormat::YCbCr || image.sampling == Sampling::Sampling444) {
    return DrawPattern(image, number);
  }
  // Subsampled YCbCr: draw at 4:4:4, then convert into the caller's frame.
  PXKT_Image working{};
  // Assigning through the base type copies the parameters alone, so the working frame does not
  // pick up the caller's buffer.
  static_cast<PXKT_ImageParameters&>(working) = image;
  working.sampling = Sampling::Sampling444;
  const uint64_t size = RequiredBufferSize(working);
  // A size of 0 (no layout, no pixels or a frame beyond the limits) leaves the working buffer
  // null, which ends in kErrFailed below.
  if (size != 0) {
    working.data = static_cast<uint8_t*>(std::calloc(size, 1));
    if (working.data == nullptr) return PxktResult::kErrFailed;
    working.size = size;
  }
  int32_t result = DrawPattern(working, number);
  // The caller's buffer is tested here, before the conversion is asked to write to it.
  if (result < 0 || working.data == nullptr || image.data == nullptr) {
    result = PxktResult::kErrFailed;
  } else {
    // Any conversion result that is not negative is reported as kOk, so a positive value does not
    // reach the caller.
    result = convert_(&working, &image) < 0 ? PxktResult::kErrFailed : PxktResult::kOk;
  }
  // Success and failure both come through here to release the working buffer; freeing null does
  // nothing, which covers the size 0 case.
  std::free(working.data);
  return result;
}

}  // namespace pxkt

/*
 * Enters the 4:2:0 YCbCr conversions, to and from RGB and on to other YCbCr layouts, into the
 * converter registry. A local table pairs two layouts with their depth sets and a function, and
 * the loops at the end turn each row into one registration per depth pair. The table lives on the
 * stack for the length of the call; the registry is handed keys and function pointers, not rows.
 */
#include <initializer_list>

#include "convert/rgb_raw_420/ycbcr420_converters.h"
#include "engine/converter_registry.h"

namespace pxkt {

namespace {

// The fields stand in the order in which MakeKey takes them after the depth. The table initialises
// them by position, so reordering them here would silently change the keys.
struct Layout {
  uint32_t colorFormat, sampling, packing, order, alignment;
};

// A small set of depths held by value, so a table row owns its sets.
class Depths {
 public:
  // Not explicit, so a table row can write a set as plain braces such as {10, 12}.
  Depths(std::initializer_list<uint32_t> values) {
    for (uint32_t v : values) {
      // Values beyond kMax are dropped without an error, so a sixth depth would simply not be
      // registered; raise kMax before adding one.
      if (count_ < kMax) values_[count_++] = v;
    }
  }
  const uint32_t* begin() const { return values_; }
  // Ends after the stored values, not after the array: {16} yields one depth and the zeros behind
  // it are never visited.
  const uint32_t* end() const { return values_ + count_; }

 private:
  // Just enough for the largest set below, the five depths of rgbIn.
  static constexpr uint32_t kMax = 5;
  uint32_t values_[kMax] = {};
  uint32_t count_ = 0;
};

struct Row {
  Layout source;
  Layout destination;
  Depths sourceDepths;
  Depths destinationDepths;
  int32_t (*function)(const PXKT_Image&, PXKT_Image&);
};

constexpr uint32_t kYCbCr = ColorFormat::YCbCr;
constexpr uint32_t kRgb = ColorFormat::RGB;
constexpr uint32_t k420 = Sampling::Sampling420;
constexpr uint32_t k422 = Sampling::Sampling422;
constexpr uint32_t k444 = Sampling::Sampling444;
constexpr uint32_t kPlanar = Packing::Planar;
constexpr uint32_t kPacked = Packing::Packed;
constexpr uint32_t kMsb = Alignment::MSB;
constexpr uint32_t kLsb = Alignment::LSB;

constexpr Layout kRgbLsb{kRgb, k444, kPacked, PixelOrder::RGB, kLsb};
constexpr Layout kRgbaLsb{kRgb, k444, kPacked, PixelOrder::RGBA, kLsb};
constexpr Layout kPlanar420Lsb{kYCbCr, k420, kPlanar, PixelOrder::YCbCr, kLsb};
// Differs from kPlanar420Lsb in alignment alone. ConvertPlanar420ToRGB is registered for both,
// while other rows choose a different function by it.
constexpr Layout kPlanar420Msb{kYCbCr, k420, kPlanar, PixelOrder::YCbCr, kMsb};
constexpr Layout kQvarx420{kYCbCr, k420, kPacked, PixelOrder::QVARX, kMsb};

}  // namespace

void RegisterYCbCr420Group(ConverterRegistry& registry) {
  // A depth of 6 occurs just here, on the RGB source side; no row registers a 6-bit YCbCr frame.
  const Depths rgbIn{6, 8, 10, 12, 16};
  const Depths all{8, 10, 12, 16};
  // The braces follow the member order of Row: source before destination, for layouts and depths
  // alike. Single-value sets pin a depth: QVARX420ToPlanarValues is entered for 12 to 12 and
  // nothing else.
  const Row rows[] = {
      {kRgbLsb, kPlanar420Lsb, rgbIn, all, ConvertRGBToPlanar420},
      {kRgbaLsb, kPlanar420Lsb, rgbIn, all, ConvertRGBToPlanar420},
      {kPlanar420Lsb, kRgbLsb, all, all, ConvertPlanar420ToRGB},
      {kPlanar420Lsb, kRgbaLsb, all, all, ConvertPlanar420ToRGB},
      {kPlanar420Msb, kRgbLsb, all, all, ConvertPlanar420ToRGB},
      {kPlanar420Msb, kRgbaLsb, all, all, ConvertPlanar420ToRGB},
      {kPlanar420Lsb,
       {kYCbCr, k422, kPacked, PixelOrder::CbY0CrY1, kLsb},
       all,
       all,
       Planar420ToPacked422},
      {kPlanar420Lsb,
       {kYCbCr, k422, kPlanar, PixelOrder::YCbCr, kLsb},
       all,
       all,
       Planar420ToPlanar422},
      {kPlanar420Lsb,
       {kYCbCr, k444, kPacked, PixelOrder::YCbCr, kLsb},
       all,
       all,
       Planar420ToPacked444},
      {kPlanar420Lsb,
       {kYCbCr, k444, kPlanar, PixelOrder::YCbCr, kLsb},
       all,
       all,
       Planar420ToPlanar444},
      {kQvarx420, kRgbLsb, all, all, ConvertQVARX420ToRGB},
      {kQvarx420, kPlanar420Lsb, all, all, ConvertQVARX420ToPlanar},
      {kQvarx420, {kYCbCr, k444, kPacked, PixelOrder::CbYCr, kMsb}, all, {16}, QVARX420ToCbYCr16},
      {kQvarx420, {kRgb, k444, kPacked, PixelOrder::BGRA, kMsb}, all, {8}, QVARX420ToBGRA8},
      {kQvarx420,
       {kYCbCr, k444, kPacked, PixelOrder::YCbCr, kMsb},
       {10, 12},
       {16},
       QVARX420ToPacked444},
      {kQvarx420, kPlanar420Msb, {12}, {12}, QVARX420ToPlanarValues},
      {kPlanar420Msb,
       {kYCbCr, k420, kPacked, PixelOrder::QVATXHi, kMsb},
       all,
       {16},
       Planar420ToQVATXHi},
      {kPlanar420Msb,
       {kYCbCr, k420, kPacked, PixelOrder::QVATXLo, kMsb},
       all,
       {16},
       Planar420ToQVATXLo},
  };
  for (const Row& row : rows) {
    for (uint32_t from : row.sourceDepths) {
      // The depth sets are crossed in full, so RGB to planar 4:2:0 gives 5 x 4 = 20 registrations
      // per row.
      for (uint32_t to : row.destinationDepths) {
        const Layout& s = row.source;
        const Layout& d = row.destination;
        registry.RegisterConversion(
            MakeKey(from, s.colorFormat, s.sampling, s.packing, s.order, s.alignment),
            MakeKey(to, d.colorFormat, d.sampling, d.packing, d.order, d.alignment), row.function);
      }
    }
  }
}

}  // namespace pxkt

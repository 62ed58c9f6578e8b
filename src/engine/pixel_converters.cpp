// One pixel between RGB and YCbCr: the matrix runs at the source depth with the YCbCr side's
// colorimetry and range, and the depth change comes last.
#include "convert/common/colour_arithmetic.h"
#include "engine/registration.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// Null pointers are checked before colorimetry, and either failure leaves the output untouched.
// The inputs are all read into v before anything is written, so input and output may be the same
// pixel.
int32_t RGBToYCbCrPixelConverter(const PixelData* input, const PXKT_ImageParameters& sourceParams,
                                 PixelData* output, const PXKT_ImageParameters& destinationParams) {
  if (input == nullptr || output == nullptr) return PxktResult::kErrNullArgument;
  const uint32_t c = destinationParams.colorimetry;
  if (!IsValidColorimetry(c)) return PxktResult::kErrMismatch;
  const int s = sourceParams.bitsPerComponent, d = destinationParams.bitsPerComponent;
  const YCbCr v = RgbToYCbCrPixel(
      static_cast<int32_t>(input->components[0]), static_cast<int32_t>(input->components[1]),
      static_cast<int32_t>(input->components[2]), c, s, destinationParams.fullRange != 0);
  // A YCbCr pixel is held as Cr, Cb, Y in components 0, 1 and 2. Going from 8 to 10 bits, v is
  // still an 8-bit result here and the rescale alone brings it to 10.
  output->components[0] = RescaleDepth(static_cast<uint32_t>(v.cr), s, d);
  output->components[1] = RescaleDepth(static_cast<uint32_t>(v.cb), s, d);
  output->components[2] = RescaleDepth(static_cast<uint32_t>(v.y), s, d);
  return PxktResult::kOk;
}

int32_t YCbCrToRGBPixelConverter(const PixelData* input, const PXKT_ImageParameters& sourceParams,
                                 PixelData* output, const PXKT_ImageParameters& destinationParams) {
  if (input == nullptr || output == nullptr) return PxktResult::kErrNullArgument;
  const uint32_t c = sourceParams.colorimetry;
  if (!IsValidColorimetry(c)) return PxktResult::kErrMismatch;
  const int s = sourceParams.bitsPerComponent, d = destinationParams.bitsPerComponent;
  // Components go in from last to first because Y sits at index 2; passing them in index order
  // would feed Cr to the matrix as luma.
  const Rgb v = YCbCrToRgbPixel(
      static_cast<int32_t>(input->components[2]), static_cast<int32_t>(input->components[1]),
      static_cast<int32_t>(input->components[0]), c, s, sourceParams.fullRange != 0);
  output->components[0] = RescaleDepth(static_cast<uint32_t>(v.r), s, d);
  output->components[1] = RescaleDepth(static_cast<uint32_t>(v.g), s, d);
  output->components[2] = RescaleDepth(static_cast<uint32_t>(v.b), s, d);
  return PxktResult::kOk;
}

}  // namespace

void RegisterPixelConverters(ConverterRegistry& registry) {
  using Function = int32_t (*)(const PixelData*, const PXKT_ImageParameters&, PixelData*,
                               const PXKT_ImageParameters&);
  // Keyed on colour format and depth alone.
  constexpr LayoutKey kRgb{ColorFormat::RGB, 0, 0, 0, Alignment::LSB};
  // The zero sampling, packing and order are still compared, so ConvertPixel finds these entries
  // only when the caller's parameters carry the same zeros and LSB alignment.
  constexpr LayoutKey kYCbCr{ColorFormat::YCbCr, 0, 0, 0, Alignment::LSB};
  constexpr DepthSet kDepths(6, 8, 10, 12, 16);
  static const Registration<Function> kRows[] = {
      {kRgb, kDepths, kYCbCr, kDepths, Pairing::All, PXKT_NAMED(RGBToYCbCrPixelConverter)},
      {kYCbCr, kDepths, kRgb, kDepths, Pairing::All, PXKT_NAMED(YCbCrToRGBPixelConverter)},
  };
  // Each row yields 5 times 5, or 25, pairs, by source depth and then destination depth. RGB 8 to
  // YCbCr 10 is the eighth: five pairs from depth 6, then 8 to 6, 8 to 8 and 8 to 10.
  for (const auto& row : kRows) {
    ForEachPair(
        row, [&](const PXKT_ImageParameters& from, const PXKT_ImageParameters& to, uint32_t,
                 uint32_t) { registry.RegisterPixelConverter(from, to, row.function, row.name); });
  }
}

}  // namespace pxkt

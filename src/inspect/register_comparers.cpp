/*
 * Fills the registry with the frame comparers. Each row of a static table ties one layout and a
 * set of depths to a function, and the loop registers that function with its name under each key
 * ForEachSource yields for the row. Supporting a further layout therefore means adding a row, not
 * touching the loop.
 */
#include "engine/registration.h"
#include "inspect/comparers.h"

namespace pxkt {

void RegisterComparers(ConverterRegistry& registry) {
  // Every row asks for LSB alignment, and only the RGB row accepts 6 bits; the YCbCr rows start at
  // 8.
  static const Registration<ComparerFunction> kRows[] = {
      Single<ComparerFunction>({ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                                PixelOrder::YCbCr, Alignment::LSB},
                               DepthSet(8, 10, 12, 16), PXKT_NAMED(CompareYCbCr420Planar)),
      Single<ComparerFunction>({ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                                PixelOrder::RGB, Alignment::LSB},
                               DepthSet(6, 8, 10, 12, 16), PXKT_NAMED(CompareRGB)),
      Single<ComparerFunction>({ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                PixelOrder::YCbCr, Alignment::LSB},
                               DepthSet(8, 10, 12, 16), PXKT_NAMED(CompareYCbCr444Packed)),
      Single<ComparerFunction>({ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                PixelOrder::CbY0CrY1, Alignment::LSB},
                               DepthSet(8, 10, 12, 16), PXKT_NAMED(CompareCbY0CrY1)),
  };
  for (const auto& row : kRows) {
    ForEachSource(row, [&](const PXKT_ImageParameters& key) {
      registry.RegisterComparer(key, row.function, row.name);
    });
  }
}

}  // namespace pxkt

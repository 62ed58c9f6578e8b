#include "engine/converter_registry.h"
#include "inspect/comparers.h"
#include "inspect/depth_set.h"

namespace pxkt {

void RegisterComparers(ConverterRegistry& registry) {
  struct Row {
    uint32_t colorFormat, sampling, packing, order;
    DepthSet depths;
    ComparerFunction comparer;
  };
  static const Row kRows[] = {
      {ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar, PixelOrder::YCbCr,
       DepthSet(8, 10, 12, 16), CompareYCbCr420Planar},
      {ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGB,
       DepthSet(6, 8, 10, 12, 16), CompareRGB},
      {ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed, PixelOrder::YCbCr,
       DepthSet(8, 10, 12, 16), CompareYCbCr444Packed},
      {ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed, PixelOrder::CbY0CrY1,
       DepthSet(8, 10, 12, 16), CompareCbY0CrY1},
  };
  for (const Row& row : kRows) {
    row.depths.ForEach([&](uint32_t bits) {
      registry.RegisterComparer(
          MakeKey(bits, row.colorFormat, row.sampling, row.packing, row.order, Alignment::LSB),
          row.comparer);
    });
  }
}

}  // namespace pxkt

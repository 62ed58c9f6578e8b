#include "engine/converter_registry.h"
#include "inspect/depth_set.h"
#include "inspect/pixel_readers.h"

namespace pxkt {

void RegisterPixelReaders(ConverterRegistry& registry) {
  using namespace ColorFormat;
  using namespace Sampling;
  using Packing::Packed;
  using Packing::Planar;
  struct Row {
    uint32_t colorFormat, sampling, packing, order, alignment;
    DepthSet depths;
    PixelReaderFunction reader;
  };
  // Raw, RGB, YCbCr 4:4:4, 4:2:2 and 4:2:0 groups, in that order.
  static const Row kRows[] = {
      {Raw, Unspecified, Packed, PixelOrder::PlainRaw, Alignment::MSB, DepthSet(6, 8, 10, 12, 16),
       ReadPlainRaw},
      {Raw, Unspecified, Packed, PixelOrder::QVARX, Alignment::MSB,
       DepthSet(6, 7, 8, 10, 12, 14, 16), ReadRawQVARX},
      {Raw, Unspecified, Packed, PixelOrder::TalvikRaw, Alignment::Unknown, DepthSet(8, 10, 12, 16),
       ReadTalvikRaw},
      {RGB, Sampling444, Packed, PixelOrder::RGB, Alignment::LSB, DepthSet(6, 8, 10, 12, 16),
       ReadRGB},
      {RGB, Sampling444, Packed, PixelOrder::BGR, Alignment::LSB, DepthSet(6, 8, 10, 12, 16),
       ReadBGR},
      {RGB, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB, DepthSet(6, 8, 10),
       ReadRgbQVARXBytes},
      {RGB, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB, DepthSet(12, 16),
       ReadRgbQVARXWords},
      {YCbCr, Sampling444, Packed, PixelOrder::YCbCr, Alignment::LSB, DepthSet(6, 8, 10, 12, 16),
       ReadYCbCr444Packed},
      {YCbCr, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB, DepthSet(6, 8, 10),
       ReadYCbCr444QVARXBytes},
      {YCbCr, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB, DepthSet(12, 16),
       ReadYCbCr444QVARXWords},
      {YCbCr, Sampling444, Planar, PixelOrder::YCbCr, Alignment::LSB, DepthSet(8, 10, 12, 16),
       ReadYCbCr444Planar},
      {YCbCr, Sampling422, Packed, PixelOrder::CbY0CrY1, Alignment::LSB, DepthSet(8, 10, 12, 16),
       ReadCbY0CrY1},
      {YCbCr, Sampling422, Packed, PixelOrder::QVARX, Alignment::MSB, DepthSet(8, 10, 12, 16),
       ReadYCbCr422QVARX},
      {YCbCr, Sampling422, Planar, PixelOrder::YCbCr, Alignment::LSB, DepthSet(8, 10, 12, 16),
       ReadYCbCr422Planar},
      {YCbCr, Sampling420, Packed, PixelOrder::QVARX, Alignment::MSB, DepthSet(8, 10),
       ReadYCbCr420QVARXBytes},
      {YCbCr, Sampling420, Packed, PixelOrder::QVARX, Alignment::MSB, DepthSet(12, 16),
       ReadYCbCr420QVARXWords},
      {YCbCr, Sampling420, Planar, PixelOrder::YCbCr, Alignment::LSB, DepthSet(8, 10, 12, 16),
       ReadYCbCr420Planar},
  };
  for (const Row& row : kRows) {
    row.depths.ForEach([&](uint32_t bits) {
      registry.RegisterReader(
          MakeKey(bits, row.colorFormat, row.sampling, row.packing, row.order, row.alignment),
          row.reader);
    });
  }
}

}  // namespace pxkt

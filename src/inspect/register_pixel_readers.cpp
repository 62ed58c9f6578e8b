/*
 * Connects frame parameters to the pixel readers. A static table lists the format, sampling,
 * packing, order and alignment each reader understands, together with its depths; the loop expands
 * every row into single keys and hands each to the registry with the reader and its name. The
 * table decides which reader a frame gets, so its depth sets must agree with what the reader can
 * decode and with the size rule in the image model.
 */
#include "engine/registration.h"
#include "inspect/pixel_readers.h"

namespace pxkt {

// Three QVARX layouts (RGB, YCbCr 4:4:4 and 4:2:0) appear in two rows that differ only in depths
// and function. Their depth sets must stay disjoint, or one key would name two readers: 10 bits
// belongs to the Bytes row, 12 to the Words row. Raw QVARX is the one row that takes 7 and 14
// bits, and TalvikRaw the one keyed with an unknown alignment. Its four depths are the ones
// RawSize has a size for.
void RegisterPixelReaders(ConverterRegistry& registry) {
  using namespace ColorFormat;
  using namespace Sampling;
  using Packing::Packed;
  using Packing::Planar;
  // Raw, RGB, YCbCr 4:4:4, 4:2:2 and 4:2:0 groups, in that order.
  static const Registration<PixelReaderFunction> kRows[] = {
      Single<PixelReaderFunction>({Raw, Unspecified, Packed, PixelOrder::PlainRaw, Alignment::MSB},
                                  DepthSet(6, 8, 10, 12, 16), PXKT_NAMED(ReadPlainRaw)),
      Single<PixelReaderFunction>({Raw, Unspecified, Packed, PixelOrder::QVARX, Alignment::MSB},
                                  DepthSet(6, 7, 8, 10, 12, 14, 16), PXKT_NAMED(ReadRawQVARX)),
      Single<PixelReaderFunction>(
          {Raw, Unspecified, Packed, PixelOrder::TalvikRaw, Alignment::Unknown},
          DepthSet(8, 10, 12, 16), PXKT_NAMED(ReadTalvikRaw)),
      Single<PixelReaderFunction>({RGB, Sampling444, Packed, PixelOrder::RGB, Alignment::LSB},
                                  DepthSet(6, 8, 10, 12, 16), PXKT_NAMED(ReadRGB)),
      Single<PixelReaderFunction>({RGB, Sampling444, Packed, PixelOrder::BGR, Alignment::LSB},
                                  DepthSet(6, 8, 10, 12, 16), PXKT_NAMED(ReadBGR)),
      Single<PixelReaderFunction>({RGB, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB},
                                  DepthSet(6, 8, 10), PXKT_NAMED(ReadRGBQVARXBytes)),
      Single<PixelReaderFunction>({RGB, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB},
                                  DepthSet(12, 16), PXKT_NAMED(ReadRGBQVARXWords)),
      Single<PixelReaderFunction>({YCbCr, Sampling444, Packed, PixelOrder::YCbCr, Alignment::LSB},
                                  DepthSet(6, 8, 10, 12, 16), PXKT_NAMED(ReadYCbCr444Packed)),
      Single<PixelReaderFunction>({YCbCr, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB},
                                  DepthSet(6, 8, 10), PXKT_NAMED(ReadYCbCr444QVARXBytes)),
      Single<PixelReaderFunction>({YCbCr, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB},
                                  DepthSet(12, 16), PXKT_NAMED(ReadYCbCr444QVARXWords)),
      Single<PixelReaderFunction>({YCbCr, Sampling444, Planar, PixelOrder::YCbCr, Alignment::LSB},
                                  DepthSet(8, 10, 12, 16), PXKT_NAMED(ReadYCbCr444Planar)),
      Single<PixelReaderFunction>(
          {YCbCr, Sampling422, Packed, PixelOrder::CbY0CrY1, Alignment::LSB},
          DepthSet(8, 10, 12, 16), PXKT_NAMED(ReadCbY0CrY1)),
      Single<PixelReaderFunction>({YCbCr, Sampling422, Packed, PixelOrder::QVARX, Alignment::MSB},
                                  DepthSet(8, 10, 12, 16), PXKT_NAMED(ReadYCbCr422QVARX)),
      Single<PixelReaderFunction>({YCbCr, Sampling422, Planar, PixelOrder::YCbCr, Alignment::LSB},
                                  DepthSet(8, 10, 12, 16), PXKT_NAMED(ReadYCbCr422Planar)),
      Single<PixelReaderFunction>({YCbCr, Sampling420, Packed, PixelOrder::QVARX, Alignment::MSB},
                                  DepthSet(8, 10), PXKT_NAMED(ReadYCbCr420QVARXBytes)),
      Single<PixelReaderFunction>({YCbCr, Sampling420, Packed, PixelOrder::QVARX, Alignment::MSB},
                                  DepthSet(12, 16), PXKT_NAMED(ReadYCbCr420QVARXWords)),
      Single<PixelReaderFunction>({YCbCr, Sampling420, Planar, PixelOrder::YCbCr, Alignment::LSB},
                                  DepthSet(8, 10, 12, 16), PXKT_NAMED(ReadYCbCr420Planar)),
  };
  // Table order carries no priority as long as no two rows produce the same key.
  for (const auto& row : kRows) {
    ForEachSource(row, [&](const PXKT_ImageParameters& key) {
      // The key carries one concrete depth out of the row's set, so a row with five depths needs
      // at least five registrations of the same function.
      registry.RegisterReader(key, row.function, row.name);
    });
  }
}

}  // namespace pxkt

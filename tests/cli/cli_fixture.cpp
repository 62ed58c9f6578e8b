#include "cli/cli_fixture.h"

#include <string>

#include "api/process_registries.h"

namespace pxkt_cli_test {

PXKT_ImageParameters Params(uint32_t width, uint32_t height, uint32_t bits, uint32_t colorFormat,
                            uint32_t sampling, uint32_t packing, uint32_t order, uint32_t alignment,
                            uint32_t colorimetry) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = colorFormat;
  p.colorimetry = colorimetry;
  p.sampling = sampling;
  p.packing = packing;
  p.order = order;
  p.alignment = alignment;
  p.fullRange = 1;
  return p;
}

PXKT_ImageParameters Rgb8(uint32_t width, uint32_t height) {
  return Params(width, height, 8, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                PixelOrder::RGB, Alignment::LSB);
}

Buffer::Buffer(const PXKT_ImageParameters& params, std::vector<uint8_t> content)
    : bytes(std::move(content)) {
  static_cast<PXKT_ImageParameters&>(image) = params;
  image.data = bytes.data();
  image.size = bytes.size();
}

Buffer::Buffer(const PXKT_ImageParameters& params)
    : Buffer(params,
             std::vector<uint8_t>(static_cast<size_t>(PXKT_GetRequiredBufferSize(&params)), 0)) {}

bool DescriptorsPresent() {
  const PXKT_ImageParameters p = PXKT_ExtractImageParams("a[2x1_rgb_8bpc_Packed_RGB_LSB].bin");
  return p.width == 2 && p.colorFormat == ColorFormat::RGB &&
         !PXKT_GenerateFileName("a", &p).empty();
}

bool FilesPresent() {
  if (!DescriptorsPresent()) return false;
  ScratchDirectory dir;
  Buffer frame(Rgb8(1, 1), {1, 2, 3});
  if (PXKT_SaveToFile((dir / "probe").c_str(), &frame.image, FileType::FileTypeRaw, 0) != 0) {
    return false;
  }
  PXKT_Image loaded{};
  const int32_t rc =
      PXKT_LoadFromFile((dir / "probe[1x1_rgb_8bpc_Packed_RGB_LSB].bin").c_str(), &loaded);
  PXKT_FreeImage(&loaded);
  return rc == 0 &&
         PXKT_SaveToFile((dir / "probe.bmp").c_str(), &frame.image, FileType::FileTypeBmp, 0) == 0;
}

bool ChecksumsPresent() {
  Buffer frame(Rgb8(1, 1), {0x12, 0x34, 0x56});
  PXKT_CRC16 crc{};
  return PXKT_CalculateCRC16(&frame.image, &crc) == 0 && !PXKT_GetCrcStr(crc, false).empty();
}

bool PatternsPresent() {
  Buffer frame(Rgb8(4, 4));
  return PXKT_GeneratePattern(&frame.image, Pattern::Ramps) == 0;
}

bool ReadersPresent() {
  Buffer frame(Rgb8(1, 1), {1, 2, 3});
  PixelData pixel{};
  return PXKT_GetPixelData(&frame.image, &pixel, 0, 0) == 0;
}

bool ComparersPresent() {
  Buffer a(Rgb8(1, 1), {1, 2, 3}), b(Rgb8(1, 1), {1, 2, 3});
  CompareInfo info{};
  return PXKT_CompareImages(&a.image, &b.image, &info) == 0;
}

bool StreamsPresent() {
  // One section with one record inside: a working decoder copies both markers.
  const uint8_t stream[] = {3, 0, 0, 0, 0, 8, 0, 0, 3, 0, 0, 0, 0, 9, 0, 0};
  AciConvertResult result{};
  PXKT_ACI_Convert(stream, sizeof stream, &result);
  return result.recordBytes == 16;
}

bool ConversionRegistered(const PXKT_ImageParameters& from, const PXKT_ImageParameters& to) {
  return pxkt::ConversionRegistry().FindConversion(pxkt::FormatKey::Of(from),
                                                   pxkt::FormatKey::Of(to)) != nullptr;
}

std::string CliTest::WriteFrame(const std::string& stem, const std::string& descriptor,
                                const std::vector<uint8_t>& bytes) {
  const std::string path = dir_ / (stem + "[" + descriptor + "].bin");
  WriteBytes(path, bytes);
  return path;
}

std::string CliTest::WriteKeyFile(const std::string& name, const std::string& content) {
  const std::string path = dir_ / name;
  WriteBytes(path, std::vector<uint8_t>(content.begin(), content.end()));
  return path;
}

}  // namespace pxkt_cli_test

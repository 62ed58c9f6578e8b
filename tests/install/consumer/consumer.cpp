// Builds against an installed pxkt and prints what a few entry points give, so that the
// find_package and the pkg-config builds can be compared line by line.
#include <pxkt.h>

#include <cstdio>

int main() {
  std::printf("header %d.%d.%d\n", PXKT_VERSION_MAJOR, PXKT_VERSION_MINOR, PXKT_VERSION_PATCH);

  PXKT_ImageParameters rgb{};
  rgb.width = 64;
  rgb.height = 16;
  rgb.bitsPerComponent = 10;
  rgb.colorFormat = ColorFormat::RGB;
  rgb.sampling = Sampling::Sampling444;
  rgb.packing = Packing::Packed;
  rgb.order = PixelOrder::RGB;
  rgb.alignment = Alignment::LSB;
  rgb.fullRange = 1;

  // The copy keeps the 64 x 16 size, the 10 bits, the LSB alignment and the full range, so the
  // conversion changes format, sampling and packing but neither geometry nor depth.
  PXKT_ImageParameters ycbcr = rgb;
  ycbcr.colorFormat = ColorFormat::YCbCr;
  ycbcr.colorimetry = Colorimetry::BT709;
  ycbcr.sampling = Sampling::Sampling422;
  ycbcr.packing = Packing::Planar;
  ycbcr.order = PixelOrder::YCbCr;

  PXKT_Image source{};
  PXKT_Image converted{};
  // A braced list is evaluated from left to right, so the source is allocated and drawn before the
  // second image is allocated and the conversion reads it. As arguments of one function call the
  // four steps would have no fixed order.
  int32_t codes[4] = {PXKT_AllocImage(&rgb, &source), PXKT_GeneratePattern(&source, Pattern::Ramps),
                      PXKT_AllocImage(&ycbcr, &converted), PXKT_Convert(&source, &converted)};
  std::printf("codes %d %d %d %d\n", codes[0], codes[1], codes[2], codes[3]);

  PXKT_CRC16 crc{};
  const int32_t crcCode = PXKT_CalculateCRC16(&converted, &crc);
  std::printf("crc16 %d %s\n", crcCode, PXKT_GetCrcStr(crc, true).c_str());
  uint32_t crc32c = 0;
  const int32_t crc32cCode = PXKT_CalculateCRCFast(&converted, &crc32c);
  std::printf("crc32c %d 0x%08X\n", crc32cCode, crc32c);
  std::printf("name %s\n", PXKT_GenerateFileName("frame", &converted).c_str());
  std::printf("size %lld\n", static_cast<long long>(PXKT_GetRequiredBufferSize(&converted)));

  PXKT_FreeImage(&converted);
  PXKT_FreeImage(&source);
  // The exit status is 1 if one of these four codes is nonzero; the two CRC codes are printed but
  // do not affect it.
  return codes[0] || codes[1] || codes[2] || codes[3];
}

// Sizes, allocates, realigns and frees a frame through the public entry points.
#include <cstdio>
#include <cstring>

#include "pxkt.h"

int main() {
  PXKT_ImageParameters params{};
  params.width = 1920;
  params.height = 1080;
  params.bitsPerComponent = 10;
  params.fullRange = 1;
  params.alignment = Alignment::LSB;
  params.colorFormat = ColorFormat::RGB;
  params.sampling = Sampling::Sampling444;
  params.packing = Packing::Packed;
  params.order = PixelOrder::RGB;
  std::printf("1920x1080 RGB 10 bits LSB needs %lld bytes\n",
              static_cast<long long>(PXKT_GetRequiredBufferSize(&params)));

  // The alignment changers work on any layout of whole 16-bit words.
  PXKT_ImageParameters words{};
  // Sampling and packing stay at the zero that the empty braces give them; this request sets just
  // the fields below.
  words.width = 1920;
  words.height = 1080;
  words.bitsPerComponent = 10;
  words.colorFormat = ColorFormat::RGB;
  words.order = PixelOrder::RGB;
  words.alignment = Alignment::LSB;
  words.fullRange = 1;
  PXKT_Image frame{};
  int32_t rc = PXKT_AllocImage(&words, &frame);
  std::printf("PXKT_AllocImage: %d, %llu bytes\n", rc, static_cast<unsigned long long>(frame.size));
  if (rc != 0) return 1;
  // Each pair of bytes is one little-endian word, low byte first, so 0xFF then 0x03 stores 0x03FF,
  // the largest 10-bit value (1023). Testing i + 1 keeps the second write inside the buffer even
  // for an odd size.
  for (uint64_t i = 0; i + 1 < frame.size; i += 2) {
    frame.data[i] = 0xFF;
    frame.data[i + 1] = 0x03;
  }
  // The result is released separately through PXKT_ReleaseBuffer, after its first word is printed;
  // the frame's own buffer still goes to PXKT_FreeImage.
  uint8_t* msb = PXKT_ChangeAlign(&frame);
  if (msb == nullptr) {
    std::printf("PXKT_ChangeAlign failed\n");
    return 1;
  }
  std::printf("PXKT_ChangeAlign: LSB word 0x03FF became 0x%02X%02X\n", msb[1], msb[0]);
  PXKT_ReleaseBuffer(msb);
  rc = PXKT_FreeImage(&frame);
  std::printf("PXKT_FreeImage: %d, size now %llu\n", rc,
              static_cast<unsigned long long>(frame.size));
  return 0;
}

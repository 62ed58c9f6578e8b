// Pixel readers: one pixel of a frame, whatever its buffer layout, as a PixelData with the
// components LSB-aligned at the frame's depth: (R, G, B), (Cr, Cb, Y), or the raw sample.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

using PixelReaderFunction = int32_t (*)(const PXKT_Image&, PixelData&, int32_t, int32_t);

// Gives access to single pixels of a frame through functions of one shared signature, one for each
// storage layout or for a depth range of it. RegisterPixelReaders ties each function to the
// parameter sets it serves, so code that holds a PixelReaderFunction need not know the layout. The
// pixel goes out through the PixelData reference, not through the return value.
int32_t ReadPlainRaw(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadRawQVARX(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadTalvikRaw(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadRGB(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadBGR(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
// Registered for 6, 8 and 10 bits, which the size rule counts at 4 bytes a pixel; 12 and 16 bits
// take 6 bytes and go to ReadRGBQVARXWords.
int32_t ReadRGBQVARXBytes(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadRGBQVARXWords(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadYCbCr444Packed(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadYCbCr444QVARXBytes(const PXKT_Image& image, PixelData& pixel, int32_t line,
                               int32_t column);
int32_t ReadYCbCr444QVARXWords(const PXKT_Image& image, PixelData& pixel, int32_t line,
                               int32_t column);
int32_t ReadYCbCr444Planar(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadCbY0CrY1(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
// One reader serves 8 to 16 bits here, and the size rule likewise gives this layout 4 bytes a
// pixel whatever the depth.
int32_t ReadYCbCr422QVARX(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadYCbCr422Planar(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);
int32_t ReadYCbCr420QVARXBytes(const PXKT_Image& image, PixelData& pixel, int32_t line,
                               int32_t column);
int32_t ReadYCbCr420QVARXWords(const PXKT_Image& image, PixelData& pixel, int32_t line,
                               int32_t column);
int32_t ReadYCbCr420Planar(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column);

}  // namespace pxkt

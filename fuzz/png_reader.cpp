// PNG reader of the pxkt program: a picture either decodes into a packed RGB frame of the
// size its parameters need, which encodes and decodes back unchanged, or is refused with
// FormatError.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    pxkt_io::DecodedFrame frame = pxkt_io::DecodePng(data, size);
    const int64_t required = PXKT_GetRequiredBufferSize(&frame.params);
    FUZZ_CHECK(required == static_cast<int64_t>(frame.bytes.size()));
    PXKT_Image image{};
    static_cast<PXKT_ImageParameters&>(image) = frame.params;
    image.data = frame.bytes.data();
    image.size = frame.bytes.size();
    const std::vector<uint8_t> encoded = pxkt_io::EncodePng(image);
    const pxkt_io::DecodedFrame back = pxkt_io::DecodePng(encoded.data(), encoded.size());
    FUZZ_CHECK(back.bytes == frame.bytes);
  } catch (const pxkt_io::FormatError&) {
  }
  return 0;
}

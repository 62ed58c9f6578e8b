#include "convert/raw/bayer_preview.h"

#include "convert/raw/raw_qvarx_walk.h"
#include "layout/group_codecs.h"

namespace pxkt {

int32_t BayerToBGRA8(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.data == nullptr || destination.data == nullptr || source.size == 0 ||
      destination.size == 0 || destination.size <= source.size || destination.size % 4 != 0 ||
      source.width == 0) {
    return PxktResult::kErrMismatch;
  }
  if (!CoversRawQVARXLines(source)) return PxktResult::kErrMismatch;
  const uint32_t n = source.bitsPerComponent;
  const uint64_t lineBytes = RawQVARXLineBytes(source.width, n);
  const uint32_t last = source.width - 1;
  // Samples as 8-bit values: a 6-bit sample is its byte's top six bits, others their top byte.
  const uint32_t shift = n <= 6 ? 10 : 8;
  const auto value = [&](uint32_t word) { return word >> shift; };
  // Deep samples average their whole words, so the greens keep one more bit before halving.
  const auto green = [&](uint32_t a, uint32_t b) {
    return n > 10 ? (a + b) >> 9 : (value(a) + value(b)) / 2;
  };
  uint32_t t = 1;
  return WalkRawQVARX(source, destination, 4, [&](uint32_t y, uint32_t x, uint8_t* out) {
    // A row pair is an even row and the odd row below it; an odd-height frame's last row pairs
    // with itself, and a row's last sample is its own right-hand neighbour.
    const uint32_t even = y & ~1u;
    const uint32_t odd = even + 1 < source.height ? even + 1 : even;
    const uint8_t* e = source.data + lineBytes * even;
    const uint8_t* o = source.data + lineBytes * odd;
    const uint32_t next = x < last ? x + 1 : x;
    const uint32_t e0 = RawQVARXSample(e, x, n), e1 = RawQVARXSample(e, next, n);
    const uint32_t o0 = RawQVARXSample(o, x, n), o1 = RawQVARXSample(o, next, n);
    if (t != 0) {
      out[0] = static_cast<uint8_t>(value(o1));
      out[1] = static_cast<uint8_t>(green(o0, e1));
      out[2] = static_cast<uint8_t>(value(e0));
    } else {
      out[0] = static_cast<uint8_t>(value(o0));
      out[1] = static_cast<uint8_t>(green(o1, e0));
      out[2] = static_cast<uint8_t>(value(e1));
    }
    out[3] = 0;
    t ^= 1u;
  });
}

}  // namespace pxkt

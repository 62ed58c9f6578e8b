#include "inspect/checksum_calculators.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/storage.h"
#include "inspect/crc.h"
#include "layout/extent.h"
#include "layout/group_codecs.h"
#include "layout/planes.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// One component's values, each widened to a 16-bit word and fed high byte first. A stream has
// a fixed number of values: extra values are dropped and missing ones count as zero. Words are
// gathered into runs so the CRC folds many at a time.
class ComponentStream {
 public:
  explicit ComponentStream(uint64_t values) : remaining_(values) {}

  void Push(uint32_t word) {
    if (remaining_ == 0) return;
    --remaining_;
    run_[filled_++] = static_cast<uint16_t>(word);
    if (filled_ == kRun) Flush();
  }

  // Feeds a run of words at once, the same as pushing them one by one.
  void Append(const uint16_t* words, size_t count) {
    Flush();
    const size_t taken = count < remaining_ ? count : static_cast<size_t>(remaining_);
    crc_ = Crc16UpdateWords(crc_, words, taken);
    remaining_ -= taken;
  }

  uint16_t Finish() {
    while (remaining_ != 0) Push(0);
    Flush();
    return crc_;
  }

 private:
  static constexpr size_t kRun = 2048;

  void Flush() {
    crc_ = Crc16UpdateWords(crc_, run_, filled_);
    filled_ = 0;
  }

  uint64_t remaining_;
  uint16_t crc_ = 0;
  size_t filled_ = 0;
  uint16_t run_[kRun];
};

// R, G, B or Cr, Y, Cb: the primary stream has one value per pixel, the other two have
// `chroma` values each.
struct Streams {
  ComponentStream rCr, gY, bCb;
  Streams(uint64_t primary, uint64_t chroma) : rCr(chroma), gY(primary), bCb(chroma) {}
  int32_t Store(PXKT_CRC16& crc) {
    crc.rCr = rCr.Finish();
    crc.gY = gY.Finish();
    crc.bCb = bCb.Finish();
    return PxktResult::kOk;
  }
};

// An LSB-aligned value moved to the top of a 16-bit word, kept to 16 bits.
uint32_t Widen(uint32_t value, uint32_t n) {
  if (n >= 16) return value & 0xFFFFu;
  return (value << (16 - n)) & 0xFFFFu;
}

// A byte-stored value goes to the high byte as it is; a word-stored one is MSB-aligned.
uint32_t WidenStored(uint32_t value, uint32_t n) { return n <= 8 ? value << 8 : Widen(value, n); }

// Component k of a 10-bit group as a 16-bit MSB-aligned word.
uint32_t Group10Word(const uint8_t* group, uint32_t k) { return Group10Component(group, k) << 6; }

struct UnitMap {
  uint8_t rCr, gY, bCb;
};

template <typename T>
void FeedPacked444(const PXKT_Image& image, Streams& streams, uint32_t stride, UnitMap map,
                   bool msb) {
  const uint32_t n = image.bitsPerComponent;
  const auto word = [&](uint64_t unit) {
    const uint32_t v = LoadUnit<T>(image.data, unit);
    if (msb) return sizeof(T) == 1 ? v << 8 : v;
    return Widen(v, n);
  };
  const uint64_t units = stride * PixelCount(image);
  for (uint64_t p = 0; p < units; p += stride) {
    streams.rCr.Push(word(p + map.rCr));
    streams.gY.Push(word(p + map.gY));
    streams.bCb.Push(word(p + map.bCb));
  }
}

}  // namespace

// Packed 4:4:4 "RGB", "RGBA", "BGR", "BGRA" and "YCbCr". An MSB-aligned frame's stored word
// already is the 16-bit value, so it is fed unchanged.
int32_t ChecksumPacked444(const PXKT_Image& image, PXKT_CRC16& crc) {
  const uint32_t order = image.order;
  const uint32_t stride = order == PixelOrder::RGBA || order == PixelOrder::BGRA ? 4 : 3;
  const uint64_t n = PixelCount(image);
  if (!Covers(image, PixelExtent(image) * stride * StorageBytes(image.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  UnitMap map{0, 1, 2};
  if (order == PixelOrder::BGR || order == PixelOrder::BGRA) map = {2, 1, 0};
  if (order == PixelOrder::YCbCr) map = {2, 0, 1};
  const bool msb = image.alignment == Alignment::MSB;
  Streams streams(n, n);
  if (image.bitsPerComponent <= 8) {
    FeedPacked444<uint8_t>(image, streams, stride, map, msb);
  } else {
    FeedPacked444<uint16_t>(image, streams, stride, map, msb);
  }
  return streams.Store(crc);
}

// "QVARX" 4:4:4, RGB (B, G, R) and YCbCr (Cb, Y, Cr) alike: 4 bytes per pixel up to 10 bits,
// three MSB-aligned words above.
int32_t ChecksumQVARX444(const PXKT_Image& image, PXKT_CRC16& crc) {
  const uint32_t n = image.bitsPerComponent;
  const uint64_t pixels = PixelCount(image);
  const uint64_t pixelBytes = n <= 10 ? 4 : 6;
  if (!Covers(image, PixelExtent(image) * pixelBytes)) return PxktResult::kErrMismatch;
  Streams streams(pixels, pixels);
  for (uint64_t p = 0; p < pixels; ++p) {
    const uint8_t* px = image.data + pixelBytes * p;
    uint32_t w[3];
    for (uint32_t k = 0; k < 3; ++k) {
      if (n > 10) {
        w[k] = LoadUnit<uint16_t>(px, k);
      } else if (n == 10) {
        w[k] = Group10Word(px, k);
      } else {
        w[k] = uint32_t{px[k]} << 8;
      }
    }
    streams.rCr.Push(w[2]);
    streams.gY.Push(w[1]);
    streams.bCb.Push(w[0]);
  }
  return streams.Store(crc);
}

namespace {

// A "QVARX" 4:2:2 word as the 16-bit MSB-aligned value: the low bits of 10- and 12-bit values
// come from the word's first byte.
template <uint32_t kBits>
uint32_t QVARX422Word(const uint8_t* p) {
  const uint32_t b0 = p[0], b1 = p[1];
  if constexpr (kBits == 8) return b1 << 8;
  if constexpr (kBits == 10) return (b1 << 8) + ((b0 & 3u) << 6);
  if constexpr (kBits == 12) return (b1 << 8) + ((b0 & 15u) << 4);
  return (b1 << 8) + b0;
}

#if defined(__SSE2__)
// Eight stored words as QVARX422Word gives them, lane by lane.
template <uint32_t kBits>
__m128i QVARX422Words(__m128i v) {
  if constexpr (kBits == 16) return v;
  const __m128i high = _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF00)));
  if constexpr (kBits == 8) return high;
  constexpr int kLowBits = kBits - 8;
  const __m128i low = _mm_and_si128(v, _mm_set1_epi16((1 << kLowBits) - 1));
  return _mm_or_si128(high, _mm_slli_epi16(low, 8 - kLowBits));
}

// The low and the high 16 bits of each 32-bit lane of two vectors, packed in lane order; the
// arithmetic shifts keep each value within the signed range the pack saturates to.
__m128i PackLowWords(__m128i a, __m128i b) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                         _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}
__m128i PackHighWords(__m128i a, __m128i b) {
  return _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}

// Eight pairs (64 bytes) split into eight Cb, sixteen Y and eight Cr words.
template <uint32_t kBits>
void SplitEightQVARX422Pairs(const uint8_t* px, uint16_t* cb, uint16_t* y, uint16_t* cr) {
  __m128i v[4];
  for (int k = 0; k < 4; ++k) {
    v[k] = QVARX422Words<kBits>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16 * k)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y), PackHighWords(v[0], v[1]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y + 8), PackHighWords(v[2], v[3]));
  const __m128i c01 = PackLowWords(v[0], v[1]);
  const __m128i c23 = PackLowWords(v[2], v[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), PackLowWords(c01, c23));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), PackHighWords(c01, c23));
}
#endif

// Pairs [Cb, Y0, Cr, Y1] in buffer order, a run of pairs at a time into each stream; a last
// unpaired pixel contributes its luma.
template <uint32_t kBits>
void FeedQVARX422(const uint8_t* data, uint64_t pixels, Streams& streams) {
  constexpr uint64_t kRun = 1024;
  uint16_t cb[kRun], y[2 * kRun], cr[kRun];
  const uint64_t pairs = pixels / 2;
  for (uint64_t first = 0; first < pairs; first += kRun) {
    const uint64_t run = pairs - first < kRun ? pairs - first : kRun;
    const uint8_t* px = data + 8 * first;
    uint64_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= run; i += 8, px += 64) {
      SplitEightQVARX422Pairs<kBits>(px, cb + i, y + 2 * i, cr + i);
    }
#endif
    for (; i < run; ++i, px += 8) {
      cb[i] = static_cast<uint16_t>(QVARX422Word<kBits>(px));
      y[2 * i] = static_cast<uint16_t>(QVARX422Word<kBits>(px + 2));
      cr[i] = static_cast<uint16_t>(QVARX422Word<kBits>(px + 4));
      y[2 * i + 1] = static_cast<uint16_t>(QVARX422Word<kBits>(px + 6));
    }
    streams.bCb.Append(cb, run);
    streams.gY.Append(y, 2 * run);
    streams.rCr.Append(cr, run);
  }
  if (pixels % 2 != 0) {
    const uint8_t* px = data + 8 * pairs;
    streams.bCb.Push(QVARX422Word<kBits>(px));
    streams.gY.Push(QVARX422Word<kBits>(px + 2));
  }
}

}  // namespace

// "QVARX" 4:2:2: per pixel a chroma word (Cb on even pixels, Cr on odd ones), then a luma word.
int32_t ChecksumQVARX422(const PXKT_Image& image, PXKT_CRC16& crc) {
  const uint64_t pixels = PixelCount(image);
  if (!Covers(image, PixelExtent(image) * 4)) return PxktResult::kErrMismatch;
  Streams streams(pixels, ChromaPlaneUnits(Sampling::Sampling422, pixels));
  switch (image.bitsPerComponent) {
    case 8:
      FeedQVARX422<8>(image.data, pixels, streams);
      break;
    case 10:
      FeedQVARX422<10>(image.data, pixels, streams);
      break;
    case 12:
      FeedQVARX422<12>(image.data, pixels, streams);
      break;
    default:
      FeedQVARX422<16>(image.data, pixels, streams);
      break;
  }
  return streams.Store(crc);
}

// "QVARX" 4:2:0: one unit [C, Y0, Y1] per pixel pair; the chroma of even rows is Cb, of odd
// rows Cr.
int32_t ChecksumQVARX420(const PXKT_Image& image, PXKT_CRC16& crc) {
  const uint32_t n = image.bitsPerComponent;
  const uint64_t pixels = PixelCount(image);
  const uint64_t units = pixels / 2;
  const uint64_t unitBytes = n <= 10 ? 4 : 6;
  if (!Covers(image, Extent{units} * unitBytes)) return PxktResult::kErrMismatch;
  // A frame one pixel wide has no pairs; count each unit as a row of its own.
  const uint64_t unitsPerRow = image.width >= 2 ? image.width / 2 : 1;
  Streams streams(pixels, ChromaPlaneUnits(Sampling::Sampling420, pixels));
  for (uint64_t u = 0; u < units; ++u) {
    const uint8_t* unit = image.data + unitBytes * u;
    uint32_t w[3];
    for (uint32_t k = 0; k < 3; ++k) {
      if (n > 10) {
        w[k] = LoadUnit<uint16_t>(unit, k);
      } else if (n == 10) {
        w[k] = Group10Word(unit, k);
      } else {
        w[k] = uint32_t{unit[k]} << 8;
      }
    }
    ((u / unitsPerRow) % 2 == 0 ? streams.bCb : streams.rCr).Push(w[0]);
    streams.gY.Push(w[1]);
    streams.gY.Push(w[2]);
  }
  return streams.Store(crc);
}

// Packed 4:2:2 pixel pairs [Cb, Y0, Cr, Y1].
int32_t ChecksumCbY0CrY1(const PXKT_Image& image, PXKT_CRC16& crc) {
  const uint32_t n = image.bitsPerComponent;
  const uint64_t pixels = PixelCount(image);
  if (!Covers(image, PixelExtent(image) * 2 * StorageBytes(n))) return PxktResult::kErrMismatch;
  Streams streams(pixels, ChromaPlaneUnits(Sampling::Sampling422, pixels));
  const auto feed = [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (uint64_t p = 0; p < pixels; ++p) {
      const uint64_t pair = 4 * (p / 2);
      if (p % 2 == 0 && p + 1 < pixels) {
        streams.bCb.Push(WidenStored(LoadUnit<T>(image.data, pair), n));
        streams.rCr.Push(WidenStored(LoadUnit<T>(image.data, pair + 2), n));
      }
      streams.gY.Push(WidenStored(LoadUnit<T>(image.data, pair + 1 + 2 * (p % 2)), n));
    }
  };
  if (n <= 8) {
    feed(UnitTag<uint8_t>{});
  } else {
    feed(UnitTag<uint16_t>{});
  }
  return streams.Store(crc);
}

namespace {

// `count` units of one plane from unit `first` on, widened a run at a time.
template <typename T>
void FeedPlane(const uint8_t* data, uint64_t first, uint64_t count, uint32_t n,
               ComponentStream& stream) {
  constexpr uint64_t kRun = 2048;
  uint16_t words[kRun];
  for (uint64_t done = 0; done < count; done += kRun) {
    const uint64_t run = count - done < kRun ? count - done : kRun;
    for (uint64_t i = 0; i < run; ++i) {
      words[i] = static_cast<uint16_t>(WidenStored(LoadUnit<T>(data, first + done + i), n));
    }
    stream.Append(words, run);
  }
}

}  // namespace

// Planar "YCbCr": the dense Y, Cb and Cr planes one after the other.
int32_t ChecksumPlanar(const PXKT_Image& image, PXKT_CRC16& crc) {
  const uint32_t n = image.bitsPerComponent;
  const uint64_t pixels = PixelCount(image);
  const uint64_t chroma = ChromaPlaneUnits(image.sampling, pixels);
  if (!Covers(image, (Extent{pixels} + 2 * Extent{chroma}) * StorageBytes(n)))
    return PxktResult::kErrMismatch;
  Streams streams(pixels, chroma);
  const auto feed = [&](auto tag) {
    using T = typename decltype(tag)::type;
    FeedPlane<T>(image.data, 0, pixels, n, streams.gY);
    FeedPlane<T>(image.data, pixels, chroma, n, streams.bCb);
    FeedPlane<T>(image.data, pixels + chroma, chroma, n, streams.rCr);
  };
  if (n <= 8) {
    feed(UnitTag<uint8_t>{});
  } else {
    feed(UnitTag<uint16_t>{});
  }
  return streams.Store(crc);
}

}  // namespace pxkt

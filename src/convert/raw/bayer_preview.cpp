#include "convert/raw/bayer_preview.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/raw/grey_runs.h"
#include "convert/raw/raw_qvarx_walk.h"
#include "engine/fast_paths.h"
#include "layout/group_codecs.h"

namespace pxkt {

namespace {

// The 8-bit values of a preview from the words a run holds: value(v) = v >> VS, and the mean of
// two greens ((a >> Pre) + (b >> Pre)) >> Post.
template <uint32_t VS, uint32_t Pre, uint32_t Post>
struct BayerValues {
  static constexpr int kValueShift = VS, kPre = Pre, kPost = Post;
  static uint32_t Value(uint32_t v) { return v >> VS; }
  static uint32_t Green(uint32_t a, uint32_t b) { return ((a >> Pre) + (b >> Pre)) >> Post; }
};

#if defined(__SSE2__)
// Four pixels from pixel i of a run on: the even lanes take the first form, the odd the second.
template <typename Values>
inline void BayerLanes(const uint32_t* e, const uint32_t* o, uint32_t i, uint8_t* out) {
  const auto load = [](const uint32_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i even = _mm_set_epi32(0, -1, 0, -1);
  const auto pick = [&](__m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(even, a), _mm_andnot_si128(even, b));
  };
  const __m128i e0 = load(e + i), e1 = load(e + i + 1), o0 = load(o + i), o1 = load(o + i + 1);
  const __m128i byte = _mm_set1_epi32(0xFF);
  const auto value = [&](__m128i v) {
    return _mm_and_si128(_mm_srli_epi32(v, Values::kValueShift), byte);
  };
  const __m128i ga = _mm_srli_epi32(pick(o0, o1), Values::kPre);
  const __m128i gb = _mm_srli_epi32(pick(e1, e0), Values::kPre);
  const __m128i g = _mm_and_si128(_mm_srli_epi32(_mm_add_epi32(ga, gb), Values::kPost), byte);
  const __m128i word = _mm_or_si128(_mm_or_si128(value(pick(o1, o0)), _mm_slli_epi32(g, 8)),
                                    _mm_slli_epi32(value(pick(e0, e1)), 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), word);
}
#endif

// The walk below a run of a line at a time: each run reads its samples and the next one of the
// row pair's two lines, then forms the pixels from the arrays. `t` of a pixel is the parity of
// its index in the frame. With an even width both lines of a pair start at the same parity and
// read the same two lines, so the second line's pixels are the first's.
template <uint32_t Kind, typename Values>
void BayerRuns(const PXKT_Image& source, uint8_t* out) {
  constexpr uint32_t kRun = kRawQVARXRun;
  uint32_t e[kRun + 1], o[kRun + 1];
  const uint64_t width = source.width;
  const uint64_t lineBytes = RawQVARXLineBytes(source.width, source.bitsPerComponent);
  const uint64_t outLine = 4 * width;
  const auto value = [](uint32_t v) { return Values::Value(v); };
  const auto green = [](uint32_t a, uint32_t b) { return Values::Green(a, b); };
  const auto pixel = [](uint8_t* at, uint32_t b, uint32_t g, uint32_t r) {
    if constexpr (kGreyWords) {
      // One little-endian word B, G, R, 0.
      const uint32_t word = (b & 0xFFu) | (g & 0xFFu) << 8 | (r & 0xFFu) << 16;
      std::memcpy(at, &word, 4);
    } else {
      at[0] = static_cast<uint8_t>(b);
      at[1] = static_cast<uint8_t>(g);
      at[2] = static_cast<uint8_t>(r);
      at[3] = 0;
    }
  };
  uint64_t index = 0;
  for (uint32_t y = 0; y < source.height; ++y, index += width) {
    if ((y & 1u) != 0 && width % 2 == 0) {
      std::memcpy(out, out - outLine, outLine);
      out += outLine;
      continue;
    }
    const uint32_t even = y & ~1u;
    const uint32_t odd = even + 1 < source.height ? even + 1 : even;
    const uint8_t* el = source.data + lineBytes * even;
    const uint8_t* ol = source.data + lineBytes * odd;
    for (uint64_t x = 0; x < width; x += kRun) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kRun, width - x));
      // The last sample of a row is its own right-hand neighbour.
      const uint32_t m = x + n < width ? n + 1 : n;
      ReadRawQVARXRun<Kind>(el, x, m, e);
      ReadRawQVARXRun<Kind>(ol, x, m, o);
      if (m == n) {
        e[n] = e[n - 1];
        o[n] = o[n - 1];
      }
      uint32_t i = 0;
      // The run's first pixel may take the second form; then pairs of the two forms.
      if (((index + x) & 1u) != 0) {
        pixel(out, value(o[0]), green(o[1], e[0]), value(e[1]));
        i = 1;
        out += 4;
      }
#if defined(__SSE2__)
      // Each lane reads its pixel's sample and the next, all within the run's n + 1.
      for (; i + 4 <= n; i += 4, out += 16) BayerLanes<Values>(e, o, i, out);
#endif
      for (; i + 2 <= n; i += 2, out += 8) {
        pixel(out, value(o[i + 1]), green(o[i], e[i + 1]), value(e[i]));
        pixel(out + 4, value(o[i + 1]), green(o[i + 2], e[i + 1]), value(e[i + 2]));
      }
      if (i < n) {
        pixel(out, value(o[i + 1]), green(o[i], e[i + 1]), value(e[i]));
        out += 4;
      }
    }
  }
}

}  // namespace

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
  if (FastPathsEnabled() && Covers(destination, FrameExtent(source, 4))) {
    // The destination takes every pixel, so no group can stop the walk.
    // The depth's branches taken once. Up to 10 bits the runs hold the group bytes (a 10-bit
    // sample's top byte), whose top six bits are a 6-bit sample.
    // Bands of whole row pairs: each starts at an even line and an even pixel index.
    return RawQVARXInRowBands(source, destination, 4, true,
                              [&](const PXKT_Image& band, uint8_t* out) {
                                if (n > 10) {
                                  BayerRuns<16, BayerValues<8, 0, 9>>(band, out);
                                } else if (n > 6) {
                                  BayerRuns<8, BayerValues<0, 0, 1>>(band, out);
                                } else {
                                  BayerRuns<8, BayerValues<2, 2, 1>>(band, out);
                                }
                              });
  }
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

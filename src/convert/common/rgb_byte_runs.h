// RGB of any depth to 8-bit YCbCr through the exact 8-bit lane kernels. The forward arithmetic
// rescales each component to the destination depth before the matrix, so at an 8-bit
// destination a pixel gives what its components rescaled to 8 bits give in the 8-bit to 8-bit
// kernels. A run of pixels is rescaled into a scratch row of packed RGB bytes (byte sources by
// the library's table of RescaleDepth's results, word sources by RescaleDepth's own shift) and
// the kernel converts that row, straight into the frame or, for a short run, into scratch output
// the caller copies out. A component of 2^fromBits or more rescales past a byte, outside what the
// kernels were checked on: a run holding one goes to the caller's other path.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_arithmetic.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/rescale_tables.h"

namespace pxkt {

// Pixels a scratch run holds: a multiple of every lane kernel's block (32 pixels).
inline constexpr uint64_t kByteRun = 256;
inline constexpr uint64_t kByteRunBlock = 32;

// One run's rescaled RGB bytes (with the 4 bytes the kernels read past their last pixel) and,
// for a run shorter than its padding, the kernel's output: packed bytes, or planes at 0,
// kByteRun and 2 kByteRun.
struct ByteRun {
  alignas(32) uint8_t rgb[3 * kByteRun + 32];
  alignas(32) uint8_t out[3 * kByteRun];
  // Runs left to the plain code untried after one that did not fit: sources with values beyond
  // their depth seldom have runs without one.
  uint32_t skip = 0;
};

// Runs skipped after one that does not fit.
inline constexpr uint32_t kByteRunSkip = 7;

// RescaleDepth(v, fromBits, 8) on storage S, for values below 2^fromBits.
template <typename S>
class RgbByteRescale {
 public:
  explicit RgbByteRescale(int fromBits) : from_(fromBits) {
    if (sizeof(S) == 1) {
      const uint32_t* t = RescaleTable8(fromBits, 8);
      if (t == nullptr || fromBits > 8) return;
      // Below 2^fromBits every result is a byte.
      for (uint32_t v = 0; v < 256; ++v) table_[v] = static_cast<uint8_t>(t[v]);
      valid_ = true;
      // The vector rows widen by trunc(v x factor + 1/2) in single precision; they are used only
      // where that gives the table's value for every value within the depth.
      if (fromBits < 8) {
        factor_ = detail::Factors().factor[fromBits][8];
        bool same = true;
        for (uint32_t v = 0; v < (1u << fromBits); ++v) {
          same = same && static_cast<uint32_t>(static_cast<int32_t>(
                             static_cast<float>(static_cast<int32_t>(v)) * factor_ + 0.5f)) == t[v];
        }
        widen_ = same;
      }
    } else {
      valid_ = fromBits > 8 && fromBits <= 16;
      shift_ = fromBits - 8;
    }
  }

  bool valid() const { return valid_; }

  // Pixels [0, n) of `Units`-unit RGB at `in` as packed bytes at `out`; false when one of their
  // components is 2^fromBits or more (then `out` holds no meaning).
  template <uint32_t Units>
  bool Run(const uint8_t* __restrict in, uint64_t n, uint8_t* __restrict out) const {
    if (!LeadFits<Units>(in, n)) return false;
    uint64_t all = 0;
    if constexpr (sizeof(S) == 1) {
      if (from_ == 8) {
        // RescaleDepth keeps 8-bit values: the components move as they are.
        if constexpr (Units == 3) {
          std::memcpy(out, in, 3 * n);
        } else {
          // Four bytes a pixel, the fourth overwritten by the next pixel or left in the slack.
          for (uint64_t i = 0; i < n; ++i) std::memcpy(out + 3 * i, in + 4 * i, 4);
        }
        return true;
      }
      uint64_t i = 0;
#if defined(__SSE2__)
      if (widen_) i = WidenBytes<Units>(in, n, out, all);
#endif
      for (; i < n; ++i) {
        const uint8_t r = in[Units * i], g = in[Units * i + 1], b = in[Units * i + 2];
        all |= r | g | b;
        out[3 * i] = table_[r];
        out[3 * i + 1] = table_[g];
        out[3 * i + 2] = table_[b];
      }
    } else {
      const uint32_t s = static_cast<uint32_t>(shift_);
      if constexpr (Units == 3) {
        uint32_t bits = 0;
        uint64_t j = 0;
#if defined(__SSE2__)
        // Sixteen units at a time; a unit beyond the depth fails the run whatever its byte.
        __m128i any = _mm_setzero_si128();
        const __m128i count = _mm_cvtsi32_si128(static_cast<int>(s));
        for (; j + 16 <= 3 * n; j += 16) {
          const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * j));
          const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * j + 16));
          any = _mm_or_si128(any, _mm_or_si128(a, b));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j),
                           _mm_packus_epi16(_mm_srl_epi16(a, count), _mm_srl_epi16(b, count)));
        }
        alignas(16) uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), any);
        for (const uint16_t v : lanes) bits |= v;
#endif
        for (; j < 3 * n; ++j) {
          uint16_t v;
          std::memcpy(&v, in + 2 * j, 2);
          bits |= v;
          out[j] = static_cast<uint8_t>(v >> s);
        }
        all = bits;
      } else {
        // A whole pixel a load; its three low words are the components.
        uint64_t bits = 0;
        uint64_t i = 0;
#if defined(__SSE2__)
        // Four pixels at a time: their bytes as RGBA, then each pixel's alpha squeezed out.
        __m128i any = _mm_setzero_si128();
        const __m128i count = _mm_cvtsi32_si128(static_cast<int>(s));
        const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        for (; i + 4 <= n; i += 4) {
          const __m128i a =
              _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * i)), colour);
          const __m128i b = _mm_and_si128(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * i + 16)), colour);
          any = _mm_or_si128(any, _mm_or_si128(a, b));
          const __m128i bytes = _mm_packus_epi16(_mm_srl_epi16(a, count), _mm_srl_epi16(b, count));
          alignas(16) uint64_t halves[2];
          _mm_store_si128(reinterpret_cast<__m128i*>(halves), bytes);
          for (int h = 0; h < 2; ++h) {
            const uint64_t pair = (halves[h] & 0xFFFFFFu) | ((halves[h] >> 8) & 0xFFFFFF000000u);
            std::memcpy(out + 3 * i + 6 * h, &pair, 8);
          }
        }
        alignas(16) uint16_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), any);
        for (const uint16_t v : lanes) bits |= v;
#endif
        for (; i < n; ++i) {
          uint64_t w;
          std::memcpy(&w, in + 8 * i, 8);
          bits |= w;
          const uint32_t packed = ((static_cast<uint32_t>(w) & 0xFFFFu) >> s) |
                                  ((static_cast<uint32_t>(w >> 16) & 0xFFFFu) >> s << 8) |
                                  ((static_cast<uint32_t>(w >> 32) & 0xFFFFu) >> s << 16);
          std::memcpy(out + 3 * i, &packed, 4);
        }
        all = (bits | (bits >> 16) | (bits >> 32)) & 0xFFFFu;
      }
    }
    // The components' bits together: every one is below 2^fromBits when these are.
    return (all >> from_) == 0;
  }

 private:
  // Pixels looked at before a run is rescaled.
  static constexpr uint64_t kLead = 16;

  // False when one of the first kLead pixels has a component of 2^fromBits or more: a source
  // with such values has them nearly everywhere, so its runs fail there, before any rescaling.
  template <uint32_t Units>
  bool LeadFits(const uint8_t* in, uint64_t n) const {
    if (from_ >= static_cast<int>(8 * sizeof(S))) return true;
    const uint64_t m = n < kLead ? n : kLead;
    uint32_t all = 0;
    for (uint64_t i = 0; i < m; ++i) {
      for (uint64_t c = 0; c < 3; ++c) {
        if constexpr (sizeof(S) == 1) {
          all |= in[Units * i + c];
        } else {
          all |= static_cast<uint32_t>(in[2 * (Units * i + c)]) |
                 (static_cast<uint32_t>(in[2 * (Units * i + c) + 1]) << 8);
        }
      }
    }
    return (all >> from_) == 0;
  }

#if defined(__SSE2__)
  // The widening of 16 bytes: each through single precision, trunc(v x factor + 1/2).
  __m128i WidenSixteen(__m128i raw) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128 f = _mm_set1_ps(factor_), half = _mm_set1_ps(0.5f);
    const auto widen = [&](__m128i v) {
      return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(v), f), half));
    };
    const __m128i low = _mm_unpacklo_epi8(raw, zero), high = _mm_unpackhi_epi8(raw, zero);
    const __m128i a =
        _mm_packs_epi32(widen(_mm_unpacklo_epi16(low, zero)), widen(_mm_unpackhi_epi16(low, zero)));
    const __m128i b = _mm_packs_epi32(widen(_mm_unpacklo_epi16(high, zero)),
                                      widen(_mm_unpackhi_epi16(high, zero)));
    return _mm_packus_epi16(a, b);
  }

  // The leading pixels of a run of bytes below 8 bits, 16 bytes at a time (the fourth unit of
  // a four-unit pixel is left out of the check and squeezed out of the result); returns how
  // many pixels it took and ORs their components into `all`.
  template <uint32_t Units>
  uint64_t WidenBytes(const uint8_t* __restrict in, uint64_t n, uint8_t* __restrict out,
                      uint64_t& all) const {
    __m128i any = _mm_setzero_si128();
    uint64_t i = 0;
    if constexpr (Units == 3) {
      uint64_t j = 0;
      for (; j + 16 <= 3 * n; j += 16) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j));
        any = _mm_or_si128(any, raw);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), WidenSixteen(raw));
      }
      i = j / 3;
      // The pixel cut by the last sixteen bytes goes again, whole, in the scalar loop.
    } else {
      const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
      for (; i + 4 <= n; i += 4) {
        const __m128i raw =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i)), colour);
        any = _mm_or_si128(any, raw);
        alignas(16) uint64_t halves[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(halves), WidenSixteen(raw));
        for (int h = 0; h < 2; ++h) {
          const uint64_t pair = (halves[h] & 0xFFFFFFu) | ((halves[h] >> 8) & 0xFFFFFF000000u);
          std::memcpy(out + 3 * i + 6 * h, &pair, 8);
        }
      }
    }
    alignas(16) uint8_t lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), any);
    for (const uint8_t v : lanes) all |= v;
    return i;
  }
#endif

  int from_;
  float factor_ = 1.0f;
  bool widen_ = false;
  int shift_ = 0;
  bool valid_ = false;
  uint8_t table_[256] = {};
};

// A row of `width` RGB pixels of `units` (3 or 4) units of S at `row`, in runs: each run whose
// components are in range is rescaled into `scratch.rgb`, padded with zeros to `padded` pixels (a
// multiple of kByteRunBlock), and handed to kernel(x, n, padded); each other run, and the
// kByteRunSkip runs after it, to plain(x, n). Runs start at even pixels. Every run gives the same
// bytes either way, so the choice is only one of speed.
template <typename S, typename Kernel, typename Plain>
void RunRescaledRgb(const RgbByteRescale<S>& rescale, uint32_t units, const uint8_t* row,
                    uint64_t width, ByteRun& scratch, Kernel kernel, Plain plain) {
  for (uint64_t x = 0; x < width; x += kByteRun) {
    const uint64_t n = width - x < kByteRun ? width - x : kByteRun;
    const uint8_t* in = row + x * units * sizeof(S);
    if (scratch.skip > 0) {
      --scratch.skip;
      plain(x, n);
      continue;
    }
    const bool fits = units == 4 ? rescale.template Run<4>(in, n, scratch.rgb)
                                 : rescale.template Run<3>(in, n, scratch.rgb);
    if (!fits) {
      scratch.skip = kByteRunSkip;
      plain(x, n);
      continue;
    }
    const uint64_t padded = (n + kByteRunBlock - 1) / kByteRunBlock * kByteRunBlock;
    std::memset(scratch.rgb + 3 * n, 0, 3 * (padded - n) + 4);
    kernel(x, n, padded);
  }
}

// The C rows, which take every unit they are given: they finish whatever a faster row leaves.
inline const FastKernels& CompletingKernels() {
  static const FastKernels c = CFastKernels();
  return c;
}

// `pixels` pixels of packed RGB bytes to Y, Cb, Cr bytes: packed at `y` when `cb` is null, else
// three planes.
inline void BytesTo444(const FastKernels& k, const RgbToYCbCr8Lanes& lanes, const uint8_t* rgb,
                       uint8_t* y, uint8_t* cb, uint8_t* cr, uint64_t pixels) {
  const uint64_t done = k.RGB8ToYCbCr444(rgb, y, cb, cr, pixels, lanes);
  if (done >= pixels) return;
  if (cb == nullptr) {
    CompletingKernels().RGB8ToYCbCr444(rgb + 3 * done, y + 3 * done, nullptr, nullptr,
                                       pixels - done, lanes);
  } else {
    CompletingKernels().RGB8ToYCbCr444(rgb + 3 * done, y + done, cb + done, cr + done,
                                       pixels - done, lanes);
  }
}

// `pixels` (even) pixels to their luma at `y` and, with `cb` not null, each pair's odd pixel's
// Cb and Cr.
inline void BytesToPairPlanes(const FastKernels& k, const RgbToYCbCr8Lanes& lanes,
                              const uint8_t* rgb, uint8_t* y, uint8_t* cb, uint8_t* cr,
                              uint64_t pixels) {
  const uint64_t pairs = pixels / 2;
  const uint64_t done = k.RGB8ToPlanar420(rgb, y, cb, cr, pairs, lanes);
  if (done >= pairs) return;
  CompletingKernels().RGB8ToPlanar420(rgb + 6 * done, y + 2 * done,
                                      cb != nullptr ? cb + done : nullptr,
                                      cr != nullptr ? cr + done : nullptr, pairs - done, lanes);
}

// `pixels` (even) pixels to "CbY0CrY1" bytes, each pair's chroma its even pixel's.
inline void BytesToCbY0CrY1(const FastKernels& k, const RgbToYCbCr8Lanes& lanes, const uint8_t* rgb,
                            uint8_t* out, uint64_t pixels) {
  const uint64_t pairs = pixels / 2;
  const uint64_t done = k.RGB8ToCbY0CrY1(rgb, out, pairs, lanes);
  if (done >= pairs) return;
  CompletingKernels().RGB8ToCbY0CrY1(rgb + 6 * done, out + 4 * done, pairs - done, lanes);
}

}  // namespace pxkt

#include "convert/raw/raw_to_grey.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/storage.h"
#include "convert/raw/grey_runs.h"
#include "convert/raw/raw_qvarx_walk.h"
#include "convert/ycbcr444/unit_runs.h"
#include "engine/fast_paths.h"
#include "engine/row_bands.h"
#include "layout/extent.h"
#include "layout/group_codecs.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

bool BothHaveData(const PXKT_Image& source, const PXKT_Image& destination) {
  return source.data != nullptr && destination.data != nullptr && source.size != 0 &&
         destination.size != 0;
}

const uint8_t* RawQVARXLine(const PXKT_Image& source, uint32_t y) {
  return source.data + RawQVARXLineBytes(source.width, source.bitsPerComponent) * y;
}

// The depth at which a raw "QVARX" sample is read: its byte, its 10-bit value or its word.
uint32_t RawQVARXReadDepth(uint32_t bits) { return bits <= 8 ? 8 : (bits <= 10 ? 10 : 16); }

// Samples [x, width) of one line to grey pixels at `out`, read at a fixed depth (so the sample
// read takes no branch): the byte of an 8-bit group, the 10-bit value of a 10-bit group, or the
// word. These are RawQVARXSample(line, x, bits) >> (16 - ReadDepth).
template <typename D, uint32_t ReadDepth, typename Rescale>
void GreyRow(const uint8_t* line, uint32_t x, uint32_t width, uint8_t* out,
             const Rescale& rescale) {
  for (; x < width; ++x, out += 3 * sizeof(D)) {
    uint32_t v;
    if constexpr (ReadDepth == 16) {
      v = LoadLe16(line + 2 * static_cast<uint64_t>(x));
    } else if constexpr (ReadDepth == 8) {
      v = line[4 * static_cast<uint64_t>(x / 3) + x % 3];
    } else {
      v = Group10Component(line + 4 * static_cast<uint64_t>(x / 3), x % 3);
    }
    const uint32_t g = rescale(v);
    StoreUnit<D>(out, 0, g);
    StoreUnit<D>(out, 1, g);
    StoreUnit<D>(out, 2, g);
  }
}

using GreyKernel = decltype(FastKernels::RawQVARXToGrey8);

// Writes grey run `values` of `count` pixels at `out` in storage D.
template <typename D>
void WriteGreyRun(uint8_t* out, const uint32_t* values, uint32_t count) {
  if constexpr (sizeof(D) == 1) {
    WriteGreyBytes(out, values, count);
  } else {
    WriteGreyWords(out, values, count);
  }
}

// GreyLines with the read depth and the depth change fixed: the kernel takes the bulk of a line
// where it applies, the rest goes a run at a time.
template <typename D, uint32_t Kind, typename Change>
void GreyRuns(const PXKT_Image& source, uint8_t* out, const Change& change, GreyKernel kernel) {
  if constexpr (sizeof(D) == 1 && (std::is_same<Change, ShiftChange>::value ||
                                   std::is_same<Change, SameChange>::value)) {
    // A narrowing to at most 8 bits keeps no bit below a sample's top byte: the grey pixel is a
    // function of that byte.
    constexpr uint32_t kBelow = Kind == 8 ? 0 : (Kind == 10 ? 2 : 8);
    const GreyTriples triples([&](uint32_t v) { return change(v << kBelow); });
    bool byTopByte = kBelow == 0;
    if constexpr (std::is_same<Change, ShiftChange>::value) byTopByte = change.shift >= int{kBelow};
    if (byTopByte) {
      for (uint32_t y = 0; y < source.height; ++y) {
        const uint8_t* line = RawQVARXLine(source, y);
        const uint64_t x = kernel != nullptr ? kernel(line, out, source.width) : 0;
        WriteGreyOfRawQVARXLine(out + 3 * x, line, x, source.width, Kind != 16, triples);
        out += 3 * uint64_t{source.width};
      }
      return;
    }
  }
  uint32_t values[kRawQVARXRun];
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* line = RawQVARXLine(source, y);
    uint64_t x = kernel != nullptr ? kernel(line, out, source.width) : 0;
    out += 3 * sizeof(D) * x;
    while (x < source.width) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kRawQVARXRun, source.width - x));
      ReadRawQVARXRun<Kind>(line, x, n, values);
      ApplyChange(change, values, n);
      WriteGreyRun<D>(out, values, n);
      out += 3 * sizeof(D) * n;
      x += n;
    }
  }
}

template <typename D>
void GreyLines(const PXKT_Image& source, uint8_t* out, uint32_t toDepth) {
  const uint32_t n = source.bitsPerComponent;
  const uint32_t from = RawQVARXReadDepth(n);
  // Grouped samples shown at 8 bits are the sample bytes themselves: the byte, or the top eight
  // bits of a 10-bit sample.
  const auto kernel =
      sizeof(D) == 1 && toDepth == 8 && n <= 10 ? ActiveFastKernels().RawQVARXToGrey8 : nullptr;
  const int to = static_cast<int>(toDepth);
  if (from == 8 && WithChange<uint8_t>(8, to, [&](const auto& change) {
        GreyRuns<D, 8>(source, out, change, kernel);
      })) {
    return;
  }
  if (from == 10 && WithChange<uint16_t>(10, to, [&](const auto& change) {
        GreyRuns<D, 10>(source, out, change, kernel);
      })) {
    return;
  }
  if (from == 16 && WithChange<uint16_t>(16, to, [&](const auto& change) {
        GreyRuns<D, 16>(source, out, change, kernel);
      })) {
    return;
  }
  const UnitRescale<uint16_t> rescale(static_cast<int>(from), static_cast<int>(toDepth));
  const UnitRescale<uint8_t> bytes(static_cast<int>(from), static_cast<int>(toDepth));
  size_t o = 0;
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* line = RawQVARXLine(source, y);
    uint32_t x = 0;
    if (kernel != nullptr) {
      x = static_cast<uint32_t>(kernel(line, out + o, source.width));
      o += 3 * static_cast<size_t>(x);
    }
    if (FastPathsEnabled()) {
      uint8_t* const at = out + o * sizeof(D);
      if (from == 8) {
        GreyRow<D, 8>(line, x, source.width, at, bytes);
      } else if (from == 10) {
        GreyRow<D, 10>(line, x, source.width, at, rescale);
      } else {
        GreyRow<D, 16>(line, x, source.width, at, rescale);
      }
      o += 3 * static_cast<size_t>(source.width - x);
      continue;
    }
    for (; x < source.width; ++x, o += 3) {
      const uint32_t v = RawQVARXSample(line, x, n) >> (16 - from);
      const uint32_t g = rescale(v);
      StoreUnit<D>(out, o, g);
      StoreUnit<D>(out, o + 1, g);
      StoreUnit<D>(out, o + 2, g);
    }
  }
}

// Top `bits` bits of `bytes` bytes read most significant first.
uint32_t TopBits(const uint8_t* p, uint32_t bytes, uint32_t bits) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return (v >> (8 * bytes - bits)) & ((1u << bits) - 1);
}

// floor(x / d) for x < 2^24 and 0 < d < 2^16 as a multiply and a shift: with 2^(l-1) < d <= 2^l
// and m = ceil(2^(24 + l) / d), m * d exceeds 2^(24 + l) by less than 2^l, which makes
// floor(x * m / 2^(24 + l)) equal to floor(x / d) for every x below 2^24.
class ExactDivision {
 public:
  explicit ExactDivision(uint32_t d) {
    uint32_t l = 0;
    while ((uint64_t{1} << l) < d) ++l;
    shift_ = 24 + l;
    m_ = ((uint64_t{1} << shift_) + d - 1) / d;
  }
  uint32_t operator()(uint32_t x) const { return static_cast<uint32_t>((x * m_) >> shift_); }

 private:
  uint64_t m_;
  uint32_t shift_;
};

// Grey pixels of `count` bytes that are their own grey values: the byte row takes the bulk.
void WriteGreyOfOwnBytes(uint8_t* out, const uint8_t* in, uint64_t count, const GreyTriples& t) {
  const auto row = ActiveFastKernels().BytesToGrey8;
  const uint64_t done = row != nullptr ? row(in, out, count) : 0;
  WriteGreyOfBytes<1>(out + 3 * done, in + done, count - done, t);
}

// TopBits(sample, b, n) * 255 / maxValue for `count` samples of b bytes, in bands of `lines`
// lines: byte samples through a table of their grey pixels (8-bit ones through the byte row), wider
// ones eight at a time through WordGreyScale's high multiply in lanes and the rest through a table
// of the grey value of every sample value. The tables are made once and only read by the bands.
void SamplesToGreyRuns(const uint8_t* in, uint32_t b, uint32_t n, uint32_t maxValue, uint64_t count,
                       uint8_t* out, uint64_t lines) {
  const ExactDivision divide(maxValue);
  const uint32_t drop = 8 * b - n;
  if (b == 1) {
    const GreyTriples triples([&](uint32_t v) { return divide((v >> drop & maxValue) * 255); });
    RunInShareBands(count, lines, [&](uint64_t first, uint64_t run) {
      // An 8-bit sample is its own grey value.
      if (n == 8) {
        WriteGreyOfOwnBytes(out + 3 * first, in + first, run, triples);
      } else {
        WriteGreyOfBytes<1>(out + 3 * first, in + first, run, triples);
      }
    });
    return;
  }
  std::vector<uint8_t> grey(maxValue + 1);
  for (uint32_t v = 0; v <= maxValue; ++v) grey[v] = static_cast<uint8_t>(divide(v * 255));
  const GreyTriples triples([](uint32_t v) { return v; });
  const uint8_t* const table = grey.data();
  RunInShareBands(count, lines, [&](uint64_t first, uint64_t run) {
    // Band-local addresses here and below: a byte store may alias what a band reads by reference.
    const uint8_t* const from = in + 2 * first;
    const uint8_t* const values = table;
    const uint32_t down = drop, mask = maxValue;
    const GreyTriples& t = triples;
    const auto value = [=](uint64_t i) {
      return values[(uint32_t{from[2 * i]} << 8 | from[2 * i + 1]) >> down & mask];
    };
    uint8_t* o = out + 3 * first;
    uint64_t i = 0;
#if defined(__SSE2__)
    // Eight samples a step while a sample follows them: the big-endian words turned, their top
    // bits taken, each grey value computed in the lanes and written as its pixel's three bytes.
    const __m128i downBy = _mm_cvtsi32_si128(static_cast<int>(down));
    const __m128i keep = _mm_set1_epi16(static_cast<short>(mask));
    const WordGreyScale scale = WordGreyScaleOf(n);
    const __m128i m = _mm_set1_epi16(static_cast<short>(scale.m));
    const __m128i shiftBy = _mm_cvtsi32_si128(scale.shift);
    for (; i + 9 <= run; i += 8, o += 24) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i));
      const __m128i turned = _mm_or_si128(_mm_slli_epi16(w, 8), _mm_srli_epi16(w, 8));
      const __m128i v = _mm_and_si128(_mm_srl_epi16(turned, downBy), keep);
      const __m128i grey = _mm_srl_epi16(_mm_mulhi_epu16(v, m), shiftBy);
      const __m128i zero = _mm_setzero_si128();
      StoreThreeByteLanes(GreyPixelLanes(_mm_unpacklo_epi16(grey, zero)), o);
      StoreThreeByteLanes(GreyPixelLanes(_mm_unpackhi_epi16(grey, zero)), o + 12);
    }
#endif
    if constexpr (kGreyWords) {
      for (; i + 1 < run; ++i, o += 3) t.WriteWide(o, value(i));
    }
    for (; i < run; ++i, o += 3) t.Write(o, value(i));
  });
}

struct TalvikGroup {
  uint32_t samples;
  uint32_t bytes;
};

// Samples and bytes per group; the first bytes of a group are its samples' top bytes in order.
bool TalvikGroupOf(uint32_t bits, TalvikGroup& group) {
  switch (bits) {
    case 8:
      group = {1, 1};
      return true;
    case 10:
      group = {4, 5};
      return true;
    case 12:
      group = {2, 3};
      return true;
    case 16:
      group = {1, 2};
      return true;
    default:
      return false;
  }
}

void WriteGrey3(uint8_t* out, uint32_t g) { out[0] = out[1] = out[2] = static_cast<uint8_t>(g); }

// Every line of a raw "QVARX" frame in runs read at kind Kind: write(out, values, count) stores a
// run of `count` samples at `out`, `pixelBytes` destination bytes a sample, in buffer order.
template <uint32_t Kind, typename Write>
void RawQVARXRuns(const PXKT_Image& source, uint8_t* out, uint32_t pixelBytes, Write write) {
  uint32_t values[kRawQVARXRun];
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* line = RawQVARXLine(source, y);
    for (uint64_t x = 0; x < source.width; x += kRawQVARXRun) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kRawQVARXRun, source.width - x));
      ReadRawQVARXRun<Kind>(line, x, n, values);
      write(out, values, n);
      out += uint64_t{pixelBytes} * n;
    }
  }
}

// Grey pixels of the top bytes of `groups` groups of Samples samples in Bytes bytes. Every group
// but the last with whole-word stores: a sample always follows.
template <uint32_t Samples, uint32_t Bytes>
void TalvikGroupRuns(const uint8_t* g, uint64_t groups, uint8_t* out) {
  if (groups == 0) return;
  for (uint64_t k = 0; k + 1 < groups; ++k, g += Bytes, out += 3 * Samples) {
    for (uint32_t j = 0; j < Samples; ++j) {
      if constexpr (kGreyWords) {
        const uint32_t pixel = uint32_t{g[j]} * 0x010101u;
        std::memcpy(out + 3 * j, &pixel, 4);
      } else {
        WriteGrey3(out + 3 * j, g[j]);
      }
    }
  }
  for (uint32_t j = 0; j < Samples; ++j) WriteGrey3(out + 3 * j, g[j]);
}

#if defined(__SSE2__)
// Four 10-bit groups as twelve little-endian MSB-aligned words: group j's words c << 6 at
// out + 6j in one 8-byte store whose last word the next store, or the next group, overwrites.
inline void Unpack10Groups4(const uint8_t* g, uint8_t* out) {
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g));
  const auto bits = [&w](int right, uint32_t mask) {
    return _mm_and_si128(_mm_srli_epi32(w, right), _mm_set1_epi32(static_cast<int>(mask)));
  };
  // Words 0 and 1 of each group in its 32-bit lane: byte k to bits 8k + 8, its two low bits
  // from the fourth byte below them.
  const __m128i a =
      _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0xFF)), 8),
                                _mm_slli_epi32(_mm_and_si128(w, _mm_set1_epi32(0xFF00)), 16)),
                   _mm_or_si128(bits(18, 0xC0u), bits(4, 0xC00000u)));
  // Word 2 in the low half of the lane.
  const __m128i b = _mm_or_si128(bits(8, 0xFF00u), bits(22, 0xC0u));
  const __m128i lo = _mm_unpacklo_epi32(a, b), hi = _mm_unpackhi_epi32(a, b);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), lo);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_srli_si128(lo, 8));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 12), hi);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 18), _mm_srli_si128(hi, 8));
}
#endif

}  // namespace

int32_t RawQVARXToGreyBand(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t n = source.bitsPerComponent;
  const uint64_t pixels = PixelCount(source);
  const Extent lines = ExtentOf(RawQVARXLineBytes(source.width, n), source.height);
  const Extent outBytes = ExtentOf(pixels, 3, StorageBytes(destination.bitsPerComponent));
  if (source.size < pixels || source.size < lines || !Covers(source, lines) ||
      !Covers(destination, outBytes)) {
    return PxktResult::kErrMismatch;
  }
  if (n > 8 && n <= 10 && source.size < ExtentOf(pixels, 4) / 3) return PxktResult::kErrMismatch;
  DispatchStorage(n, destination.bitsPerComponent, [&](auto, auto d) {
    using D = typename decltype(d)::type;
    GreyLines<D>(source, destination.data, destination.bitsPerComponent);
  });
  return PxktResult::kOk;
}

int32_t ConvertRawQVARXToGrey(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t line = RawQVARXLineBytes(source.width, source.bitsPerComponent);
  if (line > UINT32_MAX || !Covers(source, ExtentOf(line, source.height))) {
    return PxktResult::kErrMismatch;
  }
  const uint32_t pixelBytes = 3 * StorageBytes(destination.bitsPerComponent);
  return RunInRowBands(RawQVARXToGreyBand, source, destination, static_cast<uint32_t>(line),
                       pixelBytes, false);
}

int32_t SamplesToGrey8(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t n = source.bitsPerComponent;
  const uint64_t pixels = PixelCount(source);
  if (source.data == nullptr || destination.data == nullptr || source.size < pixels || n == 0 ||
      n > 16) {
    return PxktResult::kErrMismatch;
  }
  const uint32_t b = (n + 7) / 8;
  // Samples that do not lie wholly inside the source are not converted.
  const uint64_t converted = std::min<uint64_t>(pixels, source.size / b);
  if (destination.size < ExtentOf(converted, 3)) return PxktResult::kErrMismatch;
  const uint32_t maxValue = (1u << n) - 1;
  if (FastPathsEnabled()) {
    SamplesToGreyRuns(source.data, b, n, maxValue, converted, destination.data, source.height);
    return PxktResult::kOk;
  }
  for (uint64_t i = 0; i < converted; ++i) {
    WriteGrey3(destination.data + 3 * i, TopBits(source.data + b * i, b, n) * 255 / maxValue);
  }
  return PxktResult::kOk;
}

int32_t TalvikRawToGrey8(const PXKT_Image& source, PXKT_Image& destination) {
  TalvikGroup group;
  if (source.data == nullptr || destination.data == nullptr ||
      !TalvikGroupOf(source.bitsPerComponent, group)) {
    return PxktResult::kErrMismatch;
  }
  // Trailing samples that do not fill a group are not converted.
  const uint64_t groups = PixelCount(source) / group.samples;
  if (source.size < ExtentOf(groups, group.bytes) ||
      destination.size < ExtentOf(groups, 3, group.samples)) {
    return PxktResult::kErrMismatch;
  }
  uint8_t* out = destination.data;
  if (FastPathsEnabled()) {
    // Runs of whole groups: the top bytes of their samples, then the grey pixels.
    const GreyTriples triples([](uint32_t v) { return v; });
    RunInShareBands(groups, source.height, [&](uint64_t first, uint64_t count) {
      const uint8_t* in = source.data + group.bytes * first;
      uint8_t* at = out + 3 * group.samples * first;
      if (group.samples == 1) {
        if (group.bytes == 1) {
          WriteGreyOfOwnBytes(at, in, count, triples);
        } else {
          WriteGreyOfBytes<2>(at, in, count, triples);
        }
      } else if (group.samples == 2) {
        TalvikGroupRuns<2, 3>(in, count, at);
      } else {
        TalvikGroupRuns<4, 5>(in, count, at);
      }
    });
    return PxktResult::kOk;
  }
  for (uint64_t k = 0; k < groups; ++k) {
    const uint8_t* g = source.data + group.bytes * k;
    for (uint32_t j = 0; j < group.samples; ++j, out += 3) WriteGrey3(out, g[j]);
  }
  return PxktResult::kOk;
}

int32_t PlainRawToBGRA8(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t unit = StorageBytes(source.bitsPerComponent);
  const uint64_t pixels = PixelCount(source);
  if (!BothHaveData(source, destination) ||
      destination.size < ExtentOf(source.size, unit == 1 ? 4 : 2) || destination.size % 4 != 0 ||
      source.width == 0) {
    return PxktResult::kErrMismatch;
  }
  if (source.size < ExtentOf(pixels, unit) || destination.size < ExtentOf(pixels, 4)) {
    return PxktResult::kErrMismatch;
  }
  // The high byte of a word is the sample's top byte.
  if (FastPathsEnabled() && kGreyWords) {
    const uint8_t* top = source.data + unit - 1;
    RunInPixelBands(source.width, source.height, [&](uint64_t first, uint64_t count) {
      const uint64_t step = unit;
      const uint8_t* const from = top + step * first;
      uint8_t* const into = destination.data + 4 * first;
      for (uint64_t i = 0; i < count; ++i) {
        const uint32_t pixel = uint32_t{from[step * i]} * 0x010101u;
        std::memcpy(into + 4 * i, &pixel, 4);
      }
    });
    return PxktResult::kOk;
  }
  for (uint64_t i = 0; i < pixels; ++i) {
    uint8_t* q = destination.data + 4 * i;
    WriteGrey3(q, source.data[unit * i + unit - 1]);
    q[3] = 0;
  }
  return PxktResult::kOk;
}

int32_t PlainRawToGrey8(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t unit = StorageBytes(source.bitsPerComponent);
  const uint64_t pixels = PixelCount(source);
  if (!BothHaveData(source, destination) ||
      ExtentOf(destination.size, unit) < ExtentOf(source.size, 3) || destination.size % 3 != 0 ||
      source.width == 0) {
    return PxktResult::kErrMismatch;
  }
  if (source.size < ExtentOf(pixels, unit) || destination.size < ExtentOf(pixels, 3)) {
    return PxktResult::kErrMismatch;
  }
  const int from = static_cast<int>(EffectiveDepth(source));
  const int to = destination.bitsPerComponent;
  bool ran = false;
  DispatchStorage(source.bitsPerComponent, 8, [&](auto s, auto) {
    using S = typename decltype(s)::type;
    ran = WithChange<S>(from, to, [&](const auto& change) {
      RunInPixelBands(source.width, source.height, [&](uint64_t start, uint64_t count) {
        uint32_t grey[kUnitRun];
        ForEachRun(count, [&](uint64_t first, uint32_t run) {
          first += start;
          GatherUnits<S, 1>(source.data, first, run, grey);
          ApplyChange(change, grey, run);
          WriteGreyBytes(destination.data + 3 * first, grey, run);
        });
      });
    });
  });
  if (ran) return PxktResult::kOk;
  DispatchStorage(source.bitsPerComponent, 8, [&](auto s, auto) {
    using S = typename decltype(s)::type;
    const UnitRescale<S> rescale(from, to);
    for (uint64_t i = 0; i < pixels; ++i) {
      WriteGrey3(destination.data + 3 * i, rescale(LoadUnit<S>(source.data, i)));
    }
  });
  return PxktResult::kOk;
}

int32_t RawQVARXToGreyMSB8(const PXKT_Image& source, PXKT_Image& destination) {
  if (!BothHaveData(source, destination) || destination.size <= source.size ||
      destination.size % 3 != 0 || source.width == 0) {
    return PxktResult::kErrMismatch;
  }
  if (!CoversRawQVARXLines(source)) return PxktResult::kErrMismatch;
  const uint32_t n = source.bitsPerComponent;
  // A 6-bit sample is its byte's top six bits; every other depth shows its top byte.
  const uint32_t shift = n <= 6 ? 10 : 8;
  if (FastPathsEnabled() && Covers(destination, FrameExtent(source, 3))) {
    // The destination takes every sample, so no group can stop the walk. Up to 10 bits the top
    // byte of a sample is its group byte.
    const uint32_t drop = n <= 6 ? 2 : 0;
    const GreyTriples triples([drop](uint32_t v) { return v >> drop; });
    return RawQVARXInRowBands(
        source, destination, 3, false, [&](const PXKT_Image& band, uint8_t* out) {
          for (uint32_t y = 0; y < band.height; ++y, out += 3 * uint64_t{band.width}) {
            WriteGreyOfRawQVARXLine(out, RawQVARXLine(band, y), 0, band.width, n <= 10, triples);
          }
        });
  }
  return WalkRawQVARX(source, destination, 3, [&](uint32_t y, uint32_t x, uint8_t* out) {
    WriteGrey3(out, RawQVARXSample(RawQVARXLine(source, y), x, n) >> shift);
  });
}

int32_t RawQVARXToGrey16(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t n = source.bitsPerComponent;
  const bool grouped8or10 = n > 6 && n <= 10;
  if (grouped8or10 && source.size % 4 != 0) return PxktResult::kErrMismatch;
  if (!CoversRawQVARXLines(source)) return PxktResult::kErrMismatch;
  // The 6, 12 and 16-bit forms check the destination up front; the others as they walk.
  if (!grouped8or10 && !Covers(destination, FrameExtent(source, 6))) {
    return PxktResult::kErrFailed;
  }
  const uint32_t mask = n <= 6 ? 0xFC00u : 0xFFFFu;
  if (FastPathsEnabled() && Covers(destination, FrameExtent(source, 6))) {
    // The destination takes every sample, so no group can stop the walk.
    const auto write = [](uint8_t* out, uint32_t* v, uint32_t count) {
      WriteGreyWords(out, v, count);
    };
    return RawQVARXInRowBands(
        source, destination, 6, false, [&](const PXKT_Image& band, uint8_t* out) {
          if (n > 10) {
            RawQVARXRuns<16>(band, out, 6, write);
          } else if (n > 8) {
            RawQVARXRuns<10>(band, out, 6, [&](uint8_t* at, uint32_t* v, uint32_t count) {
              for (uint32_t i = 0; i < count; ++i) v[i] <<= 6;
              write(at, v, count);
            });
          } else {
            RawQVARXRuns<8>(band, out, 6, [&](uint8_t* at, uint32_t* v, uint32_t count) {
              for (uint32_t i = 0; i < count; ++i) v[i] = v[i] << 8 & mask;
              write(at, v, count);
            });
          }
        });
  }
  return WalkRawQVARX(source, destination, 6, [&](uint32_t y, uint32_t x, uint8_t* out) {
    const uint32_t word = RawQVARXSample(RawQVARXLine(source, y), x, n) & mask;
    StoreLe16(out, word);
    StoreLe16(out + 2, word);
    StoreLe16(out + 4, word);
  });
}

int32_t RawQVARXToPlainRaw(const PXKT_Image& source, PXKT_Image& destination) {
  if (!BothHaveData(source, destination) || source.width == 0) return PxktResult::kErrMismatch;
  const uint32_t n = source.bitsPerComponent;
  if (n > 10) {
    if (source.size != destination.size) return PxktResult::kErrMismatch;
    std::memcpy(destination.data, source.data, source.size);
    return PxktResult::kOk;
  }
  const uint32_t unit = n <= 8 ? 1 : 2;
  if (!CoversRawQVARXLines(source) || destination.size < FrameExtent(source, unit)) {
    return PxktResult::kErrMismatch;
  }
  if (FastPathsEnabled() && kGreyWords) {
    // Group by group: a whole group's samples in one store whose spare bytes the next group's
    // store overwrites, while a group follows on the line.
    const uint64_t whole = source.width / 3, rest = source.width % 3;
    return RawQVARXInRowBands(
        source, destination, unit, false, [&](const PXKT_Image& band, uint8_t* out) {
          for (uint32_t y = 0; y < band.height; ++y) {
            const uint8_t* g = RawQVARXLine(band, y);
            const uint64_t last = rest != 0 ? whole : whole - 1;
            if (unit == 1) {
              for (uint64_t k = 0; k < last; ++k, g += 4, out += 3) std::memcpy(out, g, 4);
              for (uint32_t j = 0; j < (rest != 0 ? rest : 3); ++j) *out++ = g[j];
              continue;
            }
            uint64_t k = 0;
#if defined(__SSE2__)
            // Four groups at a time while a group follows them.
            for (; k + 4 <= last; k += 4, g += 16, out += 24) Unpack10Groups4(g, out);
#endif
            for (; k < last; ++k, g += 4, out += 6) {
              const Group10 v = DecodeGroup10(g);
              const uint64_t words =
                  uint64_t{v.c0 << 6} | uint64_t{v.c1 << 6} << 16 | uint64_t{v.c2 << 6} << 32;
              std::memcpy(out, &words, 8);
            }
            for (uint32_t j = 0; j < (rest != 0 ? rest : 3); ++j, out += 2) {
              StoreLe16(out, Group10Component(g, j) << 6);
            }
          }
        });
  }
  size_t o = 0;
  for (uint32_t y = 0; y < source.height; ++y) {
    const uint8_t* line = RawQVARXLine(source, y);
    for (uint32_t x = 0; x < source.width; ++x, ++o) {
      const uint32_t word = RawQVARXSample(line, x, n);
      if (unit == 1) {
        destination.data[o] = static_cast<uint8_t>(word >> 8);
      } else {
        StoreUnit<uint16_t>(destination.data, o, word);
      }
    }
  }
  return PxktResult::kOk;
}

}  // namespace pxkt

// The AVX2 colour block rows against the C rows on the inputs random rows seldom meet: every
// triple of the values a clamp or a depth turns on, and values chosen so that a rounding step
// sees a fraction as near a half as the depth allows, from above and from below, negative
// full-range chroma quotients included, and the rescale products around 2^23 and 2^31.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "convert/common/colour_blocks.h"
#include "convert/common/exact_rounding.h"
#include "convert/common/fast_kernels.h"
#include "engine/fast_paths.h"

namespace pxkt_test {
namespace {

using pxkt::RgbToYCbCrBlockForm;
using pxkt::YCbCrToRgbBlockForm;

// Three planes of component values, whole blocks of eight.
struct Triples {
  std::vector<uint16_t> a, b, c;

  void Add(uint32_t x, uint32_t y, uint32_t z) {
    a.push_back(static_cast<uint16_t>(x));
    b.push_back(static_cast<uint16_t>(y));
    c.push_back(static_cast<uint16_t>(z));
  }
  // Each value of `first` with the values of `second` and `third` in turn.
  void Rotate(const std::vector<uint32_t>& first, const std::vector<uint32_t>& second,
              const std::vector<uint32_t>& third) {
    for (size_t i = 0; i < first.size(); ++i) {
      for (size_t j = 0; j < second.size(); ++j)
        Add(first[i], second[j], third[(i + j) % third.size()]);
    }
  }
  void Every(const std::vector<uint32_t>& v) {
    for (uint32_t x : v) {
      for (uint32_t y : v) {
        for (uint32_t z : v) Add(x, y, z);
      }
    }
  }
  size_t Padded() {
    while (a.size() % 8 != 0) Add(0, 0, 0);
    return a.size();
  }
};

uint32_t Half(int bits) { return uint32_t{1} << (bits - 1); }
uint32_t Max(int bits) { return (uint32_t{1} << bits) - 1; }

// The values around 0, the chroma zero, the depth's maximum, the 15-bit boundary (where 1-bit
// values widened to 16 bits pass 2^31) and 65535.
std::vector<uint32_t> EdgeValues(int bits) {
  const int64_t half = Half(bits), max = Max(bits);
  std::vector<uint32_t> v;
  for (int64_t x :
       {int64_t{0}, int64_t{1}, half - 1, half, half + 1, max - 1, max, max + 1, int64_t{32767},
        int64_t{32768}, int64_t{32769}, int64_t{65534}, int64_t{65535}}) {
    if (x >= 0 && x <= 65535 && std::find(v.begin(), v.end(), x) == v.end())
      v.push_back(static_cast<uint32_t>(x));
  }
  return v;
}

double HalfDistance(double x) { return std::fabs(x - std::floor(x) - 0.5); }

// The `keep` values of [first, last] whose `value(v)` lies nearest a half of an integer.
template <typename Value>
std::vector<uint32_t> NearestHalves(uint32_t first, uint32_t last, size_t keep, Value value) {
  std::vector<std::pair<double, uint32_t>> scored;
  for (uint32_t v = first; v <= last; ++v) scored.push_back({HalfDistance(value(v)), v});
  keep = std::min(keep, scored.size());
  std::partial_sort(scored.begin(), scored.begin() + static_cast<ptrdiff_t>(keep), scored.end());
  std::vector<uint32_t> best;
  for (size_t i = 0; i < keep; ++i) best.push_back(scored[i].second);
  return best;
}

// Random triples of 16-bit values, the `keep` ones whose `value(x, y, z)` lies nearest a half.
template <typename Value>
void AddNearestHalves(Triples& t, size_t keep, uint32_t seed, Value value) {
  uint64_t s = 0x9E3779B97F4A7C15ull ^ seed;
  const auto next = [&s] {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<uint32_t>(s >> 20);
  };
  std::vector<std::pair<double, uint64_t>> scored;
  for (int i = 0; i < 1 << 14; ++i) {
    // Half the triples below 2^10, half anywhere in 16 bits.
    const uint32_t mask = i % 2 == 0 ? 0xFFFF : 0x3FF;
    const uint32_t x = next() & mask, y = next() & mask, z = next() & mask;
    scored.push_back({HalfDistance(value(x, y, z)), (uint64_t{x} << 32) | (y << 16) | z});
  }
  std::partial_sort(scored.begin(), scored.begin() + static_cast<ptrdiff_t>(keep), scored.end());
  for (size_t i = 0; i < keep; ++i) {
    const uint64_t v = scored[i].second;
    t.Add(static_cast<uint32_t>(v >> 32), (v >> 16) & 0xFFFF, v & 0xFFFF);
  }
}

const pxkt::FastKernels& Avx2Rows() {
  static const pxkt::FastKernels rows = pxkt::Avx2FastKernels();
  return rows;
}

std::string FormName(uint32_t colorimetry, bool full, int from, int to) {
  return "colorimetry " + std::to_string(colorimetry) + (full ? ", full range, " : ", limited, ") +
         std::to_string(from) + " to " + std::to_string(to) + " bits";
}

// The depth pairs of the value searches: same depth, widening (with the 2^23 and 2^31 products
// of narrow sources), narrowing, and the 1- to 3-bit depths whose luma offset is a fraction.
constexpr std::pair<int, int> kSearchDepths[] = {{8, 8},   {10, 10}, {16, 16}, {8, 10}, {8, 16},
                                                 {10, 16}, {6, 16},  {1, 16},  {2, 16}, {3, 8},
                                                 {16, 8},  {12, 10}, {16, 1}};

// The planes through both rows; every pixel is taken by the vector lanes, and the first differing
// pixel is reported.
template <typename Form, typename Row>
void ExpectSameAsC(Row avx2, Row c, const Form& form, Triples& t, bool chroma,
                   const std::string& what) {
  const size_t n = t.Padded();
  std::vector<uint16_t> fast[3], plain[3];
  for (int i = 0; i < 3; ++i) {
    fast[i].assign(n, 0xAAAA);
    plain[i].assign(n, 0xAAAA);
  }
  const auto outputs = [chroma](std::vector<uint16_t>* o, int i) {
    return i == 0 || chroma ? o[i].data() : nullptr;
  };
  EXPECT_EQ(avx2(t.a.data(), t.b.data(), t.c.data(), outputs(fast, 0), outputs(fast, 1),
                 outputs(fast, 2), n, form),
            n)
      << what;
  c(t.a.data(), t.b.data(), t.c.data(), outputs(plain, 0), outputs(plain, 1), outputs(plain, 2), n,
    form);
  for (size_t p = 0; p < n; ++p) {
    if (fast[0][p] == plain[0][p] && fast[1][p] == plain[1][p] && fast[2][p] == plain[2][p])
      continue;
    ADD_FAILURE() << what << ": input " << t.a[p] << ", " << t.b[p] << ", " << t.c[p] << " gives "
                  << fast[0][p] << ", " << fast[1][p] << ", " << fast[2][p] << ", the C row "
                  << plain[0][p] << ", " << plain[1][p] << ", " << plain[2][p];
    return;
  }
}

// The inputs of one inverse form that a rounding or clamp step turns on, by what they reach.
std::vector<std::pair<const char*, Triples>> InverseCases(const YCbCrToRgbBlockForm& k, int bits) {
  const pxkt::YCbCrToRgbForm& m = k.matrix;
  const uint32_t half = Half(bits), top = std::min<uint32_t>(65535, 2 * Max(bits) + 1);
  const auto chroma = [&m](uint32_t v) { return m.ChromaOffset(static_cast<int32_t>(v)); };
  std::vector<std::pair<const char*, Triples>> cases;

  Triples luma;  // the limited-range luma expansion
  const std::vector<uint32_t> y = NearestHalves(0, 65535, 24, [&k](uint32_t v) {
    return (static_cast<double>(v) - k.lumaOffset) * k.expandY;
  });
  luma.Rotate(y, {half}, {half, half + 1});
  cases.push_back({"luma terms at a half", luma});

  Triples offsets;  // the limited-range chroma expansion, both signs
  const std::vector<uint32_t> c = NearestHalves(0, 65535, 24, [&k, half](uint32_t v) {
    return static_cast<double>(static_cast<float>(static_cast<int32_t>(v - half)) * k.expandC);
  });
  offsets.Rotate({half, Max(bits)}, c, c);
  cases.push_back({"chroma terms at a half", offsets});

  Triples sums;  // red and blue: an integral luma plus one chroma product
  const std::vector<uint32_t> red =
      NearestHalves(0, 65535, 16, [&](uint32_t v) { return m.CrRed(chroma(v)); });
  const std::vector<uint32_t> blue =
      NearestHalves(0, 65535, 16, [&](uint32_t v) { return m.CbBlue(chroma(v)); });
  // The sum's rounding depends on the luma's magnitude too: lumas across the whole range.
  std::vector<uint32_t> lumas = {0, 1, half, Max(bits)};
  for (uint32_t i = 0; i < 64; ++i) lumas.push_back(i * top / 63);
  sums.Rotate(lumas, blue, red);
  cases.push_back({"red and blue sums at a half", sums});

  // Green: the pairs whose two products sum nearest a half, with the luma that puts the sum just
  // above or just below a half, or at 0 and above the maximum.
  Triples green;
  std::vector<std::pair<double, std::pair<uint32_t, uint32_t>>> pairs;
  const uint32_t from = half > 200 ? half - 200 : 0, to = std::min<uint32_t>(65535, half + 200);
  for (uint32_t cb = from; cb <= to; ++cb) {
    for (uint32_t cr = from; cr <= to; ++cr) {
      const double s = m.CrGreen(chroma(cr)) + m.CbGreen(chroma(cb));
      pairs.push_back({HalfDistance(s), {cb, cr}});
    }
  }
  std::partial_sort(pairs.begin(), pairs.begin() + 24, pairs.end());
  for (size_t i = 0; i < 24; ++i) {
    const auto [cb, cr] = pairs[i].second;
    const double s = m.CrGreen(chroma(cr)) + m.CbGreen(chroma(cb));
    // Luma terms of floor(s + 0.5) and one more put the sum just below and just above a half;
    // at limited range the values around the one whose expansion is that term.
    const double term = std::floor(s + 0.5);
    for (double t : {term, term + 1}) {
      const double v = k.fullRange ? t : std::floor(t / k.expandY + k.lumaOffset + 0.5);
      for (double d : {-1.0, 0.0, 1.0}) {
        if (v + d >= 0 && v + d <= 65535 && (d == 0 || !k.fullRange))
          green.Add(static_cast<uint32_t>(v + d), cb, cr);
      }
    }
    green.Add(0, cb, cr);
    green.Add(top, cb, cr);
  }
  cases.push_back({"green sums at a half", green});

  Triples outputs;  // every value of the working depth, through the rescale to the output depth
  for (uint32_t v = 0; v <= top; ++v) outputs.Add(v, half, half);
  cases.push_back({"every luma with neutral chroma", outputs});
  return cases;
}

TEST(ColourBlockRows, Avx2InverseRowMatchesTheCRowAtEdgesAndHalves) {
  if (!pxkt::CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const pxkt::FastKernels c = pxkt::CFastKernels();
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    for (bool full : {false, true}) {
      // Every triple of edge values at every depth pair.
      for (int from = 1; from <= 16; ++from) {
        for (int to = 1; to <= 16; ++to) {
          const YCbCrToRgbBlockForm form(colorimetry, from, to, full);
          Triples t;
          t.Every(EdgeValues(from));
          ExpectSameAsC(Avx2Rows().YCbCrToRgbBlock, c.YCbCrToRgbBlock, form, t, true,
                        FormName(colorimetry, full, from, to) + ", edge values");
        }
      }
      for (const auto& [from, to] : kSearchDepths) {
        const YCbCrToRgbBlockForm form(colorimetry, from, to, full);
        for (auto& [what, t] : InverseCases(form, from)) {
          ExpectSameAsC(Avx2Rows().YCbCrToRgbBlock, c.YCbCrToRgbBlock, form, t, true,
                        FormName(colorimetry, full, from, to) + ", " + what);
        }
      }
    }
  }
}

// The AVX2 inverse rounds x = (luma - cr term) - cb term by truncating x + 0.5 and clamping at 0,
// which parts from RoundInRange only for the one double just below a half, whose sum with 0.5
// rounds up to 1. A result in [1/4, 1/2) can be an odd multiple of 2^-54 only when an operand has
// bits below 2^-53, that is, lies within a half of zero; the other operand is then within 1.5 of
// zero. So it is enough to try each chroma term for Cr with every integral luma term that leaves
// the first difference within 1.5, against each chroma term for Cb whose product is within 1.5.
TEST(ColourBlockRows, GreenSumsNeverFallJustBelowAHalf) {
  const double justBelow = std::nextafter(0.5, 0.0);
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    // The chroma terms of every depth and range; the green factors depend on neither.
    double lowest = 0, highest = 0;
    for (int bits = 1; bits <= 16; ++bits) {
      for (bool full : {false, true}) {
        const pxkt::YCbCrToRgbForm f(colorimetry, bits, full);
        for (int32_t c = 0; c <= 65535; ++c) {
          lowest = std::min(lowest, f.ChromaOffset(c));
          highest = std::max(highest, f.ChromaOffset(c));
        }
      }
    }
    const pxkt::YCbCrToRgbForm m(colorimetry, 8, false);
    std::vector<double> cbTerms;
    for (double cb = lowest; cb <= highest; ++cb) {
      if (std::fabs(m.CbGreen(cb)) < 1.5) cbTerms.push_back(m.CbGreen(cb));
    }
    uint64_t hits = 0;
    for (double cr = lowest; cr <= highest; ++cr) {
      const double crGreen = m.CrGreen(cr);
      for (double luma = std::floor(crGreen) - 2; luma <= std::floor(crGreen) + 3; ++luma) {
        const double first = luma - crGreen;
        if (std::fabs(first) > 1.5) continue;
        for (double cbGreen : cbTerms) hits += first - cbGreen == justBelow;
      }
    }
    EXPECT_EQ(hits, 0u) << "colorimetry " << colorimetry;
  }
}

// The distinct values of f(v) for the 256 byte values v.
template <typename F>
std::vector<double> ByteTerms(F f) {
  std::vector<double> terms;
  for (int32_t v = 0; v <= 255; ++v) terms.push_back(f(v));
  std::sort(terms.begin(), terms.end());
  terms.erase(std::unique(terms.begin(), terms.end()), terms.end());
  return terms;
}

// The AVX2 pair row on byte values at a working depth of at most 8 bits rounds each pair's chroma
// products once to integer offsets and adds the pixels' integral luma terms to them; for green
// only where the offset's lifted sum lies at least 2^-16 from an integer (about a half, the
// double steps with the luma round either way). This tries every luma term with every chroma
// term, and every pair of them for green, that byte values give at those depths, against
// RoundInRange of the double sums.
TEST(ColourBlockRows, BytePairOffsetsRoundAsTheSums) {
  const auto clamped = [](double luma, double offset, int64_t hi) {
    const int64_t v = static_cast<int64_t>(luma) + static_cast<int64_t>(offset);
    return v < 0 ? 0 : (v > hi ? hi : v);
  };
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    for (bool full : {false, true}) {
      for (int bits = 1; bits <= 8; ++bits) {
        const pxkt::YCbCrToRgbForm m(colorimetry, bits, full);
        const int64_t hi = m.maxValue();
        const std::vector<double> lumas = ByteTerms([&m](int32_t v) { return m.LumaTerm(v); });
        const std::vector<double> chromas =
            ByteTerms([&m](int32_t v) { return m.ChromaOffset(v); });
        uint64_t misses = 0;
        for (double c : chromas) {
          const double red = m.CrRed(c), blue = m.CbBlue(c);
          const double redOffset = std::floor(red + 0.5), blueOffset = std::floor(blue + 0.5);
          for (double luma : lumas) {
            misses += pxkt::RoundInRange(red + luma, hi) != clamped(luma, redOffset, hi);
            misses += pxkt::RoundInRange(blue + luma, hi) != clamped(luma, blueOffset, hi);
          }
          const double crGreen = m.CrGreen(c);
          for (double cb : chromas) {
            const double cbGreen = m.CbGreen(cb);
            const double lifted = ((0.0 - crGreen) - cbGreen) + 0.5;
            const double offset = std::floor(lifted), fraction = lifted - offset;
            if (fraction < 0x1p-16 || fraction > 1.0 - 0x1p-16) continue;
            for (double luma : lumas) {
              misses +=
                  pxkt::RoundInRange((luma - crGreen) - cbGreen, hi) != clamped(luma, offset, hi);
            }
          }
        }
        EXPECT_EQ(misses, 0u) << FormName(colorimetry, full, bits, bits);
      }
    }
  }
}

// The 16-bit rescale of the byte pair row: equal to DepthRescale on every value up to the working
// depth's maximum where it is found, and found for every narrowing, for none and for the widening
// of 6 bits to 8.
TEST(ColourBlockRows, ByteRescalesMatchTheDepthRescale) {
  for (int from = 1; from <= 8; ++from) {
    for (int to = 1; to <= 16; ++to) {
      const pxkt::DepthRescale rescale(from, to);
      const pxkt::ByteRescale16 bytes(rescale, Max(from));
      if (to <= from || (from == 6 && to == 8)) {
        EXPECT_TRUE(bytes.found) << from << " to " << to << " bits";
      }
      for (uint32_t v = 0; bytes.found && v <= Max(from); ++v)
        ASSERT_EQ(bytes(v), rescale(v)) << from << " to " << to << " bits, value " << v;
    }
  }
  EXPECT_FALSE(pxkt::ByteRescale16(pxkt::DepthRescale(9, 16), Max(9)).found);
  EXPECT_FALSE(pxkt::ByteRescale16(pxkt::DepthRescale(8, 16), Max(8)).found);
}

// The pair rows on `pairs` pairs: the AVX2 row must take them all and give the C row's values.
void ExpectPairsSameAsC(const YCbCrToRgbBlockForm& form, const std::vector<uint16_t>& y,
                        const std::vector<uint16_t>& cb, const std::vector<uint16_t>& cr,
                        const std::string& what) {
  const size_t pairs = cb.size();
  std::vector<uint16_t> fast[3], plain[3];
  for (int i = 0; i < 3; ++i) {
    fast[i].assign(2 * pairs, 0xAAAA);
    plain[i].assign(2 * pairs, 0xAAAA);
  }
  EXPECT_EQ(Avx2Rows().YCbCrPairsToRgbBlock(y.data(), cb.data(), cr.data(), fast[0].data(),
                                            fast[1].data(), fast[2].data(), pairs, form),
            pairs)
      << what;
  pxkt::CFastKernels().YCbCrPairsToRgbBlock(y.data(), cb.data(), cr.data(), plain[0].data(),
                                            plain[1].data(), plain[2].data(), pairs, form);
  for (size_t p = 0; p < 2 * pairs; ++p) {
    if (fast[0][p] == plain[0][p] && fast[1][p] == plain[1][p] && fast[2][p] == plain[2][p])
      continue;
    ADD_FAILURE() << what << ": luma " << y[p] << ", chroma " << cb[p / 2] << ", " << cr[p / 2]
                  << " gives " << fast[0][p] << ", " << fast[1][p] << ", " << fast[2][p]
                  << ", the C row " << plain[0][p] << ", " << plain[1][p] << ", " << plain[2][p];
    return;
  }
}

// Every pair of chroma bytes, with luma bytes that run through all values, at each working depth
// the byte form serves, to narrower, equal and wider outputs.
TEST(ColourBlockRows, Avx2PairRowMatchesTheCRowOnBytes) {
  if (!pxkt::CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::vector<uint16_t> y, cb, cr;
  for (uint32_t c = 0; c < 65536; ++c) {
    cb.push_back(static_cast<uint16_t>(c & 0xFF));
    cr.push_back(static_cast<uint16_t>(c >> 8));
    y.push_back(static_cast<uint16_t>((c * 7) & 0xFF));
    y.push_back(static_cast<uint16_t>((c * 13 + 101) & 0xFF));
  }
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    for (bool full : {false, true}) {
      for (int from = 1; from <= 8; ++from) {
        for (int to : {1, from, 8, 10, 16}) {
          ExpectPairsSameAsC(YCbCrToRgbBlockForm(colorimetry, from, to, full), y, cb, cr,
                             FormName(colorimetry, full, from, to) + ", byte pairs");
        }
      }
    }
  }
}

// Planes that start one value past their vectors' alignment, with a count that is not a whole
// number of blocks: the AVX2 pair row takes the whole blocks, as the C row converts them, and
// leaves the units after them alone.
TEST(ColourBlockRows, Avx2PairRowOnBytesTakesWholeBlocksOnly) {
  if (!pxkt::CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  constexpr size_t kPairs = 1021, kTaken = 1016;
  std::vector<uint16_t> y(2 * kPairs + 1), cb(kPairs + 1), cr(kPairs + 1);
  for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint16_t>((i * 37 + 11) & 0xFF);
  for (size_t i = 0; i < cb.size(); ++i) {
    cb[i] = static_cast<uint16_t>((i * 53 + 7) & 0xFF);
    cr[i] = static_cast<uint16_t>((i * 91 + 3) & 0xFF);
  }
  for (int to : {8, 16}) {
    const YCbCrToRgbBlockForm form(2, 8, to, false);
    std::vector<uint16_t> fast[3], plain[3];
    for (int i = 0; i < 3; ++i) {
      fast[i].assign(2 * kPairs + 1, 0xAAAA);
      plain[i].assign(2 * kPairs + 1, 0xAAAA);
    }
    ASSERT_EQ(Avx2Rows().YCbCrPairsToRgbBlock(y.data() + 1, cb.data() + 1, cr.data() + 1,
                                              fast[0].data() + 1, fast[1].data() + 1,
                                              fast[2].data() + 1, kPairs, form),
              kTaken);
    pxkt::CFastKernels().YCbCrPairsToRgbBlock(y.data() + 1, cb.data() + 1, cr.data() + 1,
                                              plain[0].data() + 1, plain[1].data() + 1,
                                              plain[2].data() + 1, kTaken, form);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(fast[i], plain[i]) << "component " << i << ", to " << to << " bits";
    }
  }
}

// The AVX2 forward row rounds a full-range luma sum of components that are not negative by
// truncating sum + 0.5, which parts from RoundToInteger only for the double just below a half.
// Every term of such a sum is at most the sum, so trying each component whose term is below 1 is
// enough.
TEST(ColourBlockRows, FullRangeLumaSumsNeverFallJustBelowAHalf) {
  const double justBelow = std::nextafter(0.5, 0.0);
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    const pxkt::ColorimetryCoefficients& k =
        pxkt::RgbToYCbCrForm(colorimetry, 8, true).coefficients();
    uint64_t hits = 0, tried = 0;
    for (int32_t g = 0; g * k.kg < 1; ++g) {
      for (int32_t r = 0; r * k.kr < 1; ++r) {
        for (int32_t b = 0; b * k.kb < 1; ++b, ++tried)
          hits += (g * k.kg + r * k.kr) + b * k.kb == justBelow;
      }
    }
    EXPECT_GT(tried, 1u);
    EXPECT_EQ(hits, 0u) << "colorimetry " << colorimetry;
  }
}

// The AVX2 forward row rounds a full-range chroma, the integral difference d of a component and
// the luma over a scale, as d x (1 / scale) rounded to the nearest integer, ties to even. Past
// 2^20 in magnitude both that product and the quotient, monotonic in d, pass 2^19, where every
// depth clamps; every difference up to there is tried against RoundToInteger of the quotient.
TEST(ColourBlockRows, FullRangeChromaProductsRoundAsTheQuotients) {
  constexpr int64_t kReach = int64_t{1} << 20;
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    const RgbToYCbCrBlockForm form(colorimetry, 8, 8, true);
    const std::pair<double, double> scales[] = {{form.cbScale, form.cbReciprocal},
                                                {form.crScale, form.crReciprocal}};
    for (const auto& [scale, reciprocal] : scales) {
      const double reach = static_cast<double>(kReach);
      EXPECT_GT(reach * reciprocal, 524288.0);
      EXPECT_GT(reach / scale, 524288.0);
      uint64_t misses = 0;
      for (int64_t d = -kReach; d <= kReach; ++d) {
        const double x = static_cast<double>(d);
        const double product = x * reciprocal;
        const double below = std::floor(product), fraction = product - below;
        const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0);
        misses += static_cast<int64_t>(below) + up != pxkt::RoundToInteger(x / scale);
      }
      EXPECT_EQ(misses, 0u) << "colorimetry " << colorimetry << ", scale " << scale;
    }
  }
}

// The AVX2 forward row floors a limited-range luma yf of components that are not negative as
// floor(yf + 0.5f) in single precision, which parts from the double steps only for the float just
// below a half. Every term of the sum is at most the sum, and yf < 1 needs a sum below 1.2, so
// trying each component whose term is below 1.2 is enough.
TEST(ColourBlockRows, LimitedRangeLumaNeverFallsJustBelowAHalf) {
  const float justBelow = std::nextafter(0.5f, 0.0f);
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    const pxkt::detail::LimitedForward& f = pxkt::RgbToYCbCrForm(colorimetry, 8, false).limited();
    uint64_t hits = 0, tried = 0;
    for (int32_t g = 0; f.kg * static_cast<float>(g) < 1.2f; ++g) {
      for (int32_t r = 0; static_cast<float>(r) * f.kr < 1.2f; ++r) {
        for (int32_t b = 0; static_cast<float>(b) * f.kb < 1.2f; ++b, ++tried) {
          const float gf = static_cast<float>(g), rf = static_cast<float>(r),
                      bf = static_cast<float>(b);
          const float yf = (((f.kg * gf + rf * f.kr) + bf * f.kb) * 219.0f) / 255.0f;
          hits += yf == justBelow;
        }
      }
    }
    EXPECT_GT(tried, 1u);
    EXPECT_EQ(hits, 0u) << "colorimetry " << colorimetry;
  }
}

// The AVX2 forward row forms a full-range luma alone at up to 8 bits from t = 2N + 10001, N the
// four-decimal sum of the capped components, as q = t x 5 x 10^-5 in single precision: q must
// truncate to the integer nearest N / 10^4 for every N up to the cap, and q - 10^-4 must truncate
// lower exactly where N / 10^4 ends in one half, the lanes that take the formula's operations.
TEST(ColourBlockRows, FourDecimalLumaTruncatesAsTheSum) {
  for (int bits = 1; bits <= 8; ++bits) {
    const int32_t top = static_cast<int32_t>(Max(bits) + 1) * 10000;
    uint64_t misses = 0, ties = 0;
    for (int32_t n = 0; n <= top + 5000; ++n) {
      // Past the cap the kernel takes the cap's t, 20000 (maxValue + 1) + 10001.
      const int32_t t = 2 * std::min(n, top) + 10001;
      const float q = static_cast<float>(t) * 5e-5f;
      const int32_t luma = static_cast<int32_t>(q);
      const bool tie = static_cast<int32_t>(q - 1e-4f) != luma;
      const int32_t nearest = (std::min(n, top) + 5000) / 10000;
      misses += luma != nearest || tie != (n % 10000 == 5000 && n < top);
      ties += tie;
    }
    EXPECT_EQ(misses, 0u) << bits << " bits";
    EXPECT_EQ(ties, Max(bits) + 1) << bits << " bits";
  }
}

// The inputs of one forward form that a rounding or clamp step turns on.
std::vector<std::pair<const char*, Triples>> ForwardCases(const RgbToYCbCrBlockForm& k,
                                                          int fromBits) {
  std::vector<std::pair<const char*, Triples>> cases;
  const auto value = [&k](uint32_t v) { return static_cast<int32_t>(k.rescale(v)); };

  // Rescaled values at a half, and the products around 2^23, where the half is no longer added,
  // and 2^31, where the 32-bit result wraps.
  if (k.in.up) {
    std::vector<uint32_t> v = NearestHalves(0, 65535, 16, [&k](uint32_t x) {
      return static_cast<double>(static_cast<float>(x) * k.in.factor);
    });
    for (double edge : {8388608.0, 2147483648.0}) {
      const double at = std::floor(edge / k.in.factor);
      for (double x = at - 2; x <= at + 2; ++x) {
        if (x >= 0 && x <= 65535) v.push_back(static_cast<uint32_t>(x));
      }
    }
    Triples rescaled;
    rescaled.Rotate(v, v, v);
    cases.push_back({"rescaled values at a half, 2^23 and 2^31", rescaled});
  }

  // The luma before its rounding: (G kg + R kr) + B kb at full range, the single-precision form
  // plus the offset at limited range.
  const auto luma = [&k, &value](uint32_t r, uint32_t g, uint32_t b) {
    const int32_t rv = value(r), gv = value(g), bv = value(b);
    if (k.fullRange) return (gv * k.kg + rv * k.kr) + bv * k.kb;
    const float rf = static_cast<float>(rv), gf = static_cast<float>(gv),
                bf = static_cast<float>(bv);
    const pxkt::detail::LimitedForward& f = k.factors;
    const float yf = (((f.kg * gf + rf * f.kr) + bf * f.kb) * 219.0f) / 255.0f;
    return static_cast<double>(yf) + k.lumaOffset;
  };
  Triples lumas;
  AddNearestHalves(lumas, 32, 11, luma);
  cases.push_back({"luma at a half", lumas});

  // A chroma before its rounding: the quotient of the difference from the unclamped luma at full
  // range, negative ones included; the single-precision form at limited range.
  const auto chroma = [&k, &value, &luma](uint32_t r, uint32_t g, uint32_t b, bool blue) {
    const int32_t rv = value(r), gv = value(g), bv = value(b);
    if (k.fullRange) {
      const int64_t y = pxkt::RoundToInteger(luma(r, g, b));
      return static_cast<double>((blue ? bv : rv) - y) / (blue ? k.cbScale : k.crScale);
    }
    const float rf = static_cast<float>(rv), gf = static_cast<float>(gv),
                bf = static_cast<float>(bv);
    const pxkt::detail::LimitedForward& f = k.factors;
    const float s =
        blue ? (f.cbG * gf - f.cbR * rf) + bf * 0.5f : (f.crG * gf + rf * 0.5f) - f.crB * bf;
    return static_cast<double>((s * 224.0f) / 255.0f + k.chromaHalf);
  };
  Triples chromas;
  AddNearestHalves(chromas, 32, 12,
                   [&](uint32_t r, uint32_t g, uint32_t b) { return chroma(r, g, b, true); });
  AddNearestHalves(chromas, 32, 13,
                   [&](uint32_t r, uint32_t g, uint32_t b) { return chroma(r, g, b, false); });
  // Along the green axis the differences are minus the luma: the negative quotients.
  const uint32_t top = std::min<uint32_t>(65535, 2 * Max(fromBits) + 1);
  for (uint32_t g : NearestHalves(0, top, 16, [&](uint32_t v) { return chroma(0, v, 0, true); }))
    chromas.Add(0, g, 0);
  for (uint32_t g : NearestHalves(0, top, 16, [&](uint32_t v) { return chroma(0, v, 0, false); }))
    chromas.Add(0, g, 0);
  cases.push_back({"chroma at a half", chromas});

  // The four-decimal luma: sums N / 10^4 that end in one half, and each component around its
  // cap with the others 0 and at random.
  if (k.decimalLuma) {
    const auto decimalSum = [&k, &value](uint32_t r, uint32_t g, uint32_t b) {
      return int64_t{k.decimalR} * value(r) + int64_t{k.decimalG} * value(g) +
             int64_t{k.decimalB} * value(b);
    };
    Triples ties;
    uint64_t s = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 1 << 22 && ties.a.size() < 40; ++i) {
      s ^= s << 13;
      s ^= s >> 7;
      s ^= s << 17;
      const uint32_t mask = i % 2 == 0 ? 0x3FF : 0xFFFF;
      const uint32_t r = (s >> 4) & mask, g = (s >> 20) & mask, b = (s >> 36) & mask;
      if (decimalSum(r, g, b) % 10000 == 5000) ties.Add(r, g, b);
    }
    cases.push_back({"four-decimal sums at a half", ties});
    Triples caps;
    const int32_t limits[3] = {k.capR, k.capG, k.capB};
    for (int c = 0; c < 3; ++c) {
      for (uint32_t v = 0; v <= 65535; ++v) {
        if (std::abs(value(v) - limits[c]) > 1) continue;
        for (uint32_t other : {0u, 1u, 37u, Max(fromBits)}) {
          uint32_t x[3] = {other, other, other};
          x[c] = v;
          caps.Add(x[0], x[1], x[2]);
        }
      }
    }
    cases.push_back({"components around their caps", caps});
  }
  return cases;
}

TEST(ColourBlockRows, Avx2ForwardRowMatchesTheCRowAtEdgesAndHalves) {
  if (!pxkt::CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const pxkt::FastKernels c = pxkt::CFastKernels();
  for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
    for (bool full : {false, true}) {
      for (bool chroma : {true, false}) {
        const std::string planes = chroma ? "" : ", luma only";
        for (int from = 1; from <= 16; ++from) {
          for (int to = 1; to <= 16; ++to) {
            const RgbToYCbCrBlockForm form(colorimetry, from, to, full);
            Triples t;
            t.Every(EdgeValues(from));
            ExpectSameAsC(Avx2Rows().RgbToYCbCrBlock, c.RgbToYCbCrBlock, form, t, chroma,
                          FormName(colorimetry, full, from, to) + ", edge values" + planes);
          }
        }
        // With the depths of the four-decimal luma: narrow sources widened to 8 bits or kept.
        std::vector<std::pair<int, int>> depths(std::begin(kSearchDepths), std::end(kSearchDepths));
        depths.insert(depths.end(), {{6, 8}, {6, 6}, {12, 4}});
        for (const auto& [from, to] : depths) {
          const RgbToYCbCrBlockForm form(colorimetry, from, to, full);
          for (auto& [what, t] : ForwardCases(form, from)) {
            ExpectSameAsC(Avx2Rows().RgbToYCbCrBlock, c.RgbToYCbCrBlock, form, t, chroma,
                          FormName(colorimetry, full, from, to) + ", " + what + planes);
          }
        }
      }
    }
  }
}

// The byte RGB luma rows read packed RGB bytes themselves: against the C rows on every triple of
// the byte edge values and on byte triples whose four-decimal sum ends in one half, the blocks
// that take the formula's operations, with a pixel left over for the tail; luma bytes and words.
TEST(ColourBlockRows, Avx2ByteLumaRowsMatchTheCRowsAtEdgesAndHalves) {
  if (!pxkt::CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const pxkt::FastKernels c = pxkt::CFastKernels();
  using LumaRow = uint64_t (*)(const uint8_t*, uint8_t*, uint64_t, const RgbToYCbCrBlockForm&);
  struct Rows {
    const char* what;
    LumaRow fast, plain;
    size_t unitBytes;
  };
  const Rows rows[] = {
      {"bytes", Avx2Rows().RGBBytesToLumaBytes, c.RGBBytesToLumaBytes, 1},
      {"words", Avx2Rows().RGBBytesToLumaWords, c.RGBBytesToLumaWords, 2},
  };
  constexpr std::pair<int, int> kDepths[] = {{6, 8},  {8, 8},  {6, 6},  {8, 6},  {3, 8},
                                             {16, 8}, {8, 10}, {6, 12}, {6, 16}, {1, 16}};
  for (const Rows& row : rows) {
    for (uint32_t colorimetry = 1; colorimetry <= 3; ++colorimetry) {
      for (bool full : {false, true}) {
        for (const auto& [from, to] : kDepths) {
          const RgbToYCbCrBlockForm form(colorimetry, from, to, full);
          std::vector<uint32_t> edges;
          for (uint32_t v : EdgeValues(from)) {
            if (v < 256) edges.push_back(v);
          }
          for (uint32_t v : {37u, 128u, 200u, 254u, 255u}) edges.push_back(v);
          Triples t;
          t.Every(edges);
          uint64_t s = 0x2545F4914F6CDD1Dull ^ colorimetry;
          for (int i = 0; i < 1 << 20 && form.decimalLuma && t.a.size() < 4096; ++i) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            const uint32_t r = (s >> 4) & 0xFF, g = (s >> 20) & 0xFF, b = (s >> 36) & 0xFF;
            const int64_t n = int64_t{form.decimalR} * form.rescale(r) +
                              int64_t{form.decimalG} * form.rescale(g) +
                              int64_t{form.decimalB} * form.rescale(b);
            if (n % 10000 == 5000) t.Add(r, g, b);
          }
          const size_t count = t.Padded() + 1;
          t.Add(255, 0, 128);
          std::vector<uint8_t> rgb(3 * count + 4, 0x5A);
          for (size_t p = 0; p < count; ++p) {
            rgb[3 * p] = static_cast<uint8_t>(t.a[p]);
            rgb[3 * p + 1] = static_cast<uint8_t>(t.b[p]);
            rgb[3 * p + 2] = static_cast<uint8_t>(t.c[p]);
          }
          const size_t bytes = row.unitBytes * count;
          std::vector<uint8_t> fast(bytes, 0xAA), plain(bytes, 0xAA);
          const uint64_t done = row.fast(rgb.data(), fast.data(), count, form);
          EXPECT_EQ(done, count - 1);
          row.plain(rgb.data(), plain.data(), count, form);
          const std::string what = FormName(colorimetry, full, from, to) + ", " + row.what;
          for (size_t p = 0; p < done; ++p) {
            if (std::equal(fast.begin() + row.unitBytes * p, fast.begin() + row.unitBytes * (p + 1),
                           plain.begin() + row.unitBytes * p))
              continue;
            ADD_FAILURE() << what << ": input " << t.a[p] << ", " << t.b[p] << ", " << t.c[p]
                          << " differs from the C row";
            break;
          }
          EXPECT_TRUE(std::all_of(fast.begin() + row.unitBytes * done, fast.end(),
                                  [](uint8_t v) { return v == 0xAA; }))
              << what << ": the tail pixel is the caller's";
        }
      }
    }
  }
}

}  // namespace
}  // namespace pxkt_test

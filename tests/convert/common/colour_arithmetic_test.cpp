#include "convert/common/colour_arithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using pxkt::RescaleDepth;
using pxkt::RgbToYCbCrPixel;
using pxkt::YCbCrToRgbPixel;

struct RescaleCase {
  uint32_t value;
  int from, to;
  uint32_t expected;
};

TEST(RescaleDepth, WorkedExamples) {
  const RescaleCase cases[] = {
      {128, 8, 10, 514},  {32, 6, 8, 130},     {1023, 10, 16, 65535}, {514, 10, 8, 128},
      {1, 8, 10, 4},      {255, 8, 16, 65535}, {128, 8, 16, 32896},   {63, 6, 8, 255},
      {255, 8, 10, 1023}, {1023, 10, 8, 255},  {77, 12, 12, 77},      {0, 6, 16, 0},
  };
  for (const RescaleCase& c : cases) {
    EXPECT_EQ(RescaleDepth(c.value, c.from, c.to), c.expected)
        << c.value << " " << c.from << "->" << c.to;
  }
}

struct ForwardCase {
  int r, g, b;
  uint32_t colorimetry;
  int bits;
  bool full;
  int y, cb, cr;
};

TEST(RgbToYCbCrPixel, WorkedExamples) {
  const ForwardCase cases[] = {
      {255, 255, 255, 1, 8, false, 235, 128, 128}, {0, 0, 0, 1, 8, false, 16, 128, 128},
      {255, 0, 0, 2, 8, true, 54, 99, 255},        {255, 0, 0, 2, 8, false, 63, 102, 240},
      {128, 128, 128, 1, 8, true, 128, 128, 128},  {1023, 1023, 1023, 3, 10, false, 943, 512, 512},
      {10, 20, 30, 0, 8, true, 0, 0, 0},
  };
  for (const ForwardCase& c : cases) {
    const pxkt::YCbCr out = RgbToYCbCrPixel(c.r, c.g, c.b, c.colorimetry, c.bits, c.full);
    EXPECT_EQ(out.y, c.y) << c.r << "," << c.g << "," << c.b << " c" << c.colorimetry;
    EXPECT_EQ(out.cb, c.cb) << c.r << "," << c.g << "," << c.b << " c" << c.colorimetry;
    EXPECT_EQ(out.cr, c.cr) << c.r << "," << c.g << "," << c.b << " c" << c.colorimetry;
  }
}

struct InverseCase {
  int y, cb, cr;
  uint32_t colorimetry;
  int bits;
  bool full;
  int r, g, b;
};

TEST(YCbCrToRgbPixel, WorkedExamples) {
  const InverseCase cases[] = {
      {235, 128, 128, 1, 8, false, 255, 255, 255},
      {16, 128, 128, 1, 8, false, 0, 0, 0},
      {54, 99, 255, 2, 8, true, 254, 0, 0},
      {63, 102, 240, 2, 8, false, 255, 1, 0},
      {81, 90, 240, 1, 8, false, 254, 0, 0},
      {128, 128, 128, 1, 8, true, 128, 128, 128},
      {940, 512, 512, 2, 10, false, 1020, 1020, 1020},
      {100, 100, 100, 0, 8, true, 0, 0, 0},
      {100, 100, 100, 4, 8, true, 0, 0, 0},
  };
  for (const InverseCase& c : cases) {
    const pxkt::Rgb out = YCbCrToRgbPixel(c.y, c.cb, c.cr, c.colorimetry, c.bits, c.full);
    EXPECT_EQ(out.r, c.r) << c.y << "," << c.cb << "," << c.cr << " c" << c.colorimetry;
    EXPECT_EQ(out.g, c.g) << c.y << "," << c.cb << "," << c.cr << " c" << c.colorimetry;
    EXPECT_EQ(out.b, c.b) << c.y << "," << c.cb << "," << c.cr << " c" << c.colorimetry;
  }
}

// Plain references written straight from the formulas, with nothing precomputed.
struct Coefficients {
  double kr, kg, kb, cbScale, crScale;
};
const Coefficients kTable[3] = {{0.299, 0.587, 0.114, 1.772, 1.402},
                                {0.2126, 0.7152, 0.0722, 1.8556, 1.5748},
                                {0.2627, 0.678, 0.0593, 1.8814, 1.4747}};

long long ClampTo(long long v, int bits) {
  const long long hi = (1LL << bits) - 1;
  return v < 0 ? 0 : (v > hi ? hi : v);
}

uint32_t ReferenceRescale(uint32_t v, int s, int d) {
  if (s < d) {
    const float fs = static_cast<float>(static_cast<long long>(std::pow(2.0, s) - 1.0));
    const float fd = static_cast<float>(static_cast<long long>(std::pow(2.0, d) - 1.0));
    const float factor = fd / fs;
    return static_cast<uint32_t>(
        static_cast<long long>(std::roundf(static_cast<float>(v) * factor)));
  }
  if (s > d) return v >> (s - d);
  return v;
}

void ReferenceForward(int r, int g, int b, int c, int n, bool full, long long out[3]) {
  const Coefficients& k = kTable[c - 1];
  if (full) {
    const long long y = static_cast<long long>(std::round((g * k.kg + r * k.kr) + b * k.kb));
    const long long cb =
        static_cast<long long>(std::round(static_cast<double>(b - y) / k.cbScale)) +
        (1LL << (n - 1));
    const long long cr =
        static_cast<long long>(std::round(static_cast<double>(r - y) / k.crScale)) +
        (1LL << (n - 1));
    out[0] = ClampTo(y, n);
    out[1] = ClampTo(cb, n);
    out[2] = ClampTo(cr, n);
    return;
  }
  const float krf = static_cast<float>(k.kr);
  const float kbf = static_cast<float>(k.kb);
  const float kgf = (1.0f - krf) - kbf;
  const float R = static_cast<float>(r), G = static_cast<float>(g), B = static_cast<float>(b);
  float y = (((kgf * G) + (R * krf)) + (B * kbf)) * 219.0f;
  y = y / 255.0f;
  const long long Y = static_cast<long long>(
      std::floor((static_cast<double>(y) + 16.0 * std::pow(2.0, n - 8)) + 0.5));
  const float half = static_cast<float>(std::pow(2.0, n - 1));
  float cb =
      ((((-kgf / (1.0f - kbf)) * 0.5f) * G) - (((krf / (1.0f - kbf)) * 0.5f) * R) + (B * 0.5f)) *
      224.0f;
  cb = cb / 255.0f + half;
  float cr =
      ((((-kgf / (1.0f - krf)) * 0.5f) * G) + (R * 0.5f) - (((kbf / (1.0f - krf)) * 0.5f) * B)) *
      224.0f;
  cr = cr / 255.0f + half;
  out[0] = ClampTo(Y, n);
  out[1] = ClampTo(static_cast<long long>(std::floor(static_cast<double>(cb) + 0.5)), n);
  out[2] = ClampTo(static_cast<long long>(std::floor(static_cast<double>(cr) + 0.5)), n);
}

void ReferenceInverse(int y, int cb, int cr, int c, int n, bool full, long long out[3]) {
  const Coefficients& k = kTable[c - 1];
  const long long half = static_cast<long long>(std::pow(2.0, n - 1));
  long long yp = y, cbp = cb - half, crp = cr - half;
  if (!full) {
    yp = static_cast<long long>(std::floor(
        (static_cast<double>(y) - std::pow(2.0, n - 8) * 16.0) * 1.1643835306167603 + 0.5));
    cbp = static_cast<long long>(
        std::floor(static_cast<double>(static_cast<float>(cbp) * 1.1383928f) + 0.5));
    crp = static_cast<long long>(
        std::floor(static_cast<double>(static_cast<float>(crp) * 1.1383928f) + 0.5));
  }
  const double Y = static_cast<double>(yp), Cb = static_cast<double>(cbp),
               Cr = static_cast<double>(crp);
  const long long R = static_cast<long long>(std::round(Cr * k.crScale + Y));
  const long long G = static_cast<long long>(
      std::round((Y - ((k.crScale * k.kr) / k.kg) * Cr) - ((k.kb * k.cbScale) / k.kg) * Cb));
  const long long B = static_cast<long long>(std::round(Cb * k.cbScale + Y));
  const long long hi = static_cast<long long>(std::pow(2.0, n) - 1.0);
  auto clamp = [hi](long long v) { return v < 0 ? 0 : (v > hi ? hi : v); };
  out[0] = clamp(R);
  out[1] = clamp(G);
  out[2] = clamp(B);
}

TEST(ColourArithmetic, MatchesPlainFormulasOnRandomInputs) {
  std::mt19937 rng(20261222);
  for (int n = 6; n <= 16; ++n) {
    std::uniform_int_distribution<int> value(0, (1 << n) - 1);
    for (int c = 1; c <= 3; ++c) {
      for (bool full : {false, true}) {
        for (int i = 0; i < 3000; ++i) {
          const int a = value(rng), b = value(rng), d = value(rng);
          long long expected[3];
          ReferenceForward(a, b, d, c, n, full, expected);
          const pxkt::YCbCr f = RgbToYCbCrPixel(a, b, d, static_cast<uint32_t>(c), n, full);
          ASSERT_EQ(f.y, expected[0])
              << n << " " << c << " " << full << " " << a << "," << b << "," << d;
          ASSERT_EQ(f.cb, expected[1])
              << n << " " << c << " " << full << " " << a << "," << b << "," << d;
          ASSERT_EQ(f.cr, expected[2])
              << n << " " << c << " " << full << " " << a << "," << b << "," << d;
          ReferenceInverse(a, b, d, c, n, full, expected);
          const pxkt::Rgb r = YCbCrToRgbPixel(a, b, d, static_cast<uint32_t>(c), n, full);
          ASSERT_EQ(r.r, expected[0])
              << n << " " << c << " " << full << " " << a << "," << b << "," << d;
          ASSERT_EQ(r.g, expected[1])
              << n << " " << c << " " << full << " " << a << "," << b << "," << d;
          ASSERT_EQ(r.b, expected[2])
              << n << " " << c << " " << full << " " << a << "," << b << "," << d;
        }
      }
    }
    for (int to = 6; to <= 16; ++to) {
      for (int i = 0; i < 500; ++i) {
        const uint32_t v = static_cast<uint32_t>(value(rng));
        ASSERT_EQ(RescaleDepth(v, n, to), ReferenceRescale(v, n, to))
            << v << " " << n << "->" << to;
      }
    }
  }
}

}  // namespace

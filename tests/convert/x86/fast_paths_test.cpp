// Every registered conversion, run on the plain path and on the fast path, must give the same
// result code and the same bytes, and neither may touch a byte outside its destination. Small
// frames of awkward sizes cover every key; larger frames cover the keys with fast kernels,
// where whole blocks, the plain tail and the streaming stores of big outputs all take part.
// Each test runs twice: with this processor's kernel table and with the C rows alone, which
// processors without the faster rows run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "convert/common/fast_kernels.h"
#include "convert/x86/fast_path_compare.h"
#include "engine/converter_registry.h"

namespace pxkt_test {
namespace {

std::string Describe(const pxkt::FormatKeyPair& k, const Geometry& g, uint32_t colorimetry,
                     uint8_t fullRange, int64_t extra, size_t misalign) {
  const auto key = [](const pxkt::FormatKey& f) {
    return std::to_string(f.bitsPerComponent) + "/" + std::to_string(f.colorFormat) + "/" +
           std::to_string(f.sampling) + "/" + std::to_string(f.packing) + "/" +
           std::to_string(f.order) + "/" + std::to_string(f.alignment);
  };
  return key(k.source) + " -> " + key(k.destination) + ", " + std::to_string(g.width) + "x" +
         std::to_string(g.height) + ", colorimetry " + std::to_string(colorimetry) + ", range " +
         std::to_string(fullRange) + ", source bytes " + std::to_string(extra) + ", misalign " +
         std::to_string(misalign);
}

// Runs one key on one frame shape both ways and checks codes, bytes and guards. The source
// holds `extra` bytes more than its layout (padded rows) or fewer (a cut-off frame).
void Compare(const pxkt::ConverterRegistry& registry, const pxkt::FormatKeyPair& k,
             const Geometry& g, uint32_t colorimetry, uint8_t fullRange, int64_t extra,
             size_t misalign, uint32_t seed) {
  const pxkt::ConversionFunction* convert = registry.FindConversion(k.source, k.destination);
  ASSERT_NE(convert, nullptr);
  const PXKT_ImageParameters sp = Params(g.width, g.height, k.source, colorimetry, fullRange);
  const PXKT_ImageParameters dp = Params(g.width, g.height, k.destination, colorimetry, fullRange);
  const int64_t bytes = static_cast<int64_t>(FrameBytes(sp)) + extra;
  GuardedBuffer in(static_cast<size_t>(bytes > 0 ? bytes : 0), misalign);
  FillRandom(in.data(), in.size(), seed);
  const std::vector<uint8_t> before = in.Bytes();
  const PXKT_Image source = ImageOver(sp, in);
  const PathResults r = ConvertBothWays(*convert, source, dp, FrameBytes(dp), misalign, seed + 1);
  SCOPED_TRACE(Describe(k, g, colorimetry, fullRange, extra, misalign));
  EXPECT_EQ(r.fastCode, r.plainCode);
  EXPECT_TRUE(r.fast == r.plain) << "the fast path wrote different bytes";
  EXPECT_TRUE(r.guardsIntact) << "a write landed outside the destination";
  EXPECT_TRUE(in.GuardsIntact() && in.Bytes() == before) << "the source was written";
}

struct KernelTable {
  const char* name;
  const pxkt::FastKernels* table;  // null: this processor's
};

const pxkt::FastKernels kCRows = pxkt::CFastKernels();

class FastPaths : public testing::TestWithParam<KernelTable> {
 protected:
  void SetUp() override { pxkt::SetFastKernelsForTesting(GetParam().table); }
  void TearDown() override { pxkt::SetFastKernelsForTesting(nullptr); }
};

INSTANTIATE_TEST_SUITE_P(Tables, FastPaths,
                         testing::Values(KernelTable{"Processor", nullptr},
                                         KernelTable{"CRows", &kCRows}),
                         [](const testing::TestParamInfo<KernelTable>& info) {
                           return std::string(info.param.name);
                         });

// Every registered key on small frames: odd widths and heights, a single pixel, a few blocks
// and a tail; exact, padded and cut-off sources; every colorimetry and range.
TEST_P(FastPaths, EveryRegisteredKeyMatchesThePlainPath) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  const Geometry shapes[] = {{1, 1}, {3, 2}, {34, 2}, {66, 3}, {130, 4}};
  uint32_t seed = 1;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    for (const Geometry& g : shapes) {
      for (uint32_t colorimetry : {0u, 1u, 2u, 3u}) {
        const uint8_t fullRange = static_cast<uint8_t>(seed % 2);
        const int64_t extra[] = {0, 4 * int64_t{g.height}, -1, -5};
        Compare(registry, k, g, colorimetry, fullRange, extra[seed % 4], seed % 4, seed);
        ++seed;
        if (HasFailure()) return;
      }
    }
  }
}

// RGB whose components lie within their depth, to 8-bit YCbCr or luma: these rescale to bytes and
// take the 8-bit lane kernels, which random words (beyond a 10- or 12-bit depth nearly always)
// never reach. A few components beyond the depth in some rows send their runs, and the runs after
// them, back to the block kernel mid-row.
TEST_P(FastPaths, RgbWithinItsDepthMatchesThePlainPath) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  const Geometry shapes[] = {{2200, 5}, {642, 4}, {66, 2}, {35, 3}};
  uint32_t seed = 5000;
  size_t served = 0;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    if (k.source.colorFormat != ColorFormat::RGB || k.destination.bitsPerComponent != 8 ||
        (k.destination.colorFormat != ColorFormat::YCbCr &&
         k.destination.colorFormat != ColorFormat::YOnly)) {
      continue;
    }
    ++served;
    const uint32_t bits = k.source.bitsPerComponent;
    const uint32_t unitBytes = bits <= 8 ? 1 : 2;
    const bool narrow = k.source.alignment != Alignment::MSB && bits < 8 * unitBytes;
    for (const Geometry& g : shapes) {
      for (uint32_t colorimetry : {1u, 2u, 3u}) {
        for (uint8_t fullRange : {uint8_t{0}, uint8_t{1}}) {
          const pxkt::ConversionFunction* convert =
              registry.FindConversion(k.source, k.destination);
          ASSERT_NE(convert, nullptr);
          const PXKT_ImageParameters sp =
              Params(g.width, g.height, k.source, colorimetry, fullRange);
          const PXKT_ImageParameters dp =
              Params(g.width, g.height, k.destination, colorimetry, fullRange);
          GuardedBuffer in(static_cast<size_t>(FrameBytes(sp)), 0);
          FillRandom(in.data(), in.size(), ++seed);
          const uint64_t units = in.size() / unitBytes;
          if (narrow) {
            const uint32_t mask = (1u << bits) - 1;
            for (uint64_t u = 0; u < units; ++u) {
              uint8_t* p = in.data() + unitBytes * u;
              if (unitBytes == 1) {
                p[0] = static_cast<uint8_t>(p[0] & mask);
              } else {
                p[1] = static_cast<uint8_t>(p[1] & (mask >> 8));
              }
            }
            // All ones in a unit near the middle of rows 1 and 3 (three units a pixel or four).
            for (uint64_t row : {uint64_t{1}, uint64_t{3}}) {
              const uint64_t u = (row * g.width + g.width / 2) * 3;
              if (row < g.height && u < units)
                std::memset(in.data() + unitBytes * u, 0xFF, unitBytes);
            }
          }
          const PXKT_Image source = ImageOver(sp, in);
          const PathResults r = ConvertBothWays(*convert, source, dp, FrameBytes(dp), 0, seed);
          SCOPED_TRACE(Describe(k, g, colorimetry, fullRange, 0, 0));
          EXPECT_EQ(r.fastCode, r.plainCode);
          EXPECT_TRUE(r.fast == r.plain) << "the fast path wrote different bytes";
          EXPECT_TRUE(r.guardsIntact) << "a write landed outside the destination";
          if (HasFailure()) return;
        }
      }
    }
  }
  EXPECT_GT(served, 0u);
}

// The keys that have fast kernels on frames large enough for many blocks per row and for
// streaming stores, on aligned and misaligned buffers, whole and cut off, in turn with each
// colorimetry and range.
TEST_P(FastPaths, FastKeysMatchOnLargeFrames) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  const Geometry shapes[] = {{1920, 40}, {258, 180}, {643, 7}};
  uint32_t seed = 1000;
  size_t served = 0;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    if (!HasKernel(registry, k)) continue;
    ++served;
    for (const Geometry& g : shapes) {
      for (size_t misalign : {size_t{0}, size_t{3}}) {
        const uint32_t colorimetry = 1 + seed % 3;
        const int64_t extra = seed % 5 == 0 ? -3 : 0;
        Compare(registry, k, g, colorimetry, static_cast<uint8_t>(seed / 3 % 2), extra, misalign,
                seed);
        ++seed;
        if (HasFailure()) return;
      }
    }
  }
  EXPECT_GT(served, 0u);
}

// The three-tap filter has its own entry point instead of registrations, so the comparisons above
// never reach it: planar 4:4:4 to 4:2:2 and 4:2:0 both ways on frames whose rows end inside a
// block or hold a single one, misaligned and padded sources, each storage width; odd sizes must
// give the same refusal.
TEST_P(FastPaths, ThreeTapEntryPointMatchesThePlainPath) {
  struct Depths {
    uint32_t source, destination;
  };
  const Depths depths[] = {{8, 8}, {10, 12}, {16, 16}};
  const Geometry shapes[] = {{2, 2},    {34, 2},   {64, 4}, {66, 6}, {126, 2},
                             {130, 10}, {1922, 4}, {35, 4}, {64, 3}};
  const pxkt::ConversionFunction threeTap = [](const PXKT_Image& source, PXKT_Image& destination) {
    return PXKT_Convert_3Tap(&source, &destination);
  };
  uint32_t seed = 9000;
  for (const Depths& d : depths) {
    for (const Layout& to : {kPlanar422, kPlanar420}) {
      for (const Geometry& g : shapes) {
        for (size_t misalign : {size_t{0}, size_t{1}, size_t{3}}) {
          const PXKT_ImageParameters sp = Params(g.width, g.height, d.source, kPlanar444);
          const PXKT_ImageParameters dp = Params(g.width, g.height, d.destination, to);
          GuardedBuffer in(static_cast<size_t>(FrameBytes(sp) + 7 * misalign), misalign);
          FillRandom(in.data(), in.size(), ++seed);
          const std::vector<uint8_t> before = in.Bytes();
          const PathResults r =
              ConvertBothWays(threeTap, ImageOver(sp, in), dp, FrameBytes(dp), misalign, seed);
          SCOPED_TRACE(testing::Message()
                       << d.source << " -> " << d.destination << " bits, " << to.sampling << ", "
                       << g.width << "x" << g.height << ", misalign " << misalign);
          EXPECT_EQ(r.fastCode, r.plainCode);
          EXPECT_EQ(r.plainCode, g.width % 2 == 0 && g.height % 2 == 0 ? 0 : -7);
          EXPECT_TRUE(r.fast == r.plain) << "the fast path wrote different bytes";
          EXPECT_TRUE(r.guardsIntact) << "a write landed outside the destination";
          EXPECT_TRUE(in.GuardsIntact() && in.Bytes() == before) << "the source was written";
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Where a layout keeps the Cb and Cr of chroma sample j (a pixel pair, or a 2 x 2 block in
// 4:2:0), so that a frame can hold every (Cb, Cr) combination once.
struct ChromaLayout {
  const char* name;
  Geometry shape;  // 65536 chroma samples
  pxkt::FormatKey source;
  void (*place)(uint8_t* data, const Geometry& g, uint64_t j, uint8_t cb, uint8_t cr);
};

// Every (Cb, Cr) pair, with random luma and spare bytes, converted to 8-bit RGB both ways in
// each colorimetry and range: each fast kernel meets every chroma input it can, including the
// pairs whose blocks it must leave to the plain code.
TEST_P(FastPaths, EveryChromaPairMatchesThePlainPath) {
  using namespace ColorFormat;
  namespace S = Sampling;
  namespace K = Packing;
  namespace O = PixelOrder;
  namespace A = Alignment;
  const ChromaLayout layouts[] = {
      {"QVARX 4:2:2, 10 bits",
       {512, 256},
       KeyOf(10, {YCbCr, S::Sampling422, K::Packed, O::QVARX, A::MSB}),
       [](uint8_t* d, const Geometry&, uint64_t j, uint8_t cb, uint8_t cr) {
         d[8 * j + 1] = cb;
         d[8 * j + 5] = cr;
       }},
      {"CbY0CrY1, 8 bits",
       {512, 256},
       KeyOf(8, {YCbCr, S::Sampling422, K::Packed, O::CbY0CrY1, A::LSB}),
       [](uint8_t* d, const Geometry&, uint64_t j, uint8_t cb, uint8_t cr) {
         d[4 * j] = cb;
         d[4 * j + 2] = cr;
       }},
      {"planar 4:2:0, 8 bits",
       {512, 512},
       KeyOf(8, {YCbCr, S::Sampling420, K::Planar, O::YCbCr, A::LSB}),
       [](uint8_t* d, const Geometry& g, uint64_t j, uint8_t cb, uint8_t cr) {
         const uint64_t pixels = uint64_t{g.width} * g.height;
         d[pixels + j] = cb;
         d[pixels + pixels / 4 + j] = cr;
       }},
      {"QVARX 4:2:0, 10 bits",
       {512, 512},
       KeyOf(10, {YCbCr, S::Sampling420, K::Packed, O::QVARX, A::MSB}),
       [](uint8_t* d, const Geometry& g, uint64_t j, uint8_t cb, uint8_t cr) {
         const uint64_t perRow = g.width / 2;
         const uint64_t cbGroup = (j / perRow) * 2 * perRow + j % perRow;
         d[4 * cbGroup] = cb;
         d[4 * (cbGroup + perRow)] = cr;
       }},
      {"QVARX 4:2:0, 16 bits",
       {512, 512},
       KeyOf(16, {YCbCr, S::Sampling420, K::Packed, O::QVARX, A::MSB}),
       [](uint8_t* d, const Geometry& g, uint64_t j, uint8_t cb, uint8_t cr) {
         const uint64_t perRow = g.width / 2;
         const uint64_t cbGroup = (j / perRow) * 2 * perRow + j % perRow;
         d[6 * cbGroup + 1] = cb;
         d[6 * (cbGroup + perRow) + 1] = cr;
       }},
      {"QVARX 4:4:4, 10 bits",
       {256, 256},
       KeyOf(10, {YCbCr, S::Sampling444, K::Packed, O::QVARX, A::MSB}),
       [](uint8_t* d, const Geometry&, uint64_t j, uint8_t cb, uint8_t cr) {
         d[4 * j] = cb;
         d[4 * j + 2] = cr;
       }},
      {"QVARX 4:4:4, 12 bits",
       {256, 256},
       KeyOf(12, {YCbCr, S::Sampling444, K::Packed, O::QVARX, A::MSB}),
       [](uint8_t* d, const Geometry&, uint64_t j, uint8_t cb, uint8_t cr) {
         d[6 * j + 1] = cb;
         d[6 * j + 5] = cr;
       }},
      {"packed 4:4:4, 8 bits",
       {256, 256},
       KeyOf(8, {YCbCr, S::Sampling444, K::Packed, O::YCbCr, A::LSB}),
       [](uint8_t* d, const Geometry&, uint64_t j, uint8_t cb, uint8_t cr) {
         d[3 * j + 1] = cb;
         d[3 * j + 2] = cr;
       }},
      {"planar 4:4:4, 8 bits",
       {256, 256},
       KeyOf(8, {YCbCr, S::Sampling444, K::Planar, O::YCbCr, A::LSB}),
       [](uint8_t* d, const Geometry& g, uint64_t j, uint8_t cb, uint8_t cr) {
         const uint64_t pixels = uint64_t{g.width} * g.height;
         d[pixels + j] = cb;
         d[2 * pixels + j] = cr;
       }},
  };
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  const pxkt::FormatKey rgb8 = KeyOf(8, {RGB, S::Sampling444, K::Packed, O::RGB, A::LSB});
  uint32_t seed = 5000;
  for (const ChromaLayout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const pxkt::FormatKeyPair key{layout.source, rgb8};
    ASSERT_TRUE(HasKernel(registry, key));
    const pxkt::ConversionFunction* convert = registry.FindConversion(key.source, rgb8);
    ASSERT_NE(convert, nullptr);
    for (uint32_t colorimetry : {1u, 2u, 3u}) {
      for (uint8_t fullRange : {uint8_t{0}, uint8_t{1}}) {
        const Geometry& g = layout.shape;
        const PXKT_ImageParameters sp =
            Params(g.width, g.height, key.source, colorimetry, fullRange);
        GuardedBuffer in(FrameBytes(sp), 0);
        FillRandom(in.data(), in.size(), ++seed);
        for (uint64_t j = 0; j < 65536; ++j) {
          layout.place(in.data(), g, j, static_cast<uint8_t>(j), static_cast<uint8_t>(j >> 8));
        }
        const PXKT_ImageParameters dp = Params(g.width, g.height, rgb8, colorimetry, fullRange);
        const PathResults r =
            ConvertBothWays(*convert, ImageOver(sp, in), dp, FrameBytes(dp), 0, seed);
        SCOPED_TRACE(testing::Message()
                     << "colorimetry " << colorimetry << ", range " << int{fullRange});
        EXPECT_EQ(r.fastCode, 0);
        EXPECT_EQ(r.plainCode, 0);
        EXPECT_TRUE(r.fast == r.plain);
        EXPECT_TRUE(r.guardsIntact);
      }
    }
  }
}

// Every 8-bit RGB triple once, converted to packed 4:4:4 YCbCr both ways in each colorimetry and
// range: the forward kernels' luma and chroma meet every input.
TEST_P(FastPaths, EveryRgbTripleMatchesThePlainPath) {
  using namespace ColorFormat;
  namespace S = Sampling;
  namespace K = Packing;
  namespace O = PixelOrder;
  namespace A = Alignment;
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  const pxkt::FormatKeyPair key{KeyOf(8, {RGB, S::Sampling444, K::Packed, O::RGB, A::LSB}),
                                KeyOf(8, {YCbCr, S::Sampling444, K::Packed, O::YCbCr, A::LSB})};
  ASSERT_TRUE(HasKernel(registry, key));
  const pxkt::ConversionFunction* convert = registry.FindConversion(key.source, key.destination);
  ASSERT_NE(convert, nullptr);
  const Geometry g{4096, 4096};
  const PXKT_ImageParameters sp = Params(g.width, g.height, key.source, 1, 1);
  GuardedBuffer in(FrameBytes(sp), 0);
  for (uint64_t i = 0; i < uint64_t{g.width} * g.height; ++i) {
    in.data()[3 * i] = static_cast<uint8_t>(i >> 16);
    in.data()[3 * i + 1] = static_cast<uint8_t>(i >> 8);
    in.data()[3 * i + 2] = static_cast<uint8_t>(i);
  }
  for (uint32_t colorimetry : {1u, 2u, 3u}) {
    for (uint8_t fullRange : {uint8_t{0}, uint8_t{1}}) {
      SCOPED_TRACE(testing::Message()
                   << "colorimetry " << colorimetry << ", range " << int{fullRange});
      const PXKT_ImageParameters dp =
          Params(g.width, g.height, key.destination, colorimetry, fullRange);
      PXKT_Image source = ImageOver(sp, in);
      const PathResults r = ConvertBothWays(*convert, source, dp, FrameBytes(dp), 0, colorimetry);
      EXPECT_EQ(r.fastCode, 0);
      EXPECT_EQ(r.plainCode, 0);
      EXPECT_TRUE(r.fast == r.plain);
      EXPECT_TRUE(r.guardsIntact);
    }
  }
}

}  // namespace
}  // namespace pxkt_test

// Frames outside the data model (more than 2^32 - 1 pixels, or 2^31 bytes or more) are refused
// by every entry point before a buffer is touched, and no converter's own size check wraps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/process_registries.h"
#include "engine/converter_registry.h"
#include "pxkt.h"
#include "support/frame.h"
#include "support/guarded_buffer.h"
#include "support/scratch_directory.h"

namespace {

using pxkt::FormatKey;
using pxkt::FormatKeyPair;

struct Geometry {
  uint32_t width;
  uint32_t height;
};

// Products past 2^64 bytes, past 2^32 pixels, 32-bit wraps to small counts and to zero, and a
// frame just over 2^31 bytes.
const Geometry kOutside[] = {
    {2147352580u, 1073807362u}, {2147380029u, 1431724848u}, {4294967295u, 4294967295u},
    {4292626300u, 3222982175u}, {2147483647u, 2147483647u}, {65536u, 65537u},
    {65536u, 65536u},           {4294967295u, 2u},          {26755u, 26755u * 3u},
};

// Small or degenerate frames that are inside the model; they may succeed or fail, never crash.
const Geometry kInside[] = {{0, 7}, {7, 0}, {1, 1}, {4097, 1}, {3, 5}};

std::string Describe(const FormatKey& k) {
  return std::to_string(k.bitsPerComponent) + "/" + std::to_string(k.colorFormat) + "/" +
         std::to_string(k.sampling) + "/" + std::to_string(k.packing) + "/" +
         std::to_string(k.order) + "/" + std::to_string(k.alignment);
}

PXKT_ImageParameters Params(const FormatKey& key, Geometry g) {
  return pxkt_test::Params(g.width, g.height, key);
}

PXKT_Image Over(const PXKT_ImageParameters& p, std::vector<uint8_t>& bytes) {
  PXKT_Image image{};
  static_cast<PXKT_ImageParameters&>(image) = p;
  image.data = bytes.data();
  image.size = bytes.size();
  return image;
}

PXKT_ImageParameters Rgb16(Geometry g) {
  return Params({16, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGBA,
                 Alignment::LSB},
                g);
}

TEST(DataModel, RequiredSizesOfFramesOutsideAreZero) {
  struct Case {
    const char* what;
    FormatKey key;
    Geometry geometry;
  } cases[] = {
      {"raw 12-bit, 2^32-1 square",
       {12, ColorFormat::Raw, 0, 0, PixelOrder::PlainRaw, 2},
       {4294967295u, 4294967295u}},
      {"raw QVARX 10-bit",
       {10, ColorFormat::Raw, 0, 0, PixelOrder::QVARX, 2},
       {4292626300u, 3222982175u}},
      {"8-bit RGB, 2^31-1 square",
       {8, ColorFormat::RGB, 1, 2, PixelOrder::RGB, 2},
       {2147483647u, 2147483647u}},
      {"32-bit pixel wrap", {8, ColorFormat::RGB, 1, 2, PixelOrder::RGB, 2}, {65536u, 65537u}},
      {"2^31 bytes", {8, ColorFormat::Raw, 0, 0, PixelOrder::PlainRaw, 2}, {65536u, 32768u}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PXKT_ImageParameters p = Params(c.key, c.geometry);
    EXPECT_EQ(PXKT_GetRequiredBufferSize(&p), 0);
    PXKT_Image image{};
    EXPECT_EQ(PXKT_AllocImage(&p, &image), -7);
    EXPECT_EQ(image.data, nullptr);
  }
  // The largest frame inside: 2^31 - 1 bytes of 8-bit raw samples.
  const PXKT_ImageParameters largest =
      Params({8, ColorFormat::Raw, 0, 0, PixelOrder::PlainRaw, 2}, {2147483647u, 1u});
  EXPECT_EQ(PXKT_GetRequiredBufferSize(&largest), 2147483647);
}

TEST(DataModel, EveryRegisteredPairRefusesFramesOutside) {
  const pxkt::ConverterRegistry& registry = pxkt::ConversionRegistry();
  std::vector<uint8_t> small(64, 0x5A), large(1 << 20, 0x5A);
  for (const FormatKeyPair& pair : registry.ConversionKeys()) {
    // The alignment changers have no colour format, so no layout: they walk the buffer's size.
    if (pair.source.colorFormat == ColorFormat::Unknown) continue;
    for (const Geometry& g : kOutside) {
      for (std::vector<uint8_t>* bytes : {&small, &large}) {
        std::vector<uint8_t> out(bytes->size());
        PXKT_Image source = Over(Params(pair.source, g), *bytes);
        PXKT_Image destination = Over(Params(pair.destination, g), out);
        ASSERT_EQ(PXKT_Convert(&source, &destination), -7) << g.width << "x" << g.height;
        // The registry's own dispatch, which every caller inside the library goes through.
        EXPECT_EQ(registry.Convert(source, destination), -7)
            << Describe(pair.source) << " -> " << Describe(pair.destination) << " " << g.width
            << "x" << g.height << " over " << bytes->size() << " bytes";
      }
    }
  }
}

// Each converter guards its own buffers in a width that cannot wrap, so a caller that reaches one
// without the registry's check (a family's own tests, a later entry point) cannot overrun either:
// the sanitizer sees reads past the source, the guards writes past the destination.
TEST(DataModel, ConvertersCalledDirectlyStayInsideTheirBuffers) {
  const pxkt::ConverterRegistry& registry = pxkt::ConversionRegistry();
  std::vector<uint8_t> small(64, 0x5A), large(1 << 20, 0x5A);
  pxkt_test::GuardedBuffer smallOut(small.size()), largeOut(large.size());
  for (const FormatKeyPair& pair : registry.ConversionKeys()) {
    if (pair.source.colorFormat == ColorFormat::Unknown) continue;
    const pxkt::ConversionFunction* convert = registry.FindConversion(pair.source, pair.destination);
    ASSERT_NE(convert, nullptr);
    for (const Geometry& g : kOutside) {
      for (auto [in, out] : {std::pair{&small, &smallOut}, std::pair{&large, &largeOut}}) {
        PXKT_Image source = Over(Params(pair.source, g), *in);
        PXKT_Image destination = pxkt_test::ImageOver(Params(pair.destination, g), *out);
        (*convert)(source, destination);
        ASSERT_TRUE(out->GuardsIntact())
            << Describe(pair.source) << " -> " << Describe(pair.destination) << " " << g.width
            << "x" << g.height << " over " << in->size() << " bytes";
      }
    }
  }
}

TEST(DataModel, SmallAndDegenerateFramesConvertWithoutOverrunningHonestBuffers) {
  const pxkt::ConverterRegistry& registry = pxkt::ConversionRegistry();
  for (const FormatKeyPair& pair : registry.ConversionKeys()) {
    for (const Geometry& g : kInside) {
      const PXKT_ImageParameters sp = Params(pair.source, g), dp = Params(pair.destination, g);
      std::vector<uint8_t> in(PXKT_GetRequiredBufferSize(&sp), 0x33);
      std::vector<uint8_t> out(PXKT_GetRequiredBufferSize(&dp));
      PXKT_Image source = Over(sp, in);
      PXKT_Image destination = Over(dp, out);
      if (source.data == nullptr || destination.data == nullptr) continue;
      const int32_t result = PXKT_Convert(&source, &destination);
      EXPECT_LE(result, 0);
    }
  }
}

// A frame of width 0 has no pixels, yet the converters walk the lines it names: 2^32 - 1 empty
// lines once took seconds a pair (and fuzz runs timed out). The entry point answers for such a
// frame what the converter answers for its lines walked one by one.
TEST(DataModel, FramesWithoutPixelsConvertAsTheirLinesWalkedWould) {
  const pxkt::ConverterRegistry& registry = pxkt::ConversionRegistry();
  for (const FormatKeyPair& pair : registry.ConversionKeys()) {
    for (uint32_t height : {9u, 10u, 11u, 12u, 21u, 38u}) {
      for (size_t bytes : {size_t{0}, size_t{1}, size_t{64}}) {
        std::vector<uint8_t> in(bytes + 1, 0x33), out(bytes + 1), outDirect(bytes + 1);
        PXKT_Image source = Over(Params(pair.source, {0, height}), in);
        PXKT_Image destination = Over(Params(pair.destination, {0, height}), out);
        PXKT_Image direct = Over(Params(pair.destination, {0, height}), outDirect);
        source.size = destination.size = direct.size = bytes;
        EXPECT_EQ(PXKT_Convert(&source, &destination), registry.Convert(source, direct))
            << Describe(pair.source) << " -> " << Describe(pair.destination) << " height "
            << height << ", " << bytes << " bytes";
        EXPECT_EQ(out, outDirect);
      }
    }
    std::vector<uint8_t> in(64, 0x33), out(64);
    PXKT_Image source = Over(Params(pair.source, {0, 4294967295u}), in);
    PXKT_Image destination = Over(Params(pair.destination, {0, 4294967295u}), out);
    EXPECT_LE(PXKT_Convert(&source, &destination), 0);
    // Patterns are drawn line by line too.
    EXPECT_LE(PXKT_GeneratePattern(&destination, 0), 0);
    EXPECT_LE(PXKT_GeneratePattern_3Tap(&destination, 1), 0);
  }
}

TEST(DataModel, InspectionPatternsAndFilesRefuseFramesOutside) {
  std::vector<uint8_t> bytes(64, 1);
  PXKT_Image image = Over(Rgb16({2147352580u, 1073807362u}), bytes);
  PixelData pixel{};
  EXPECT_EQ(PXKT_GetPixelData(&image, &pixel, 0, 0), -7);
  CompareInfo info{};
  EXPECT_EQ(PXKT_CompareImages(&image, &image, &info), -7);
  PXKT_CRC16 crc{};
  EXPECT_EQ(PXKT_CalculateCRC16(&image, &crc), -7);
  image.size = 0;
  EXPECT_EQ(PXKT_CalculateCRC16(&image, &crc), -7);
  image.size = bytes.size();
  uint32_t crc32 = 0;
  EXPECT_EQ(PXKT_CalculateCRCFast(&image, &crc32), -7);
  EXPECT_EQ(PXKT_GeneratePattern(&image, 0), -7);
  EXPECT_EQ(PXKT_GeneratePattern_3Tap(&image, 0), -7);
  EXPECT_EQ(PXKT_ChangeAlign(&image), nullptr);
  const pxkt_test::ScratchDirectory dir;
  EXPECT_EQ(PXKT_SaveToFile((dir / "outside").c_str(), &image, FileType::FileTypeRaw, 0), -7);
  EXPECT_EQ(PXKT_SaveToFile((dir / "outside").c_str(), &image, FileType::FileTypeBmp, 0), -7);
  EXPECT_TRUE(dir.Entries().empty());

  // A 64-byte file whose name claims a frame past 2^64 bytes.
  const std::string name = dir / "x[2147352580x1073807362_rgb_16bpc_Packed_RGBA_LSB].bin";
  std::FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  PXKT_Image loaded{};
  EXPECT_EQ(PXKT_LoadFromFile(name.c_str(), &loaded), -7);
  EXPECT_EQ(loaded.data, nullptr);
  EXPECT_EQ(PXKT_LoadAndAllocateFromFile(name.c_str()), nullptr);
  std::remove(name.c_str());
}

}  // namespace

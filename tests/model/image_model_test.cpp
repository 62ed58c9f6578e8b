/*
 * Checks the image records, their name and coefficient tables, the buffer size rule and the
 * allocate and free calls built on it. The size tests run a table of geometries through
 * PXKT_GetRequiredBufferSize, and the allocation tests then expect image.size to hold what that
 * rule gives. A record moves from empty to allocated and back: a record in use is refused, and
 * freeing restores the default parameters, so the same record can be followed through each state.
 */
#include "model/image_model.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

#include "pxkt.h"

namespace {

// Packing, alignment and colorimetry keep the zero from the value initialisation, so the sizes
// expected below rest on the six arguments alone. The depth is narrowed to eight bits and must
// stay below 256.
PXKT_ImageParameters Params(uint32_t width, uint32_t height, uint32_t bits, uint32_t colorFormat,
                            uint32_t sampling, uint32_t order) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = colorFormat;
  p.sampling = sampling;
  p.order = order;
  p.fullRange = 1;
  return p;
}

// Callers share these records in binary form, so a moved or resized field breaks them. The image
// record is the 40 bytes of parameters plus a data pointer and a 64-bit size, which gives 56 where
// pointers take eight bytes.
TEST(ImageRecords, LayoutMatchesTheInterface) {
  EXPECT_EQ(sizeof(PXKT_ImageParameters), 40u);
  EXPECT_EQ(sizeof(PXKT_Image), 56u);
  EXPECT_EQ(offsetof(PXKT_ImageParameters, bitsPerComponent), 8u);
  EXPECT_EQ(offsetof(PXKT_ImageParameters, fullRange), 36u);
  EXPECT_EQ(sizeof(PixelData), 12u);
  EXPECT_EQ(sizeof(CompareInfo), 36u);
  EXPECT_EQ(sizeof(PXKT_CRC16), 6u);
  EXPECT_TRUE(std::is_standard_layout<PXKT_ImageParameters>::value);
}

// The tables are indexed by enumerator value, so adding or moving an enumerator without the same
// change in its table shifts the names after it.
TEST(ImageRecords, NameTablesFollowTheEnumerators) {
  EXPECT_STREQ(kPixelOrderNames[PixelOrder::QVATXHi], "QVATX Hi");
  EXPECT_STREQ(kPixelOrderNames[PixelOrder::CbY0CrY1], "CbY0CrY1");
  EXPECT_STREQ(kPixelOrderNames[PixelOrder::YOnly], "Y-Only");
  EXPECT_STREQ(kPixelOrderNames[PixelOrder::TalvikRaw], "TalvikRaw");
  EXPECT_STREQ(kColorimetryLongNames[Colorimetry::BT2020], "ITU-R BT.2020");
  EXPECT_STREQ(kColorimetryShortNames[Colorimetry::Unknown], "");
  EXPECT_STREQ(kPackingShortNames[Packing::DP4Lane], "DP4Lane");
  EXPECT_STREQ(kPackingLongNames[Packing::Unknown], "Unknown");
  EXPECT_STREQ(kAlignmentNames[Alignment::LSB], "LSB");
}

// The comparisons are exact, with no tolerance: a coefficient computed at run time could differ in
// its last bit and fail. Rows 0, 1 and 2 must stay in this order.
TEST(ColorimetryTable, HoldsTheStoredConstants) {
  const pxkt::ColorimetryCoefficients& bt601 = pxkt::kColorimetryTable[0];
  EXPECT_EQ(bt601.kr, 0.299);
  EXPECT_EQ(bt601.kg, 0.587);
  EXPECT_EQ(bt601.kb, 0.114);
  EXPECT_EQ(bt601.cbScale, 1.772);
  EXPECT_EQ(bt601.crScale, 1.402);
  const pxkt::ColorimetryCoefficients& bt709 = pxkt::kColorimetryTable[1];
  EXPECT_EQ(bt709.kr, 0.2126);
  EXPECT_EQ(bt709.kg, 0.7152);
  EXPECT_EQ(bt709.kb, 0.0722);
  EXPECT_EQ(bt709.cbScale, 1.8556);
  EXPECT_EQ(bt709.crScale, 1.5748);
  const pxkt::ColorimetryCoefficients& bt2020 = pxkt::kColorimetryTable[2];
  EXPECT_EQ(bt2020.kr, 0.2627);
  EXPECT_EQ(bt2020.kg, 0.678);
  EXPECT_EQ(bt2020.kb, 0.0593);
  EXPECT_EQ(bt2020.cbScale, 1.8814);
  // The stored value, not 2 x (1 - kr).
  EXPECT_EQ(bt2020.crScale, 1.4747);
}

// One geometry and the byte count expected for it; zero bytes stands for a combination that has no
// layout.
struct SizeCase {
  uint32_t width, height, bits, colorFormat, sampling, order;
  int64_t bytes;
};

TEST(RequiredBufferSize, FollowsTheLayoutTable) {
  using namespace ColorFormat;
  namespace O = PixelOrder;
  namespace S = Sampling;
  // The 10 x 10 rows read as bytes per pixel times 100: RGB at 9 bits still takes one byte a
  // component (300), at 10 bits two (600). Raw QVARX at 10 bits packs three samples into four
  // bytes and pads each line, so width 1000 needs 334 groups and two lines take 4 x 334 x 2 =
  // 2672. TalvikRaw at 10 bits rounds up to four samples in five bytes, so three samples still
  // take 5. Planar 4:2:0 rounds down at odd sizes: 3 x 3 gives 9 + 4.
  const SizeCase cases[] = {
      {1920, 1080, 8, RGB, S::Sampling444, O::RGB, 6220800},
      {1920, 1080, 10, RGB, S::Sampling444, O::RGB, 12441600},
      {1920, 1080, 8, RGB, S::Sampling444, O::RGBA, 8294400},
      {1920, 1080, 12, RGB, S::Sampling444, O::RGBA, 16588800},
      {1920, 1080, 9, RGB, S::Sampling444, O::BGRA, 8294400},
      {10, 10, 10, RGB, 0, O::QVARX, 400},
      {10, 10, 11, RGB, 0, O::QVARX, 600},
      {10, 10, 17, RGB, 0, O::QVARX, 0},
      {10, 10, 10, RGB, 0, O::RGB, 600},
      {10, 10, 9, RGB, 0, O::BGR, 300},
      {10, 10, 10, YCbCr, S::Sampling444, O::QVARX, 400},
      {10, 10, 16, YCbCr, S::Sampling444, O::QVARX, 600},
      {10, 10, 17, YCbCr, S::Sampling444, O::QVARX, 0},
      {10, 10, 8, YCbCr, S::Sampling444, O::YCbCr, 300},
      {10, 10, 10, YCbCr, S::Sampling444, O::CbYCr, 600},
      {10, 10, 8, YCbCr, S::Sampling422, O::QVARX, 400},
      {10, 10, 16, YCbCr, S::Sampling422, O::QVARX, 400},
      {10, 10, 8, YCbCr, S::Sampling422, O::CbY0CrY1, 200},
      {10, 10, 10, YCbCr, S::Sampling422, O::YCbCr, 400},
      {3, 3, 8, YCbCr, S::Sampling420, O::QVARX, 9 + 8},
      {3, 3, 10, YCbCr, S::Sampling420, O::QVARX, 27},
      {3, 3, 17, YCbCr, S::Sampling420, O::QVARX, 0},
      {1920, 1080, 8, YCbCr, S::Sampling420, O::YCbCr, 3110400},
      {1920, 1080, 10, YCbCr, S::Sampling420, O::YCbCr, 6220800},
      {3, 3, 8, YCbCr, S::Sampling420, O::YCbCr, 9 + 4},
      {10, 10, 8, YCbCr, S::Unspecified, O::YCbCr, 0},
      {10, 10, 8, YCbCr, 4, O::YCbCr, 0},
      {10, 10, 8, Raw, 0, O::PlainRaw, 100},
      {10, 10, 10, YOnly, 0, O::YOnly, 200},
      {1920, 1080, 10, Raw, 0, O::QVARX, 4 * 640 * 1080},
      {1921, 1080, 10, Raw, 0, O::QVARX, 4 * 641 * 1080},
      {1000, 2, 10, Raw, 0, O::QVARX, 2672},
      {10, 10, 12, Raw, 0, O::QVARX, 200},
      {10, 10, 8, Raw, 0, O::TalvikRaw, 100},
      {1920, 1080, 10, Raw, 0, O::TalvikRaw, 2592000},
      {3, 1, 10, Raw, 0, O::TalvikRaw, 5},
      {3, 1, 12, Raw, 0, O::TalvikRaw, 6},
      {10, 10, 16, Raw, 0, O::TalvikRaw, 200},
      {10, 10, 14, Raw, 0, O::TalvikRaw, 0},
      {5, 2, 8, YOnly, 0, O::RGB, 4 * 2 * 2},
      {5, 2, 16, Raw, 0, O::RGB, 6 * 10},
      {5, 2, 12, Raw, 0, O::Unknown, 4 * 3 * 2},
      {10, 10, 8, ColorFormat::Unknown, 0, O::RGB, 0},
      {10, 10, 8, 5, 0, O::RGB, 0},
  };
  for (const SizeCase& c : cases) {
    const PXKT_ImageParameters p =
        Params(c.width, c.height, c.bits, c.colorFormat, c.sampling, c.order);
    // The message names the whole case, since a failure inside the loop would otherwise not tell
    // which row it came from.
    EXPECT_EQ(PXKT_GetRequiredBufferSize(&p), c.bytes)
        << c.width << "x" << c.height << " bits " << c.bits << " format " << c.colorFormat
        << " sampling " << c.sampling << " order " << c.order;
  }
}

// The two records differ in format and sampling only, so equal sizes show that 4:2:2 does not
// enlarge a luma image. The error code shares the return value with the size, which is why the
// result is signed.
TEST(RequiredBufferSize, IgnoresSamplingForRawAndLumaAndNullIsAnError) {
  PXKT_ImageParameters raw = Params(7, 3, 8, ColorFormat::Raw, 0, PixelOrder::PlainRaw);
  PXKT_ImageParameters luma =
      Params(7, 3, 8, ColorFormat::YOnly, Sampling::Sampling422, PixelOrder::PlainRaw);
  EXPECT_EQ(PXKT_GetRequiredBufferSize(&raw), PXKT_GetRequiredBufferSize(&luma));
  EXPECT_EQ(PXKT_GetRequiredBufferSize(nullptr), int64_t{-2});
}

TEST(AllocImage, AllocatesTheRequiredSizeAndRefusesASecondBuffer) {
  const PXKT_ImageParameters p =
      Params(16, 8, 10, ColorFormat::RGB, Sampling::Sampling444, PixelOrder::RGB);
  PXKT_Image image{};
  // An assertion that ends the test here keeps the later checks from reading a record that was not
  // filled.
  ASSERT_EQ(PXKT_AllocImage(&p, &image), 0);
  ASSERT_NE(image.data, nullptr);
  // Ten bits take two bytes a component, so each RGB pixel takes six: 16 x 8 x 6 = 768 bytes.
  EXPECT_EQ(image.size, 16u * 8u * 6u);
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.bitsPerComponent, 10);
  uint8_t* first = image.data;
  // The refused call must leave the pointer as it was; overwriting it would leak the first buffer.
  EXPECT_EQ(PXKT_AllocImage(&p, &image), -1);
  EXPECT_EQ(image.data, first);
  EXPECT_EQ(PXKT_FreeImage(&image), 0);
  EXPECT_EQ(image.data, nullptr);
  EXPECT_EQ(image.size, 0u);
  EXPECT_EQ(image.width, 0u);
  EXPECT_EQ(image.fullRange, 1);
}

// A nonzero size alone marks the record as in use, even with a null pointer. The width still being
// 0 shows that the parameters are not copied before the refusal.
TEST(AllocImage, RejectsARecordWithOnlyASize) {
  const PXKT_ImageParameters p =
      Params(4, 4, 8, ColorFormat::RGB, Sampling::Sampling444, PixelOrder::RGB);
  PXKT_Image image{};
  image.size = 5;
  EXPECT_EQ(PXKT_AllocImage(&p, &image), -1);
  EXPECT_EQ(image.width, 0u);
}

// YCbCr without a sampling has a required size of 0. The call still succeeds with a pointer that
// is not null, so the record has to be freed like any other.
TEST(AllocImage, ZeroSizedLayoutStillSucceeds) {
  const PXKT_ImageParameters p = Params(4, 4, 8, ColorFormat::YCbCr, 0, PixelOrder::YCbCr);
  PXKT_Image image{};
  ASSERT_EQ(PXKT_AllocImage(&p, &image), 0);
  EXPECT_NE(image.data, nullptr);
  EXPECT_EQ(image.size, 0u);
  EXPECT_EQ(PXKT_FreeImage(&image), 0);
}

TEST(AllocImage, NullArguments) {
  const PXKT_ImageParameters p = pxkt::DefaultImageParameters();
  PXKT_Image image{};
  EXPECT_EQ(PXKT_AllocImage(&p, nullptr), -2);
  EXPECT_EQ(PXKT_AllocImage(nullptr, &image), -2);
  EXPECT_EQ(PXKT_FreeImage(nullptr), -2);
}

// Freeing a record without a buffer succeeds and resets it all the same. Each field set here
// differs from its default, so a free that skipped the reset would be noticed.
TEST(FreeImage, NeverAllocatedRecordGetsTheDefaults) {
  PXKT_Image image{};
  image.width = 5;
  image.colorimetry = 2;
  image.fullRange = 0;
  EXPECT_EQ(PXKT_FreeImage(&image), 0);
  const PXKT_ImageParameters defaults = pxkt::DefaultImageParameters();
  EXPECT_EQ(image.width, defaults.width);
  EXPECT_EQ(image.colorimetry, 0u);
  EXPECT_EQ(image.fullRange, 1);
  EXPECT_EQ(image.data, nullptr);
}

}  // namespace

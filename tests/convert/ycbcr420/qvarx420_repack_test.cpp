/*
 * Checks the repacking of QVARX 4:2:0 frames, whose even rows carry Cb and odd rows Cr, into
 * planar, packed and BGRA layouts. Literal 2 x 2 frames at 8, 10 and 12 bits fix the bit
 * positions, and a frame of four rows shows that chroma is shared within a row pair only. The
 * remaining tests pin the result codes, which differ between converters and depths, and require a
 * refused call to leave the destination untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "convert/common/colour_arithmetic.h"
#include "convert/ycbcr420/ycbcr420_converters.h"
#include "support/frame.h"

namespace pxkt::test {

using namespace pxkt_test;
namespace {

using Function = int32_t (*)(const PXKT_Image&, PXKT_Image&);

// The 2 x 2 example frames: 8 bits (Cb 0x80 / Cr 0xC0), 10 bits (row 0: C 513, Y0 66, Y1 131;
// row 1: C 768, Y0 192, Y1 256) and 12 bits as MSB words.
const std::vector<uint8_t> kFrame8{0x80, 0x10, 0x20, 0x00, 0xC0, 0x30, 0x40, 0x00};
// The fourth byte of a group holds the two low bits of each sample, C lowest. 0x39 is 11 10 01 in
// binary, so C is 0x80 * 4 + 1 = 513, Y0 is 0x10 * 4 + 2 = 66 and Y1 is 0x20 * 4 + 3 = 131. In row
// 1 these bits are zero.
const std::vector<uint8_t> kFrame10{0x80, 0x10, 0x20, 0x39, 0xC0, 0x30, 0x40, 0x00};
// Above 10 bits a group is three little-endian words, C, Y0 and Y1, with the sample in the upper
// bits: bytes 0x10, 0x80 are the word 0x8010, which is the 12-bit value 0x801.
const std::vector<uint8_t> kFrame12{0x10, 0x80, 0x30, 0x12, 0x60, 0x45,
                                    0xF0, 0xC0, 0x90, 0x78, 0xC0, 0xAB};

// Shifts left for a positive count and right for a negative one. The list is taken by value, so
// the caller's planar10 can be used again.
std::vector<uint32_t> Shifted(std::vector<uint32_t> values, int shift) {
  for (uint32_t& v : values) v = shift >= 0 ? v << shift : v >> -shift;
  return values;
}

// One conversion of a 2 x 2 frame.
struct RepackCase {
  const char* name;
  uint32_t sourceBits;
  // Points at one of the constants above, which outlive the case list.
  const std::vector<uint8_t>* bytes;
  Layout destination;
  uint32_t destinationBits;
  std::vector<uint32_t> expected;  // destination units
};

// Depth changes here are plain shifts: 8-bit 0x10 becomes 64 at 10 bits, and 10-bit 131 becomes 32
// at 8 bits, its low bits dropped. The two 16-bit packed targets differ in alignment. CbYCr words
// hold the sample in the upper bits, so 10-bit 66 is stored as 66 << 6, while packed 4:4:4 keeps
// the bare value 66, and the 12-bit word 0x1230 becomes 0x123.
TEST(QVARX420Repack, WorkedExamples) {
  // The samples of kFrame10 in planar order: Y of row 0, Y of row 1, then Cb and Cr.
  const std::vector<uint32_t> planar10{66, 131, 192, 256, 513, 768};
  // kFrame12: row 0 C 0x8010, Y0 0x1230, Y1 0x4560; row 1 C 0xC0F0, Y0 0x7890, Y1 0xABC0.
  const std::vector<RepackCase> cases = {
      {"8-bit to planar 8", 8, &kFrame8, kPlanar420, 8, {0x10, 0x20, 0x30, 0x40, 0x80, 0xC0}},
      {"8-bit to planar 10 shifts", 8, &kFrame8, kPlanar420, 10, {64, 128, 192, 256, 512, 768}},
      {"10-bit to planar 10", 10, &kFrame10, kPlanar420, 10, planar10},
      {"10-bit to planar 16", 10, &kFrame10, kPlanar420, 16, Shifted(planar10, 6)},
      {"10-bit to planar 8", 10, &kFrame10, kPlanar420, 8, {16, 32, 48, 64, 128, 192}},
      {"12-bit words to planar 12", 12, &kFrame12, kPlanar420, 12,
       Shifted({0x1230, 0x4560, 0x7890, 0xABC0, 0x8010, 0xC0F0}, -4)},
      {"12-bit to planar values", 12, &kFrame12, kPlanar420Msb, 12,
       Shifted({0x1230, 0x4560, 0x7890, 0xABC0, 0x8010, 0xC0F0}, -4)},
      {"8-bit to CbYCr words",
       8,
       &kFrame8,
       kCbYCrMsb,
       16,
       {0x8000, 0x1000, 0xC000, 0x8000, 0x2000, 0xC000, 0x8000, 0x3000, 0xC000, 0x8000, 0x4000,
        0xC000}},
      {"10-bit to CbYCr words", 10, &kFrame10, kCbYCrMsb, 16,
       Shifted({513, 66, 768, 513, 131, 768, 513, 192, 768, 513, 256, 768}, 6)},
      {"12-bit to CbYCr words",
       12,
       &kFrame12,
       kCbYCrMsb,
       16,
       {0x8010, 0x1230, 0xC0F0, 0x8010, 0x4560, 0xC0F0, 0x8010, 0x7890, 0xC0F0, 0x8010, 0xABC0,
        0xC0F0}},
      {"10-bit to packed 4:4:4",
       10,
       &kFrame10,
       kPacked444Msb,
       16,
       {66, 513, 768, 131, 513, 768, 192, 513, 768, 256, 513, 768}},
      {"12-bit to packed 4:4:4", 12, &kFrame12, kPacked444Msb, 16,
       Shifted({0x1230, 0x8010, 0xC0F0, 0x4560, 0x8010, 0xC0F0, 0x7890, 0x8010, 0xC0F0, 0xABC0,
                0x8010, 0xC0F0},
               -4)},
  };
  for (const RepackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Frames sized by the library: a 10-bit source holds three bytes per pixel, two of them used.
    Frame source(Params(2, 2, c.sourceBits, kQVARX420Msb, Colorimetry::BT601));
    // Copies over the front of the buffer. The 10-bit constant has 8 bytes and the frame 12, so
    // the last 4 keep what the frame was created with.
    std::copy(c.bytes->begin(), c.bytes->end(), source.bytes.begin());
    Frame destination(Params(2, 2, c.destinationBits, c.destination, Colorimetry::BT601));
    ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
    EXPECT_EQ(destination.Units(), c.expected);
  }
}

// The bytes that do not hold the upper eight bits are set to 0xFF, so a converter that let them
// into the arithmetic would miss the expected colour.
TEST(QVARX420Repack, BgraUsesHighBytesAtFullRange) {
  // BT709 full-range (54, 99, 255) is (254, 0, 0); the frame's limited flag is ignored.
  for (uint32_t bits : {8u, 10u, 16u}) {
    SCOPED_TRACE(bits);
    Frame source(Params(2, 2, bits, kQVARX420Msb, Colorimetry::BT709, 0));
    std::vector<uint8_t>& b = source.bytes;
    if (bits <= 10) {
      // Two four-byte groups, Cb 99 and Cr 255 with luma 54, followed by four bytes that only the
      // larger 10-bit frame keeps.
      b = {99, 54, 54, 0xFF, 255, 54, 54, 0xFF, 0, 0, 0, 0};
      // The library size is 8 bytes at 8 bits and 12 at 10 bits, so this cuts the list or leaves
      // it whole.
      b.resize(source.image.size);
    } else {
      // Here the samples are little-endian words: the low byte 0xFF comes first and the byte that
      // counts second.
      b = {0xFF, 99, 0xFF, 54, 0xFF, 54, 0xFF, 255, 0xFF, 54, 0xFF, 54};
    }
    // Assigning to the vector may have moved its storage, so the image must be pointed at the
    // buffer again before it is used.
    source.image.data = b.data();
    Frame destination(Params(2, 2, 8, kBgraMsb, Colorimetry::BT601));
    ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
    std::vector<uint8_t> expected;
    // The bytes are B, G, R and a fourth byte that this conversion writes as 0, not 0xFF.
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {0, 0, 254, 0});
    EXPECT_EQ(destination.bytes, expected);
  }
}

// Rows 2j and 2j+1 take Cb from row 2j and Cr from row 2j+1; the next row pair has its own.
TEST(QVARX420Repack, ChromaPairsWithinEachRowPair) {
  const uint32_t w = 2, h = 4;
  // One chroma value per row: 10 and 30 are the Cb of the two row pairs, 20 and 40 their Cr.
  const uint32_t chroma[4] = {10, 20, 30, 40};
  std::vector<uint8_t> bytes;
  for (uint32_t row = 0; row < h; ++row) {
    // A group of C, Y0, Y1 and the low-bits byte, which is left 0. Luma is 100 + row on the left
    // and 150 + row on the right, so each pixel has its own value.
    bytes.insert(bytes.end(), {static_cast<uint8_t>(chroma[row]), static_cast<uint8_t>(100 + row),
                               static_cast<uint8_t>(150 + row), 0});
  }
  Frame source(Params(w, h, 8, kQVARX420Msb, Colorimetry::BT601));
  std::copy(bytes.begin(), bytes.end(), source.bytes.begin());

  Frame planar(Params(w, h, 8, kPlanar420, Colorimetry::BT601));
  ASSERT_EQ(PXKT_Convert(source.get(), planar.get()), PxktResult::kOk);
  EXPECT_EQ(planar.Units(),
            (std::vector<uint32_t>{100, 150, 101, 151, 102, 152, 103, 153, 10, 30, 20, 40}));

  Frame words(Params(w, h, 16, kCbYCrMsb, Colorimetry::BT601));
  ASSERT_EQ(PXKT_Convert(source.get(), words.get()), PxktResult::kOk);
  Frame bgra(Params(w, h, 8, kBgraMsb, Colorimetry::BT601));
  ASSERT_EQ(PXKT_Convert(source.get(), bgra.get()), PxktResult::kOk);
  Frame rgb(Params(w, h, 16, kRgb, Colorimetry::BT601));
  ASSERT_EQ(PXKT_Convert(source.get(), rgb.get()), PxktResult::kOk);
  const std::vector<uint32_t> cbycr = words.Units();
  const std::vector<uint32_t> rgbUnits = rgb.Units();
  for (uint32_t row = 0; row < h; ++row) {
    SCOPED_TRACE(row);
    // Clearing the lowest bit gives the even row of the pair and setting it the odd one: row 3
    // takes Cb from row 2 (30) and Cr from row 3 (40).
    const uint32_t cb = chroma[row & ~1u], cr = chroma[row | 1u];
    // A row has two pixels of three words, Cb, Y, Cr, so Cb sits at offsets 0 and 3 and Cr at 2
    // and 5. The 8-bit samples fill the upper byte of each word.
    EXPECT_EQ(cbycr[row * 6], cb << 8);
    EXPECT_EQ(cbycr[row * 6 + 2], cr << 8);
    EXPECT_EQ(cbycr[row * 6 + 3], cb << 8);
    EXPECT_EQ(cbycr[row * 6 + 5], cr << 8);
    for (uint32_t x = 0; x < 2; ++x) {
      // BGRA and RGB are compared with the same full-range result at 8 bits; for the 16-bit RGB
      // frame that result is rescaled afterwards, so the matrix does not run at 16 bits.
      const Rgb p =
          YCbCrToRgbPixel((x == 0 ? 100 : 150) + row, cb, cr, Colorimetry::BT601, 8, true);
      const size_t i = row * w + x;
      EXPECT_EQ(bgra.bytes[4 * i + 2], p.r);
      EXPECT_EQ(bgra.bytes[4 * i + 1], p.g);
      EXPECT_EQ(bgra.bytes[4 * i], p.b);
      EXPECT_EQ(rgbUnits[3 * i], RescaleDepth(p.r, 8, 16));
      EXPECT_EQ(rgbUnits[3 * i + 1], RescaleDepth(p.g, 8, 16));
      EXPECT_EQ(rgbUnits[3 * i + 2], RescaleDepth(p.b, 8, 16));
    }
  }
}

// The code depends on the depth as well as on the error. At 8 bits each error here gives
// kErrFailed, and at 12 and 16 bits kErrMismatch. At 10 bits wrong sizes give kErrMismatch and an
// odd height kErrFailed, which makes the order visible: source size, then geometry, then
// destination size. The destination must have exactly the library size; one byte more is refused
// too.
TEST(QVARX420ToPlanar, ResultCodesInOrder) {
  const struct {
    const char* name;
    uint32_t bits, height;
    // A 10-bit source may have its layout size, 4 bytes for each pixel pair, or the larger library
    // size.
    int64_t sourceSize;  // 0: the library size
    int64_t destinationDelta;
    int32_t result;
  } cases[] = {
      {"8-bit source one byte short", 8, 2, 7, 0, PxktResult::kErrFailed},
      {"10-bit source one byte short", 10, 2, 7, 0, PxktResult::kErrMismatch},
      {"10-bit source at its layout size", 10, 2, 8, 0, PxktResult::kOk},
      {"10-bit source at the library size", 10, 2, 0, 0, PxktResult::kOk},
      {"16-bit source one byte short", 16, 2, 11, 0, PxktResult::kErrMismatch},
      {"10-bit short source and height 3: size first", 10, 3, 11, 0, PxktResult::kErrMismatch},
      {"8-bit height 3", 8, 3, 12, 0, PxktResult::kErrFailed},
      {"10-bit height 3", 10, 3, 12, 0, PxktResult::kErrFailed},
      {"12-bit height 3", 12, 3, 18, 0, PxktResult::kErrMismatch},
      {"10-bit height 3 and wrong destination: geometry first", 10, 3, 12, 1,
       PxktResult::kErrFailed},
      {"8-bit destination one byte larger", 8, 2, 0, 1, PxktResult::kErrFailed},
      {"10-bit destination one byte larger", 10, 2, 0, 1, PxktResult::kErrMismatch},
      {"16-bit destination one byte smaller", 16, 2, 0, -1, PxktResult::kErrMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A listed size of 0 stands for the library size, so this table cannot describe an empty
    // source.
    Frame source(Params(2, c.height, c.bits, kQVARX420Msb, Colorimetry::BT601),
                 c.sourceSize == 0 ? kRequiredSize : c.sourceSize);
    // Supplies the exact planar size, from which the delta is taken.
    Frame probe(Params(2, c.height, c.bits, kPlanar420, Colorimetry::BT601));
    Frame destination(Params(2, c.height, c.bits, kPlanar420, Colorimetry::BT601),
                      probe.image.size + c.destinationDelta, 0x5A);
    EXPECT_EQ(PXKT_Convert(source.get(), destination.get()), c.result);
    if (c.result != PxktResult::kOk) {
      EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0x5A));
    }
  }
}

// The checked repackers: argument checks first, then the walk must fit both buffers.
TEST(QVARX420Repack, CheckedRepackersRejectBadArgumentsWithoutWriting) {
  const struct {
    Function function;
    uint32_t bits;
    // Four pixels of destinationMultiple bytes each: 4 * 4 = 16 for BGRA and 4 * 6 = 24 for packed
    // 4:4:4.
    uint64_t goodDestination;  // for a 2 x 2 source of `bits`
    uint64_t destinationMultiple;
  } functions[] = {{QVARX420ToBGRA8, 8, 16, 4},
                   {QVARX420ToBGRA8, 16, 16, 4},
                   {QVARX420ToPacked444, 10, 24, 6},
                   {QVARX420ToPacked444, 12, 24, 6}};
  for (const auto& f : functions) {
    SCOPED_TRACE(testing::Message()
                 << "destination multiple " << f.destinationMultiple << ", " << f.bits << " bits");
    // Bytes per pixel pair in the source: four bytes up to 10 bits, three 16-bit words above. The
    // 2 x 2 source is two such groups, a Cb row and a Cr row.
    const uint64_t group = f.bits <= 10 ? 4 : 6;
    const struct {
      const char* name;
      uint32_t width;
      uint64_t sourceSize, destinationSize;
      bool nullSource, nullDestination;
      int32_t result;
    } cases[] = {
        {"fits", 2, 2 * group, f.goodDestination, false, false, PxktResult::kOk},
        {"null source data", 2, 2 * group, f.goodDestination, true, false, PxktResult::kErrFailed},
        {"null destination data", 2, 2 * group, f.goodDestination, false, true,
         PxktResult::kErrFailed},
        {"empty source", 2, 0, f.goodDestination, false, false, PxktResult::kErrFailed},
        {"empty destination", 2, 2 * group, 0, false, false, PxktResult::kErrFailed},
        {"source not smaller", 2, f.goodDestination, f.goodDestination, false, false,
         PxktResult::kErrFailed},
        {"partial group", 2, 2 * group + 1, f.goodDestination + f.destinationMultiple, false, false,
         PxktResult::kErrFailed},
        {"destination not a whole multiple", 2, 2 * group, f.goodDestination + 1, false, false,
         PxktResult::kErrFailed},
        {"width 0", 0, 2 * group, f.goodDestination, false, false, PxktResult::kErrFailed},
        {"destination short of the walk", 2, 2 * group, f.goodDestination - f.destinationMultiple,
         false, false, PxktResult::kErrFailed},
        {"Cr row missing", 2, group, f.goodDestination, false, false, PxktResult::kErrFailed},
        {"width 1 has no pixel pairs", 1, 2 * group, f.goodDestination, false, false,
         PxktResult::kErrFailed},
    };
    // Each refusal is kErrFailed, including those where the walk does not fit. In the
    // partial-group case the destination grows by a whole pixel, so it stays a valid multiple and
    // larger than the source.
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      Frame source(Params(c.width, 2, f.bits, kQVARX420Msb, Colorimetry::BT601), c.sourceSize);
      // The layout is BGRA for the packed 4:4:4 function as well; a direct call does not go
      // through the lookup by format, and the fitting case must still succeed.
      Frame destination(Params(c.width, 2, 8, kBgraMsb, Colorimetry::BT601), c.destinationSize,
                        0x5A);
      if (c.nullSource) source.image.data = nullptr;
      if (c.nullDestination) destination.image.data = nullptr;
      EXPECT_EQ(f.function(source.image, destination.image), c.result);
      if (c.result != PxktResult::kOk) {
        EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0x5A));
      }
    }
  }
}

// Source and destination must have equal sizes, since at 12 bits both store a 2 x 2 frame as six
// 16-bit samples, 12 bytes. The size 18 is also whole groups of 6, so only the inequality is wrong
// there, while 14 and 14 are equal but not whole groups. A 4 x 4 frame would need 48 bytes.
TEST(QVARX420Repack, PlanarValuesChecks) {
  const struct {
    const char* name;
    uint32_t width, height;
    uint64_t sourceSize, destinationSize;
    int32_t result;
  } cases[] = {
      {"fits", 2, 2, 12, 12, PxktResult::kOk},
      {"sizes differ", 2, 2, 12, 18, PxktResult::kErrFailed},
      {"not whole groups", 2, 2, 14, 14, PxktResult::kErrFailed},
      {"empty", 2, 2, 0, 0, PxktResult::kErrFailed},
      {"width 0", 0, 2, 12, 12, PxktResult::kErrFailed},
      {"geometry larger than the buffers", 4, 4, 12, 12, PxktResult::kErrFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(c.width, c.height, 12, kQVARX420Msb, Colorimetry::BT601), c.sourceSize);
    Frame destination(Params(c.width, c.height, 12, kPlanar420Msb, Colorimetry::BT601),
                      c.destinationSize, 0x5A);
    EXPECT_EQ(QVARX420ToPlanarValues(source.image, destination.image), c.result);
    if (c.result != PxktResult::kOk) {
      EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0x5A));
    }
  }
}

// The length of the walk follows the destination size: height is 2 in each case, yet 48
// destination bytes ask for more rows than the 8 source bytes hold. A pixel pair takes 12
// destination bytes, so 11 bytes mean no pairs at all, which is a success that writes nothing.
TEST(QVARX420Repack, CbYCrWalkMustFitTheSource) {
  const struct {
    const char* name;
    uint32_t width;
    uint64_t sourceSize, destinationSize;
    int32_t result;
  } cases[] = {
      {"fits", 2, 8, 24, PxktResult::kOk},
      {"destination of a taller frame", 2, 8, 48, PxktResult::kErrMismatch},
      {"Cr row missing", 2, 4, 12, PxktResult::kErrMismatch},
      {"width 1 has no pixel pairs", 1, 8, 24, PxktResult::kErrMismatch},
      {"no whole pixel pair in the destination", 2, 8, 11, PxktResult::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(c.width, 2, 8, kQVARX420Msb, Colorimetry::BT601), c.sourceSize);
    Frame destination(Params(c.width, 2, 16, kCbYCrMsb, Colorimetry::BT601), c.destinationSize,
                      0x5A);
    EXPECT_EQ(QVARX420ToCbYCr16(source.image, destination.image), c.result);
    // The case without a whole pair returns kOk, so it is named by its size to have its fill
    // checked too.
    if (c.result != PxktResult::kOk || c.destinationSize < 12) {
      EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0x5A));
    }
  }
}

}  // namespace
}  // namespace pxkt::test

/*
 * Tests two kinds of image checksum: one 32-bit CRC over the whole buffer, and three 16-bit CRCs,
 * one for each colour component. Expected values come from slow bit-by-bit reference functions,
 * which are themselves held to fixed numbers. The layout cases pair stored bytes with the 16-bit
 * words they should widen to, and StreamCrc turns those words into the expected sum. Other tests
 * cover concurrent first use, result codes, the text form and the registry of layouts, which the
 * all-zero sweep consults to decide what to check.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "inspect/checksum_registry.h"
#include "inspect/crc.h"
#include "model/image_model.h"
#include "pxkt.h"
#include "support/frame.h"

namespace {

using pxkt_test::ImageOver;
using pxkt_test::Layout;
using pxkt_test::Params;
using pxkt_test::WordBytes;

constexpr uint32_t kMsb = Alignment::MSB, kLsb = Alignment::LSB;

// Bit-by-bit references, independent of the library's tables.
uint16_t ReferenceCrc16(const std::vector<uint8_t>& bytes) {
  // Starts at zero with no final inversion, so zero bytes of any number give 0; the all-zero sweep
  // relies on that. Bits go high end first: for the single byte 0x01 the register starts at
  // 0x0100, reaches 0x8000 after seven shifts, and the eighth leaves 0x8005.
  uint16_t crc = 0;
  for (uint8_t byte : bytes) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x8005 : crc << 1);
    }
  }
  return crc;
}

// The high byte goes in first, whatever the machine's byte order: 0x1234 is fed as 0x12, then
// 0x34.
uint16_t StreamCrc(const std::vector<uint16_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w >> 8));
    bytes.push_back(static_cast<uint8_t>(w));
  }
  return ReferenceCrc16(bytes);
}

// Here bits leave at the low end, and the register starts as all ones and is inverted at the end.
// An empty input therefore gives ~0xFFFFFFFF = 0 without a special case.
uint32_t ReferenceCrc32c(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0x82F63B78u : crc >> 1;
  }
  return ~crc;
}

std::vector<uint8_t> Ascii(const char* text) {
  return std::vector<uint8_t>(text, text + std::strlen(text));
}

// First calls from several threads: the table is built once and every result is the
// reference value.
TEST(Crc32cConcurrent, FirstCallsFromSeveralThreadsGiveSequentialResults) {
  std::vector<std::vector<uint8_t>> buffers = {Ascii("123456789"), {}, {0}, {0xFF, 0xFF}};
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> bytes(1000 + 37 * i);
    for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(k * 31 + i);
    buffers.push_back(bytes);
  }
  constexpr int kThreads = 8;
  // A starting gate: each thread counts itself in and spins until the counter is 0, so none makes
  // its first call before all eight are running and the calls have a real chance to overlap.
  std::atomic<int> waiting{kThreads};
  std::vector<std::vector<uint32_t>> results(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop changes it. Each thread appends only to results[t], and the
    // outer vector already has its full size, so no lock is needed.
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (std::vector<uint8_t>& bytes : buffers) {
        PXKT_Image image{};
        image.data = bytes.data();
        image.size = bytes.size();
        uint32_t crc = 1;
        EXPECT_EQ(PXKT_CalculateCRCFast(&image, &crc), 0);
        results[t].push_back(crc);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < buffers.size(); ++i) {
      EXPECT_EQ(results[t][i], ReferenceCrc32c(buffers[i])) << "buffer " << i;
    }
  }
  EXPECT_EQ(results[0][0], 0xE3069283u);
  EXPECT_EQ(results[0][1], 0u);
}

TEST(Crc, PublishedCheckValues) {
  const std::vector<uint8_t> digits = Ascii("123456789");
  // Library and reference are held to the same number, so the other tests can lean on the
  // reference.
  EXPECT_EQ(pxkt::Crc16Update(0, digits.data(), digits.size()), 0xFEE8);
  EXPECT_EQ(ReferenceCrc16(digits), 0xFEE8);
  std::vector<uint8_t> bytes = digits;
  PXKT_Image image{};
  image.data = bytes.data();
  image.size = bytes.size();
  uint32_t crc = 0;
  EXPECT_EQ(PXKT_CalculateCRCFast(&image, &crc), 0);
  EXPECT_EQ(crc, 0xE3069283u);
}

TEST(Crc, WholeBufferChecksumResultCodes) {
  std::vector<uint8_t> bytes = {1, 2, 3};
  PXKT_Image image = ImageOver(Params(1, 1, 8,
                                      Layout{ColorFormat::RGB, Sampling::Sampling444,
                                             Packing::Packed, PixelOrder::RGB, kLsb}),
                               bytes);
  uint32_t crc = 7;
  EXPECT_EQ(PXKT_CalculateCRCFast(nullptr, &crc), -2);
  EXPECT_EQ(PXKT_CalculateCRCFast(&image, nullptr), -7);
  PXKT_Image noBuffer = image;
  noBuffer.data = nullptr;
  EXPECT_EQ(PXKT_CalculateCRCFast(&noBuffer, &crc), -2);
  EXPECT_EQ(crc, 7u);
  // A null pointer is an error only when there are bytes to read; with size 0 the call succeeds
  // and gives the checksum of nothing.
  noBuffer.size = 0;
  EXPECT_EQ(PXKT_CalculateCRCFast(&noBuffer, &crc), 0);
  EXPECT_EQ(crc, 0u);
}

// The word lists run red or Cr, green or Y, blue or Cb, whatever order the pixels are stored in:
// packed Y, Cb, Cr of 1023, 512, 1 at 10 bits is listed as 0x0040, 0xFFC0, 0x8000.
struct ChecksumCase {
  const char* name;
  PXKT_ImageParameters params;
  std::vector<uint8_t> bytes;
  std::vector<uint16_t> rCr, gY, bCb;  // the widened stream values
};

PXKT_ImageParameters Rgb(uint32_t w, uint32_t h, uint32_t bits, uint32_t order,
                         uint32_t align = kLsb) {
  return Params(w, h, bits,
                Layout{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, align});
}
PXKT_ImageParameters Yuv(uint32_t w, uint32_t h, uint32_t bits, uint32_t sampling, uint32_t packing,
                         uint32_t order, uint32_t align) {
  return Params(w, h, bits, Layout{ColorFormat::YCbCr, sampling, packing, order, align});
}

// Adds zero bytes that belong to no sample: the 10-bit 4:2:0 case has 8 bytes of pixel data in a
// 12-byte buffer.
std::vector<uint8_t> Padded(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// Values stored at the low end are widened by a left shift, usually 16 minus the bit depth: 10-bit
// 512 becomes 512 << 6 = 0x8000. Six-bit values differ by family: packed 4:4:4 shifts by 10, so 63
// gives 0xFC00, while CbY0CrY1 and planar shift by 8, so 63 gives 0x3F00. Words already at the
// high end, as in "ycbcr 444 msb", go in unchanged.
std::vector<ChecksumCase> ChecksumCases() {
  using namespace Sampling;
  using namespace PixelOrder;
  // Where 10-bit "QVARX" pixels share a fourth byte, it holds the low bits, two per value from the
  // bottom up. 0x39 is binary 00 11 10 01, so 0x80, 0x10, 0x20 become 0x8040, 0x1080, 0x20C0. In
  // 4:2:2 the low bits sit at the bottom of each low byte instead: 0x03, 0x80 becomes 0x80C0, and
  // at 12 bits 0x1F, 0x01 becomes 0x01F0, the upper half of 0x1F being ignored.
  const uint32_t packed = Packing::Packed, planar = Packing::Planar;
  // With an odd number of 4:2:2 pixels the last chroma value has no partner and is dropped: chroma
  // 0x80, 0x90, 0x70 gives one Cb and one Cr beside three luma words. Some rows put non-zero
  // values in alpha or unused bytes, so that feeding them would change the sums.
  return {
      // Packed 4:4:4: every value moved to the top of a 16-bit word.
      {"rgb 8",
       Rgb(2, 1, 8, RGB),
       {1, 2, 3, 4, 5, 6},
       {0x100, 0x400},
       {0x200, 0x500},
       {0x300, 0x600}},
      {"bgr 8",
       Rgb(2, 1, 8, BGR),
       {3, 2, 1, 6, 5, 4},
       {0x100, 0x400},
       {0x200, 0x500},
       {0x300, 0x600}},
      {"bgra 8 alpha ignored", Rgb(1, 1, 8, BGRA), {3, 2, 1, 9}, {0x100}, {0x200}, {0x300}},
      {"rgba 16 alpha ignored",
       Rgb(1, 1, 16, RGBA),
       WordBytes({0x1234, 0x5678, 0x9ABC, 0xFFFF}),
       {0x1234},
       {0x5678},
       {0x9ABC}},
      {"rgb 10 lsb",
       Rgb(1, 1, 10, RGB),
       WordBytes({0x3FF, 0x200, 0x001}),
       {0xFFC0},
       {0x8000},
       {0x0040}},
      {"rgb 6 times 1024", Rgb(1, 1, 6, RGB), {63, 1, 0}, {0xFC00}, {0x0400}, {0}},
      {"ycbcr 444 lsb",
       Yuv(1, 1, 10, Sampling444, packed, YCbCr, kLsb),
       WordBytes({1023, 512, 1}),
       {0x0040},
       {0xFFC0},
       {0x8000}},
      {"ycbcr 444 msb fed as stored",
       Yuv(1, 1, 10, Sampling444, packed, YCbCr, kMsb),
       WordBytes({0xFFC0, 0x8000, 0x0040}),
       {0x0040},
       {0xFFC0},
       {0x8000}},
      {"ycbcr 444 msb 6-bit bytes",
       Yuv(1, 1, 6, Sampling444, packed, YCbCr, kMsb),
       {0xFC, 0x80, 0x04},
       {0x0400},
       {0xFC00},
       {0x8000}},
      // "QVARX" 4:4:4: bytes B, G, R (Cb, Y, Cr) with the 10-bit low bits in byte 3.
      {"rgb qvarx 8",
       Rgb(1, 1, 8, QVARX, kMsb),
       {0x10, 0x20, 0x30, 0x40},
       {0x3000},
       {0x2000},
       {0x1000}},
      {"rgb qvarx 10",
       Rgb(1, 1, 10, QVARX, kMsb),
       {0x00, 0x80, 0xFF, 0x31},
       {0xFFC0},
       {0x8000},
       {0x0040}},
      {"rgb qvarx 12 words",
       Rgb(1, 1, 12, QVARX, kMsb),
       WordBytes({0x1110, 0x2220, 0x3330}),
       {0x3330},
       {0x2220},
       {0x1110}},
      {"ycbcr qvarx 8",
       Yuv(1, 1, 8, Sampling444, packed, QVARX, kMsb),
       {0x80, 0x10, 0x90, 0},
       {0x9000},
       {0x1000},
       {0x8000}},
      {"ycbcr qvarx 16",
       Yuv(1, 1, 16, Sampling444, packed, QVARX, kMsb),
       WordBytes({0x8001, 0x1002, 0x9003}),
       {0x9003},
       {0x1002},
       {0x8001}},
      // "QVARX" 4:2:2: a chroma word (Cb, Cr alternating) and a luma word per pixel.
      {"qvarx 422 10",
       Yuv(2, 1, 10, Sampling422, packed, QVARX, kMsb),
       {0x03, 0x80, 0x01, 0x40, 0x02, 0x20, 0x00, 0x10},
       {0x2080},
       {0x4040, 0x1000},
       {0x80C0}},
      {"qvarx 422 12",
       Yuv(2, 1, 12, Sampling422, packed, QVARX, kMsb),
       {0x0F, 0xAB, 0x1F, 0x01, 0xF3, 0xCD, 0x00, 0x02},
       {0xCD30},
       {0x01F0, 0x0200},
       {0xABF0}},
      {"qvarx 422 8 high byte",
       Yuv(2, 1, 8, Sampling422, packed, QVARX, kMsb),
       {0xFF, 0x80, 0xFF, 0x10, 0xFF, 0x90, 0xFF, 0x20},
       {0x9000},
       {0x1000, 0x2000},
       {0x8000}},
      {"qvarx 422 16 word",
       Yuv(2, 1, 16, Sampling422, packed, QVARX, kMsb),
       WordBytes({0x8001, 0x1002, 0x9003, 0x2004}),
       {0x9003},
       {0x1002, 0x2004},
       {0x8001}},
      {"qvarx 422 odd pixel count",
       Yuv(3, 1, 8, Sampling422, packed, QVARX, kMsb),
       {0, 0x80, 0, 0x10, 0, 0x90, 0, 0x20, 0, 0x70, 0, 0x30},
       {0x9000},
       {0x1000, 0x2000, 0x3000},
       {0x8000}},
      // "QVARX" 4:2:0: [C, Y0, Y1] per pixel pair, Cb on even rows and Cr on odd rows.
      {"qvarx 420 8",
       Yuv(2, 2, 8, Sampling420, packed, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0, 0x90, 0x30, 0x40, 0},
       {0x9000},
       {0x1000, 0x2000, 0x3000, 0x4000},
       {0x8000}},
      {"qvarx 420 8 two units per row",
       Yuv(4, 2, 8, Sampling420, packed, QVARX, kMsb),
       {0x80, 1, 2, 0, 0x81, 3, 4, 0, 0x90, 5, 6, 0, 0x91, 7, 8, 0},
       {0x9000, 0x9100},
       {0x100, 0x200, 0x300, 0x400, 0x500, 0x600, 0x700, 0x800},
       {0x8000, 0x8100}},
      {"qvarx 420 10",
       Yuv(2, 2, 10, Sampling420, packed, QVARX, kMsb),
       Padded({0x80, 0x10, 0x20, 0x39, 0xFF, 0x01, 0x00, 0x03}, 12),
       {0xFFC0},
       {0x1080, 0x20C0, 0x0100, 0x0000},
       {0x8040}},
      {"qvarx 420 16",
       Yuv(2, 2, 16, Sampling420, packed, QVARX, kMsb),
       WordBytes({0x8001, 0x1002, 0x2003, 0x9004, 0x3005, 0x4006}),
       {0x9004},
       {0x1002, 0x2003, 0x3005, 0x4006},
       {0x8001}},
      // "CbY0CrY1": byte-stored values go to the high byte as they are.
      {"cby0cry1 8",
       Yuv(2, 1, 8, Sampling422, packed, CbY0CrY1, kLsb),
       {0x80, 0x10, 0x90, 0x20},
       {0x9000},
       {0x1000, 0x2000},
       {0x8000}},
      {"cby0cry1 6 times 256",
       Yuv(2, 1, 6, Sampling422, packed, CbY0CrY1, kLsb),
       {32, 63, 33, 1},
       {0x2100},
       {0x3F00, 0x0100},
       {0x2000}},
      {"cby0cry1 10",
       Yuv(2, 1, 10, Sampling422, packed, CbY0CrY1, kLsb),
       WordBytes({512, 1023, 513, 1}),
       {0x8040},
       {0xFFC0, 0x0040},
       {0x8000}},
      // Planar: the dense Y, Cb and Cr planes.
      {"planar 444 8",
       Yuv(2, 1, 8, Sampling444, planar, YCbCr, kLsb),
       {1, 2, 3, 4, 5, 6},
       {0x500, 0x600},
       {0x100, 0x200},
       {0x300, 0x400}},
      {"planar 422 12",
       Yuv(2, 1, 12, Sampling422, planar, YCbCr, kLsb),
       WordBytes({0xFFF, 1, 0x800, 1}),
       {0x0010},
       {0xFFF0, 0x0010},
       {0x8000}},
      {"planar 420 6 times 256",
       Yuv(2, 2, 6, Sampling420, planar, YCbCr, kLsb),
       {63, 1, 2, 3, 32, 33},
       {0x2100},
       {0x3F00, 0x0100, 0x0200, 0x0300},
       {0x2000}},
  };
}

TEST(FrameChecksum, EachLayoutFamilyFeedsItsComponentStreams) {
  for (const ChecksumCase& c : ChecksumCases()) {
    std::vector<uint8_t> bytes = c.bytes;
    ASSERT_EQ(bytes.size(), pxkt::RequiredBufferSize(c.params)) << c.name;
    PXKT_Image image = ImageOver(c.params, bytes);
    // Non-zero on entry, so a call that continued from the caller's values instead of starting at
    // 0 would give other sums.
    PXKT_CRC16 crc{1, 1, 1};
    ASSERT_EQ(PXKT_CalculateCRC16(&image, &crc), 0) << c.name;
    EXPECT_EQ(crc.rCr, StreamCrc(c.rCr)) << c.name;
    EXPECT_EQ(crc.gY, StreamCrc(c.gY)) << c.name;
    EXPECT_EQ(crc.bCb, StreamCrc(c.bCb)) << c.name;
  }
}

TEST(FrameChecksum, WorkedExamples) {
  std::vector<uint8_t> bytes = {0x12, 0x34, 0x56};
  PXKT_Image image = ImageOver(Rgb(1, 1, 8, PixelOrder::RGB), bytes);
  PXKT_CRC16 crc{};
  ASSERT_EQ(PXKT_CalculateCRC16(&image, &crc), 0);
  // 0x12 widens to 0x1200 and is fed as 0x12, 0x00. The first byte leaves 0x006C in the register,
  // and the zero byte moves that up to 0x6C00.
  EXPECT_EQ(crc.rCr, 0x6C00);
  EXPECT_EQ(crc.gY, 0x3803);
  EXPECT_EQ(crc.bCb, 0x7405);
  std::vector<uint8_t> words = WordBytes({0x3FF, 0x3FF, 0x3FF});
  PXKT_Image tenBit = ImageOver(Rgb(1, 1, 10, PixelOrder::RGB), words);
  ASSERT_EQ(PXKT_CalculateCRC16(&tenBit, &crc), 0);
  EXPECT_EQ(crc.rCr, 0x808F);
  EXPECT_EQ(crc.gY, 0x808F);
  EXPECT_EQ(crc.bCb, 0x808F);
}

TEST(FrameChecksum, AllZeroFramesOfEveryLayoutGiveZero) {
  const pxkt::ChecksumRegistry registry = pxkt::ChecksumRegistry::Build();
  int checked = 0;
  for (uint32_t bits : {6u, 8u, 10u, 12u, 16u}) {
    for (uint32_t cf : {ColorFormat::RGB, ColorFormat::YCbCr}) {
      for (uint32_t sampling : {1u, 2u, 3u}) {
        for (uint32_t packing : {Packing::Planar, Packing::Packed}) {
          for (uint32_t order = 0; order <= 13; ++order) {
            for (uint32_t align : {kMsb, kLsb}) {
              // 4x2 is even both ways, so subsampled layouts get whole chroma samples. The loops
              // try 1680 combinations and let the registry pick out those with a calculator.
              const PXKT_ImageParameters p =
                  Params(4, 2, bits, Layout{cf, sampling, packing, order, align});
              if (registry.Find(pxkt::FormatKey::Of(p)) == nullptr) continue;
              std::vector<uint8_t> bytes(pxkt::RequiredBufferSize(p), 0);
              PXKT_Image image = ImageOver(p, bytes);
              PXKT_CRC16 crc{1, 1, 1};
              EXPECT_EQ(PXKT_CalculateCRC16(&image, &crc), 0);
              EXPECT_EQ(crc.rCr | crc.gY | crc.bCb, 0) << int(bits) << " " << order;
              ++checked;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(checked, 70);
}

TEST(FrameChecksum, EntryChecks) {
  std::vector<uint8_t> bytes = {1, 2, 3};
  PXKT_Image image = ImageOver(Rgb(1, 1, 8, PixelOrder::RGB), bytes);
  PXKT_CRC16 crc{9, 9, 9};
  EXPECT_EQ(PXKT_CalculateCRC16(nullptr, &crc), -2);
  EXPECT_EQ(PXKT_CalculateCRC16(&image, nullptr), -2);
  PXKT_Image noData = image;
  noData.data = nullptr;
  EXPECT_EQ(PXKT_CalculateCRC16(&noData, &crc), -2);
  // The size must match exactly: one byte more or less than the 3 required is refused. The copy
  // shares the 3-byte buffer, so the size has to be judged before anything is read.
  PXKT_Image larger = image;
  larger.size = 4;
  EXPECT_EQ(PXKT_CalculateCRC16(&larger, &crc), -7);
  PXKT_Image smaller = image;
  smaller.size = 2;
  EXPECT_EQ(PXKT_CalculateCRC16(&smaller, &crc), -7);
  // Neither raw nor Y-only, and no calculator of its own.
  std::vector<uint8_t> cbycr = {1, 2, 3};
  PXKT_Image other = ImageOver(
      Yuv(1, 1, 8, Sampling::Sampling444, Packing::Packed, PixelOrder::CbYCr, kLsb), cbycr);
  EXPECT_EQ(PXKT_CalculateCRC16(&other, &crc), -4);
  EXPECT_EQ(crc.rCr, 9);
}

TEST(FrameChecksum, RawFramesWithoutRgbConversionOrPixels) {
  PXKT_CRC16 crc{9, 9, 9};
  // No converter takes 7-bit raw "QVARX" to 7-bit RGB.
  std::vector<uint8_t> bytes(4, 0);
  PXKT_Image raw7 = ImageOver(
      Params(3, 1, 7, Layout{ColorFormat::Raw, 0, Packing::Packed, PixelOrder::QVARX, kMsb}),
      bytes);
  EXPECT_EQ(PXKT_CalculateCRC16(&raw7, &crc), -4);
  // An empty raw frame has an empty RGB frame: nothing to convert into.
  PXKT_Image empty = ImageOver(
      Params(0, 1, 8, Layout{ColorFormat::Raw, 0, Packing::Packed, PixelOrder::QVARX, kMsb}),
      bytes);
  empty.size = 0;
  EXPECT_EQ(PXKT_CalculateCRC16(&empty, &crc), -2);
  EXPECT_EQ(crc.gY, 9);
}

TEST(FrameChecksum, RawFrameIsChecksummedAsItsRgbConversion) {
  const PXKT_ImageParameters rawParams =
      Params(3, 1, 8, Layout{ColorFormat::Raw, 0, Packing::Packed, PixelOrder::QVARX, kMsb});
  // Three 8-bit pixels take four bytes; the 0xAA is padding and appears in none of the expected
  // streams.
  std::vector<uint8_t> bytes = {0x10, 0x20, 0x30, 0xAA};
  PXKT_Image image = ImageOver(rawParams, bytes);
  PXKT_CRC16 crc{};
  ASSERT_EQ(PXKT_CalculateCRC16(&image, &crc), 0);
  // A raw sample becomes equal red, green and blue, so one stream serves for the three sums.
  const uint16_t grey = StreamCrc({0x1000, 0x2000, 0x3000});
  EXPECT_EQ(crc.rCr, grey);
  EXPECT_EQ(crc.gY, grey);
  EXPECT_EQ(crc.bCb, grey);
}

TEST(FrameChecksum, TextForm) {
  // Digits are upper-case hex without leading zeros, so 0x0001 prints as 0x1. The flag changes
  // only the label, spaced so that both forms line up; the order stays rCr, gY, bCb.
  EXPECT_EQ(PXKT_GetCrcStr(PXKT_CRC16{0x6C00, 0x3803, 0x7405}, false),
            "CRC (RGB)  : 0x6C00, 0x3803, 0x7405");
  EXPECT_EQ(PXKT_GetCrcStr(PXKT_CRC16{0, 0xABCD, 0x0001}, true), "CRC (CrYCb): 0x0, 0xABCD, 0x1");
  EXPECT_EQ(PXKT_GetCrcStr(PXKT_CRC16{0xFFFF, 0x00F0, 0x0A00}, true),
            "CRC (CrYCb): 0xFFFF, 0xF0, 0xA00");
}

TEST(ChecksumRegistration, SeventyDistinctLayouts) {
  const pxkt::ChecksumRegistry registry = pxkt::ChecksumRegistry::Build();
  // The all-zero sweep arrives at the same number by trying combinations, so registering or
  // dropping a layout means changing both.
  EXPECT_EQ(registry.Count(), 70u);
  // Layouts without an entry of their own.
  EXPECT_EQ(registry.Find(pxkt::FormatKey::Of(Rgb(1, 1, 8, PixelOrder::RGB, kMsb))), nullptr);
  EXPECT_EQ(registry.Find(pxkt::FormatKey::Of(Rgb(1, 1, 14, PixelOrder::RGB))), nullptr);
  EXPECT_NE(registry.Find(pxkt::FormatKey::Of(Rgb(1, 1, 6, PixelOrder::BGRA))), nullptr);
}

}  // namespace

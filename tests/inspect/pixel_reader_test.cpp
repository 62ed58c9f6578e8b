/*
 * Checks reading single pixels through PXKT_GetPixelData and the set of readers a
 * ConverterRegistry receives. One table of small frames gives, for a line and column, the return
 * code and the three expected components. It is run first by several threads at once and then
 * sequentially, both through the same helper, which fills the pixel with a marker value before the
 * call so that untouched components can be seen. The threaded test has to stay ahead of the
 * others, because it is meant to make the first calls in the program. The remaining tests cover
 * argument checks, an image with no buffer, and the count, uniqueness and order of the registered
 * keys.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/converter_registry.h"
#include "pxkt.h"
#include "support/frame.h"

namespace {

using pxkt::ConverterRegistry;
using pxkt::FormatKey;
using pxkt_test::ImageOver;
using pxkt_test::Layout;
using pxkt_test::Params;
using pxkt_test::WordBytes;

// Larger than any 16-bit sample, so it cannot be mistaken for a value that a reader wrote.
constexpr uint32_t kSentinel = 0xDEADBEEF;

struct ReaderCase {
  const char* name;
  PXKT_ImageParameters params;
  // Often shorter than the frame needs, to reach the bound checks; a failing case can therefore
  // depend on the exact length.
  std::vector<uint8_t> bytes;
  int32_t line, column;
  int32_t code;
  // Compared only when code is 0; failing cases leave it empty.
  std::array<uint32_t, 3> expected;  // (R, G, B), (Cr, Cb, Y) or the sample
};

PXKT_ImageParameters Raw(uint32_t w, uint32_t h, uint32_t bits, uint32_t order, uint32_t align) {
  return Params(w, h, bits,
                Layout{ColorFormat::Raw, Sampling::Unspecified, Packing::Packed, order, align});
}
PXKT_ImageParameters Rgb(uint32_t w, uint32_t h, uint32_t bits, uint32_t order, uint32_t align) {
  return Params(w, h, bits,
                Layout{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, align});
}
PXKT_ImageParameters Yuv(uint32_t w, uint32_t h, uint32_t bits, uint32_t sampling, uint32_t packing,
                         uint32_t order, uint32_t align) {
  return Params(w, h, bits, Layout{ColorFormat::YCbCr, sampling, packing, order, align});
}

constexpr uint32_t kMsb = Alignment::MSB, kLsb = Alignment::LSB;
// Short form for the table, where it marks components that a successful read leaves alone.
constexpr uint32_t S = kSentinel;

// The code for a buffer that is too short depends on the layout: packed RGB, packed 4:4:4, packed
// 4:2:2 and raw QVARX give -1, while plain raw, TalvikRaw, the planar layouts and QVARX 4:2:0 give
// -7. A key without a reader gives -4. A change to one reader's bound check must keep that
// layout's own code.
std::vector<ReaderCase> ReaderCases() {
  using namespace Sampling;
  using namespace PixelOrder;
  // At 10 bits a QVARX group has three bytes with the upper 8 bits of the samples and a fourth
  // with their low bits, two per sample from the bottom. For 0x80, 0x10, 0x20, 0x39 the low pairs
  // are 1, 2 and 3, so the samples are 128 * 4 + 1 = 513, 16 * 4 + 2 = 66 and 32 * 4 + 3 = 131.
  // For RGB the three are B, G, R; for 4:4:4 YCbCr they are Cb, Y, Cr.
  const uint32_t packed = Packing::Packed, planar = Packing::Planar;
  // TalvikRaw at 10 bits puts four high bytes before one byte of low pairs: 0x34 with pair 1 of
  // 0xE4 gives 52 * 4 + 1 = 209. At 12 bits the first sample takes the low half of the third byte:
  // 0xAB, 0xCD, 0x5F give 171 * 16 + 15 = 2751 and 205 * 16 + 5 = 3285. In QVARX 4:2:0 a pixel
  // needs both lines of its pair, as Cb is on the even and Cr on the odd one, so a missing second
  // line fails a read of the first. There 2x3 gives -5 but 3x3 gives -7, so the odd pixel count is
  // reported before the odd height.
  return {
      // "PlainRaw": one unit per sample, MSB-aligned.
      {"plain raw 8 last byte",
       Raw(4, 1, 8, PlainRaw, kMsb),
       {0, 0, 0, 0xA5},
       0,
       3,
       0,
       {165, 165, 165}},
      {"plain raw 8 beyond size", Raw(4, 1, 8, PlainRaw, kMsb), {0, 0, 0}, 0, 3, -7, {}},
      {"plain raw 6", Raw(1, 1, 6, PlainRaw, kMsb), {0xA5}, 0, 0, 0, {41, 41, 41}},
      {"plain raw 10", Raw(1, 1, 10, PlainRaw, kMsb), {0xC0, 0xFF}, 0, 0, 0, {1023, 1023, 1023}},
      {"plain raw 16",
       Raw(1, 1, 16, PlainRaw, kMsb),
       {0x34, 0x12},
       0,
       0,
       0,
       {0x1234, 0x1234, 0x1234}},
      // Raw "QVARX": three samples per 4-byte group, lines padded to whole groups.
      {"raw qvarx 10 sample 0",
       Raw(3, 1, 10, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0x39},
       0,
       0,
       0,
       {513, 513, 513}},
      {"raw qvarx 10 sample 1",
       Raw(3, 1, 10, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0x39},
       0,
       1,
       0,
       {66, 66, 66}},
      {"raw qvarx 10 sample 2",
       Raw(3, 1, 10, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0x39},
       0,
       2,
       0,
       {131, 131, 131}},
      {"raw qvarx 10 without low byte",
       Raw(3, 1, 10, QVARX, kMsb),
       {0x80, 0x10, 0x20},
       0,
       0,
       -1,
       {}},
      {"raw qvarx 8 second line, second group",
       Raw(4, 2, 8, QVARX, kMsb),
       {0x10, 0x20, 0x30, 0, 0x40, 0, 0, 0, 0x50, 0x60, 0x70, 0, 0x80, 0, 0, 0},
       1,
       3,
       0,
       {128, 128, 128}},
      {"raw qvarx 8 beyond size",
       Raw(4, 2, 8, QVARX, kMsb),
       {0, 0, 0, 0, 0, 0, 0, 0, 0x50},
       1,
       3,
       -1,
       {}},
      {"raw qvarx 6", Raw(1, 1, 6, QVARX, kMsb), {0xFC, 0, 0, 0}, 0, 0, 0, {63, 63, 63}},
      {"raw qvarx 7", Raw(1, 1, 7, QVARX, kMsb), {0xFE, 0, 0, 0}, 0, 0, 0, {127, 127, 127}},
      {"raw qvarx 12 word",
       Raw(2, 1, 12, QVARX, kMsb),
       WordBytes({0, 0xABC0}),
       0,
       1,
       0,
       {0xABC, 0xABC, 0xABC}},
      {"raw qvarx 14 word",
       Raw(1, 1, 14, QVARX, kMsb),
       WordBytes({0xFFFC}),
       0,
       0,
       0,
       {16383, 16383, 16383}},
      {"raw qvarx 16 beyond size", Raw(2, 1, 16, QVARX, kMsb), WordBytes({1}), 0, 1, -1, {}},
      // "TalvikRaw": byte groups; 10 and 12 bits fill the first component only.
      {"talvik 8", Raw(2, 1, 8, TalvikRaw, 0), {7, 9}, 0, 1, 0, {9, 9, 9}},
      {"talvik 16", Raw(1, 1, 16, TalvikRaw, 0), {0x34, 0x12}, 0, 0, 0, {0x1234, 0x1234, 0x1234}},
      {"talvik 10 sample 0",
       Raw(4, 1, 10, TalvikRaw, 0),
       {0x12, 0x34, 0x56, 0x78, 0xE4},
       0,
       0,
       0,
       {72, S, S}},
      {"talvik 10 sample 1",
       Raw(4, 1, 10, TalvikRaw, 0),
       {0x12, 0x34, 0x56, 0x78, 0xE4},
       0,
       1,
       0,
       {209, S, S}},
      {"talvik 10 sample 2",
       Raw(4, 1, 10, TalvikRaw, 0),
       {0x12, 0x34, 0x56, 0x78, 0xE4},
       0,
       2,
       0,
       {346, S, S}},
      {"talvik 10 sample 3",
       Raw(4, 1, 10, TalvikRaw, 0),
       {0x12, 0x34, 0x56, 0x78, 0xE4},
       0,
       3,
       0,
       {483, S, S}},
      {"talvik 10 group cut short",
       Raw(4, 1, 10, TalvikRaw, 0),
       {0x12, 0x34, 0x56, 0x78},
       0,
       0,
       -7,
       {}},
      {"talvik 12 sample 0",
       Raw(2, 1, 12, TalvikRaw, 0),
       {0xAB, 0xCD, 0x5F},
       0,
       0,
       0,
       {2751, S, S}},
      {"talvik 12 sample 1",
       Raw(2, 1, 12, TalvikRaw, 0),
       {0xAB, 0xCD, 0x5F},
       0,
       1,
       0,
       {3285, S, S}},
      {"talvik empty buffer", Raw(1, 1, 8, TalvikRaw, 0), {}, 0, 0, -7, {}},
      // Packed RGB.
      {"rgb 8", Rgb(1, 1, 8, RGB, kLsb), {1, 2, 3}, 0, 0, 0, {1, 2, 3}},
      {"bgr 8", Rgb(1, 1, 8, BGR, kLsb), {1, 2, 3}, 0, 0, 0, {3, 2, 1}},
      {"rgb 10 second pixel",
       Rgb(2, 1, 10, RGB, kLsb),
       WordBytes({0, 0, 0, 1023, 512, 1}),
       0,
       1,
       0,
       {1023, 512, 1}},
      {"rgb 8 beyond size", Rgb(2, 1, 8, RGB, kLsb), {1, 2, 3, 4, 5}, 0, 1, -1, {}},
      {"rgb qvarx 10",
       Rgb(1, 1, 10, QVARX, kMsb),
       {0x00, 0x80, 0xFF, 0x31},
       0,
       0,
       0,
       {1023, 512, 1}},
      {"rgb qvarx 8", Rgb(1, 1, 8, QVARX, kMsb), {0x10, 0x20, 0x30, 0x40}, 0, 0, 0, {48, 32, 16}},
      {"rgb qvarx 6", Rgb(1, 1, 6, QVARX, kMsb), {0xFC, 0x80, 0x04, 0}, 0, 0, 0, {1, 32, 63}},
      {"rgb qvarx 10 beyond size", Rgb(1, 1, 10, QVARX, kMsb), {0x00, 0x80, 0xFF}, 0, 0, -1, {}},
      {"rgb qvarx 12",
       Rgb(1, 1, 12, QVARX, kMsb),
       WordBytes({0xFFF0, 0x8000, 0x0010}),
       0,
       0,
       0,
       {1, 2048, 4095}},
      // YCbCr 4:4:4.
      {"ycbcr packed 8",
       Yuv(1, 1, 8, Sampling444, packed, YCbCr, kLsb),
       {0x10, 0x80, 0x90},
       0,
       0,
       0,
       {144, 128, 16}},
      {"ycbcr packed 8 beyond size",
       Yuv(1, 1, 8, Sampling444, packed, YCbCr, kLsb),
       {0x10, 0x80},
       0,
       0,
       -1,
       {}},
      {"ycbcr qvarx 8",
       Yuv(1, 1, 8, Sampling444, packed, QVARX, kMsb),
       {0x80, 0x10, 0x90, 0},
       0,
       0,
       0,
       {144, 128, 16}},
      {"ycbcr qvarx 10",
       Yuv(1, 1, 10, Sampling444, packed, QVARX, kMsb),
       {0x00, 0x80, 0xFF, 0x31},
       0,
       0,
       0,
       {1023, 1, 512}},
      {"ycbcr qvarx 16",
       Yuv(1, 1, 16, Sampling444, packed, QVARX, kMsb),
       WordBytes({0x1111, 0x2222, 0x3333}),
       0,
       0,
       0,
       {0x3333, 0x1111, 0x2222}},
      {"ycbcr planar 444 8",
       Yuv(2, 1, 8, Sampling444, planar, YCbCr, kLsb),
       {0x10, 0x20, 0x30, 0x40, 0x50, 0x60},
       0,
       1,
       0,
       {0x60, 0x40, 0x20}},
      {"ycbcr planar 444 beyond size",
       Yuv(2, 1, 8, Sampling444, planar, YCbCr, kLsb),
       {0x10, 0x20, 0x30, 0x40, 0x50},
       0,
       1,
       -7,
       {}},
      // YCbCr 4:2:2.
      {"cby0cry1 8 Y0",
       Yuv(2, 1, 8, Sampling422, packed, CbY0CrY1, kLsb),
       {0x80, 0x10, 0x90, 0x20},
       0,
       0,
       0,
       {144, 128, 16}},
      {"cby0cry1 8 Y1",
       Yuv(2, 1, 8, Sampling422, packed, CbY0CrY1, kLsb),
       {0x80, 0x10, 0x90, 0x20},
       0,
       1,
       0,
       {144, 128, 32}},
      {"cby0cry1 12 second line",
       Yuv(2, 2, 12, Sampling422, packed, CbY0CrY1, kLsb),
       WordBytes({0, 0, 0, 0, 100, 200, 300, 400}),
       1,
       1,
       0,
       {300, 100, 400}},
      {"cby0cry1 8 Y1 beyond size",
       Yuv(2, 1, 8, Sampling422, packed, CbY0CrY1, kLsb),
       {0x80, 0x10, 0x90},
       0,
       1,
       -1,
       {}},
      {"qvarx 422 8 high bytes",
       Yuv(2, 1, 8, Sampling422, packed, QVARX, kMsb),
       {0, 0x80, 0, 0x10, 0, 0x90, 0, 0x20},
       0,
       1,
       0,
       {144, 128, 32}},
      {"qvarx 422 10",
       Yuv(2, 1, 10, Sampling422, packed, QVARX, kMsb),
       WordBytes({0x2000, 0xFFC0, 0x8000, 0x0040}),
       0,
       0,
       0,
       {512, 128, 1023}},
      {"qvarx 422 beyond size",
       Yuv(2, 1, 10, Sampling422, packed, QVARX, kMsb),
       WordBytes({0x2000, 0xFFC0, 0x8000}),
       0,
       1,
       -1,
       {}},
      {"planar 422 8",
       Yuv(4, 1, 8, Sampling422, planar, YCbCr, kLsb),
       {1, 2, 3, 4, 5, 6, 7, 8},
       0,
       3,
       0,
       {8, 6, 4}},
      {"planar 422 beyond size",
       Yuv(4, 1, 8, Sampling422, planar, YCbCr, kLsb),
       {1, 2, 3, 4, 5, 6, 7},
       0,
       3,
       -7,
       {}},
      // YCbCr 4:2:0: Cb on even lines, Cr on odd lines of the "QVARX" line pairs.
      {"qvarx 420 8 even line",
       Yuv(2, 2, 8, Sampling420, packed, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0, 0x90, 0x30, 0x40, 0},
       0,
       1,
       0,
       {144, 128, 32}},
      {"qvarx 420 8 odd line",
       Yuv(2, 2, 8, Sampling420, packed, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0, 0x90, 0x30, 0x40, 0},
       1,
       0,
       0,
       {144, 128, 48}},
      {"qvarx 420 10 even line",
       Yuv(2, 2, 10, Sampling420, packed, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0x39, 0xFF, 0x01, 0x00, 0x03},
       0,
       1,
       0,
       {1023, 513, 131}},
      {"qvarx 420 10 odd line",
       Yuv(2, 2, 10, Sampling420, packed, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0x39, 0xFF, 0x01, 0x00, 0x03},
       1,
       0,
       0,
       {1023, 513, 4}},
      {"qvarx 420 16 odd line",
       Yuv(2, 2, 16, Sampling420, packed, QVARX, kMsb),
       WordBytes({0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000}),
       1,
       1,
       0,
       {0x4000, 0x1000, 0x6000}},
      {"qvarx 420 12 even line",
       Yuv(2, 2, 12, Sampling420, packed, QVARX, kMsb),
       WordBytes({0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000}),
       0,
       0,
       0,
       {0x400, 0x100, 0x200}},
      {"qvarx 420 odd height",
       Yuv(2, 3, 8, Sampling420, packed, QVARX, kMsb),
       std::vector<uint8_t>(18),
       0,
       0,
       -5,
       {}},
      {"qvarx 420 odd pixel count",
       Yuv(3, 3, 8, Sampling420, packed, QVARX, kMsb),
       std::vector<uint8_t>(27),
       0,
       0,
       -7,
       {}},
      {"qvarx 420 beyond size",
       Yuv(2, 2, 8, Sampling420, packed, QVARX, kMsb),
       {0x80, 0x10, 0x20, 0},
       0,
       0,
       -7,
       {}},
      {"planar 420 8",
       Yuv(2, 2, 8, Sampling420, planar, YCbCr, kLsb),
       {1, 2, 3, 4, 5, 6},
       1,
       1,
       0,
       {6, 5, 4}},
      {"planar 420 16",
       Yuv(2, 2, 16, Sampling420, planar, YCbCr, kLsb),
       WordBytes({1, 2, 3, 4, 500, 600}),
       1,
       0,
       0,
       {600, 500, 3}},
      {"planar 420 short of 1.5 N",
       Yuv(2, 2, 8, Sampling420, planar, YCbCr, kLsb),
       {1, 2, 3, 4, 5},
       0,
       0,
       -7,
       {}},
      // No reader for these keys.
      {"rgba", Rgb(1, 1, 8, RGBA, kLsb), {1, 2, 3, 4}, 0, 0, -4, {}},
      {"lsb rgb qvarx", Rgb(1, 1, 8, QVARX, kLsb), {1, 2, 3, 4}, 0, 0, -4, {}},
      {"6-bit 4:2:2",
       Yuv(2, 1, 6, Sampling422, packed, CbY0CrY1, kLsb),
       {1, 2, 3, 4},
       0,
       0,
       -4,
       {}},
  };
}

// The pixel is reset on each call, so a value left from an earlier case cannot pass for a result.
// The image is built over the caller's bytes, which must outlive the call.
int32_t Read(const ReaderCase& c, std::vector<uint8_t>& bytes, PixelData& pixel) {
  PXKT_Image image = ImageOver(c.params, bytes);
  pixel = PixelData{{kSentinel, kSentinel, kSentinel}};
  return PXKT_GetPixelData(&image, &pixel, c.line, c.column);
}

// Every reader is checked sequentially here; the same table drives the threaded first calls.
void ExpectCase(const ReaderCase& c) {
  std::vector<uint8_t> bytes = c.bytes;
  PixelData pixel;
  const int32_t code = Read(c, bytes, pixel);
  EXPECT_EQ(code, c.code) << c.name;
  // The components are compared only if the read succeeded as planned; after a wrong code they
  // would add nothing but follow-up failures.
  if (c.code == 0 && code == 0) {
    EXPECT_EQ(pixel.components[0], c.expected[0]) << c.name;
    EXPECT_EQ(pixel.components[1], c.expected[1]) << c.name;
    EXPECT_EQ(pixel.components[2], c.expected[2]) << c.name;
  }
  // An error must be found before anything is written, so the marker has to be still in place.
  if (c.code != 0) {
    EXPECT_EQ(pixel.components[0], kSentinel) << c.name << ": failed read wrote the pixel";
  }
}

// Runs before any other reader test in this program, so the threads make the first calls.
TEST(PixelReaderConcurrent, FirstCallsFromSeveralThreadsGiveSequentialResults) {
  // The table is built before the threads start and is only read by them, so they can share it
  // without a lock.
  const std::vector<ReaderCase> cases = ReaderCases();
  constexpr int kThreads = 8;
  // A start gate: each thread takes one off and then waits for zero. Without it the first thread
  // could finish its calls before the last one is created, and the first calls would not overlap.
  std::atomic<int> waiting{kThreads};
  // The outer vectors get their full size here, and each thread appends only to its own element t.
  // Growing the outer vectors inside the threads would be a data race.
  std::vector<std::vector<int32_t>> codes(kThreads);
  std::vector<std::vector<std::array<uint32_t, 3>>> pixels(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes t while the threads run; the other
    // variables are captured by reference and live until after the join.
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (const ReaderCase& c : cases) {
        // A copy per read gives each thread its own buffer, so the library calls are the shared
        // part under test.
        std::vector<uint8_t> bytes = c.bytes;
        PixelData pixel;
        codes[t].push_back(Read(c, bytes, pixel));
        pixels[t].push_back({pixel.components[0], pixel.components[1], pixel.components[2]});
      }
    });
  }
  // Joining first makes the threads' results visible here and lets all checks run on the main
  // thread.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(codes[t][i], cases[i].code) << cases[i].name;
      // After an error the pixel holds the marker while expected is all zeros, so comparing them
      // would fail for a correct read.
      if (cases[i].code == 0) {
        EXPECT_EQ(pixels[t][i], cases[i].expected) << cases[i].name;
      }
    }
  }
}

TEST(PixelReader, ReadsEveryLayoutAndReportsItsBoundCode) {
  // The expectations inside do not stop the loop, so one run reports each failing case by name.
  for (const ReaderCase& c : ReaderCases()) ExpectCase(c);
}

TEST(PixelReader, EntryPointChecksArgumentsAndCoordinates) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6};
  PXKT_Image image = ImageOver(Rgb(2, 1, 8, PixelOrder::RGB, kLsb), bytes);
  PixelData pixel{};
  EXPECT_EQ(PXKT_GetPixelData(nullptr, &pixel, 0, 0), -2);
  EXPECT_EQ(PXKT_GetPixelData(&image, nullptr, 0, 0), -2);
  EXPECT_EQ(PXKT_GetPixelData(&image, &pixel, 1, 0), -7);   // line == height
  EXPECT_EQ(PXKT_GetPixelData(&image, &pixel, -1, 0), -7);  // negative compares as unsigned
  EXPECT_EQ(PXKT_GetPixelData(&image, &pixel, 0, 2), -7);
  // As an unsigned number -1 is 4294967295, far beyond the width, so one comparison rejects both
  // ends of the range.
  EXPECT_EQ(PXKT_GetPixelData(&image, &pixel, 0, -1), -7);
  EXPECT_EQ(PXKT_GetPixelData(&image, &pixel, 0, 1), 0);
  // Pixel 1 starts at byte 3, which holds 4.
  EXPECT_EQ(pixel.components[0], 4u);
}

TEST(PixelReader, NoBufferIsOutsideTheFrameNotACrash) {
  PXKT_Image image{};
  // Only the format and dimensions are filled in, so the coordinates pass the entry check and the
  // reader's own bound must catch the missing buffer. With the size at 0, pixel (3, 3) of this
  // frame would start at byte (3 * 4 + 3) * 3 = 45, hence -1 and not the -7 of a bad coordinate.
  static_cast<PXKT_ImageParameters&>(image) = Rgb(4, 4, 8, PixelOrder::RGB, kLsb);
  PixelData pixel{};
  EXPECT_EQ(PXKT_GetPixelData(&image, &pixel, 3, 3), -1);
}

// Maps a key to its place in the registration order: raw, RGB, then YCbCr by sampling. RGB has to
// be tested before the sampling is used, because RGB keys carry 4:4:4 as well and would otherwise
// fall in with YCbCr.
int GroupOf(const FormatKey& key) {
  if (key.colorFormat == ColorFormat::Raw) return 0;
  if (key.colorFormat == ColorFormat::RGB) return 1;
  return 1 + static_cast<int>(key.sampling);  // 4:4:4, 4:2:2, 4:2:0
}

TEST(PixelReaderRegistration, RegistersSixtyFiveDistinctReadersInGroupOrder) {
  // A registry of its own makes the count depend on this one registration call alone.
  ConverterRegistry registry;
  pxkt::RegisterPixelReaders(registry);
  ASSERT_EQ(registry.ReaderCount(), 65u);
  const std::vector<FormatKey> keys = registry.ReaderKeys();
  // A tuple brings its own ordering, which std::set needs; two readers with the same six fields
  // would collapse into one entry and lower the size.
  std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> distinct;
  for (const FormatKey& k : keys) {
    distinct.insert(
        {k.bitsPerComponent, k.colorFormat, k.sampling, k.packing, k.order, k.alignment});
  }
  EXPECT_EQ(distinct.size(), 65u);
  // Comparing neighbours is enough to show that the whole list is in order. Equal groups are
  // allowed, since a group holds several depths and layouts.
  for (size_t i = 1; i < keys.size(); ++i) EXPECT_LE(GroupOf(keys[i - 1]), GroupOf(keys[i]));
  // Width and height are zero because the test relies on them having no part in the key. The first
  // and last keys pin both ends of the order, which the group check alone leaves open.
  EXPECT_EQ(keys.front(), FormatKey::Of(Raw(0, 0, 6, PixelOrder::PlainRaw, kMsb)));
  EXPECT_EQ(keys.back(), FormatKey::Of(Yuv(0, 0, 16, Sampling::Sampling420, Packing::Planar,
                                           PixelOrder::YCbCr, kLsb)));
  // Raw "QVARX" is readable at all seven of its depths.
  PixelData pixel{};
  // Four bytes suffice for one sample at each depth: a whole group up to 10 bits, a single 16-bit
  // word above that.
  for (uint32_t bits : {6u, 7u, 8u, 10u, 12u, 14u, 16u}) {
    std::vector<uint8_t> bytes(4, 0);
    PXKT_Image image = ImageOver(Raw(1, 1, bits, PixelOrder::QVARX, kMsb), bytes);
    EXPECT_EQ(registry.GetPixelData(image, pixel, 0, 0), 0) << bits;
  }
}

}  // namespace

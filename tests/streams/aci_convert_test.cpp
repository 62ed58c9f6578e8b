/*
 * Feeds hand-built word streams to PXKT_ACI_Convert and checks its two outputs, the unpacked
 * samples and the copied records, together with the layout summary in the result. Streams come
 * from the AciStream builder, and RunAci runs each one on buffers with guard bytes, so a write
 * past the reported count shows up. The decoder works on 32-bit words: opening and closing markers
 * decide whether a section is active, sample blocks inside one go to the payload, and markers and
 * other blocks go to the records. The last tests cover small buffers and the counting call that
 * sizes them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pxkt.h"
#include "streams/stream_builders.h"
#include "support/guarded_buffer.h"

namespace {

using pxkt_test::GuardedBuffer;
using streams_test::AciStream;
using streams_test::ExactCopy;
using streams_test::kGuardByte;
using streams_test::PackSamples;
using streams_test::UnpackedForm;

// Blocks of this kind have their payload unpacked as samples. The tests use 0x20 and 0x30 for
// other kinds, which are copied to the records instead.
constexpr uint8_t kSampleKind = 0x10;

// A null flag passes a null pointer for that output, which makes the call count its bytes without
// writing them. The capacity is handed over in either case.
struct Capacities {
  bool payloadNull = false;
  uint32_t payload = 4096;
  bool recordNull = false;
  uint32_t record = 4096;
};

// Outputs of one call, copied out so that they outlive the guarded buffers. An output that was
// only counted stays empty here, and its size is read from the result.
struct AciRun {
  int32_t code = 0;
  AciConvertResult result{};
  std::vector<uint8_t> payload;
  std::vector<uint8_t> records;
  bool guardsIntact = true;
};

AciRun RunAci(const std::vector<uint8_t>& stream, Capacities caps = {}) {
  auto input = ExactCopy(stream);
  GuardedBuffer payload(caps.payload, 0, kGuardByte);
  GuardedBuffer records(caps.record, 0, kGuardByte);
  AciRun run;
  // The fill must come before the input fields are set, since it covers the whole record. A result
  // field that the call leaves alone then shows up as 0xA5 bytes and not as a plausible zero.
  std::memset(&run.result, 0xA5, sizeof(run.result));
  run.result.payloadBuffer = caps.payloadNull ? nullptr : payload.data();
  run.result.payloadCapacity = caps.payload;
  run.result.recordBuffer = caps.recordNull ? nullptr : records.data();
  run.result.recordCapacity = caps.record;
  run.code = PXKT_ACI_Convert(input.get(), static_cast<uint32_t>(stream.size()), &run.result);
  // With a null pointer the byte count tells what would be needed and nothing was written, so it
  // must not be used to read the buffer. With a buffer, it is the number of bytes written, and
  // everything after it has to hold the guard value.
  if (!caps.payloadNull) {
    run.payload = payload.Prefix(run.result.payloadBytes);
    run.guardsIntact = payload.UntouchedFrom(run.result.payloadBytes);
  }
  if (!caps.recordNull) {
    run.records = records.Prefix(run.result.recordBytes);
    run.guardsIntact = run.guardsIntact && records.UntouchedFrom(run.result.recordBytes);
  }
  return run;
}

// The values are repeatable: the same seed gives the same samples. Unsigned arithmetic wraps at 32
// bits by definition, and the shift by 8 leaves 24 bits to take a sample from, enough for the
// depths used here.
std::vector<uint32_t> Samples(size_t count, uint32_t depth, uint32_t seed) {
  std::vector<uint32_t> samples;
  uint32_t x = seed;
  for (size_t i = 0; i < count; ++i) {
    x = x * 1103515245u + 12345u;
    samples.push_back((x >> 8) & ((1u << depth) - 1));
  }
  return samples;
}

// Expected records go through the same builder as the streams, so both sides share one byte order.
std::vector<uint8_t> WordBytes(const std::vector<uint32_t>& words) {
  return AciStream().Words(words).bytes();
}

// The arguments follow the field order of AciSegment. Comparing field by field makes a failure
// name the field that differs.
void ExpectSegment(const AciSegment& s, uint32_t format, uint32_t startOffset,
                   uint32_t samplesPerBlock, uint32_t blockCount, uint32_t bitsPerSample) {
  EXPECT_EQ(s.format, format);
  EXPECT_EQ(s.startOffset, startOffset);
  EXPECT_EQ(s.samplesPerBlock, samplesPerBlock);
  EXPECT_EQ(s.blockCount, blockCount);
  EXPECT_EQ(s.bitsPerSample, bitsPerSample);
}

TEST(AciConvert, NullResultIsRejectedAndEmptyStreamsClearEveryOutput) {
  // The stream is valid and not empty, so the missing result record alone causes the error.
  const uint8_t word[4] = {3, 0, 0, 0};
  EXPECT_EQ(PXKT_ACI_Convert(word, 4, nullptr), PxktResult::kErrNullArgument);

  struct Case {
    const char* name;
    bool nullStream;
    uint32_t length;
  };
  // A null stream counts as empty even when a length comes with it, so the third case succeeds
  // like the others.
  const Case cases[] = {{"length 0", false, 0},
                        {"null stream, length 0", true, 0},
                        {"null stream, length 64", true, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t one = 0;
    AciConvertResult r;
    // Zeros found after the call must have been written by it. The pointers are then set to null,
    // because the fill would leave them pointing at arbitrary memory.
    std::memset(&r, 0xA5, sizeof(r));
    r.payloadBuffer = nullptr;
    r.recordBuffer = nullptr;
    EXPECT_EQ(PXKT_ACI_Convert(c.nullStream ? nullptr : &one, c.length, &r), PxktResult::kOk);
    EXPECT_EQ(r.segmentState, 0u);
    EXPECT_EQ(r.sectionMode, 0u);
    ExpectSegment(r.first, 0, 0, 0, 0, 0);
    ExpectSegment(r.second, 0, 0, 0, 0, 0);
    EXPECT_EQ(r.payloadBytes, 0u);
    EXPECT_EQ(r.recordBytes, 0u);
  }
}

TEST(AciConvert, UnpacksSamplesOfEveryDepth) {
  struct Case {
    uint32_t depth;
    uint32_t payloadWords;
    uint8_t tail;
    uint32_t samplesPerBlock;
    uint32_t unpackedBytes;
  };
  // Samples per block are the payload bits divided by the depth, rounded down: five words at 10
  // bits hold 160 bits and so 16 samples. A tail with the end flag replaces the last word's 32
  // bits by its own count, stored less one and shifted by 2, so 136 bits give 13 samples. Depths 6
  // and 8 unpack to one byte a sample, and 10, 12 and 16 to two.
  const Case cases[] = {
      {6, 3, 0, 16, 16},
      {8, 2, 0, 8, 8},
      {10, 5, 0, 16, 32},
      // End flag, last word 8 valid bits: 4 x 32 + 8 = 136 bits.
      {10, 5, 0x80 + (7 << 2), 13, 26},
      {10, 1, 0x80 + (9 << 2), 1, 2},
      {12, 3, 0, 8, 16},
      {12, 2, 0x80 + (31 << 2), 5, 10},
      {16, 2, 0, 4, 8},
      // Depths without an unpacked form count their samples but produce no bytes.
      {7, 2, 0, 9, 0},
      {14, 4, 0, 9, 0},
      {1, 1, 0x80 + (4 << 2), 5, 0},
      {8, 0, 0, 0, 0},
      // No payload words: no bits, whatever the end flag claims.
      {8, 0, 0x80, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("depth " + std::to_string(c.depth) + ", words " + std::to_string(c.payloadWords) +
                 ", tail " + std::to_string(c.tail));
    // As many samples as fit into the full words are packed, more than a shortened last word makes
    // valid. The resize then fixes the payload at the case's word count.
    const std::vector<uint32_t> samples = Samples(c.payloadWords * 32 / c.depth, c.depth, c.depth);
    std::vector<uint32_t> payload = PackSamples(samples, c.depth);
    payload.resize(c.payloadWords, 0);
    const AciRun run =
        RunAci(AciStream().Open().SampleBlock(0x83, c.depth, payload, c.tail).bytes());
    EXPECT_EQ(run.code, PxktResult::kOk);
    EXPECT_EQ(run.result.segmentState, 1u);
    // The block carries format 0x83 and is reported as 3, since bit 7 is not part of the format.
    ExpectSegment(run.result.first, 3, 0, c.samplesPerBlock, 1, c.depth);
    // The samples beyond the valid bits are dropped from the expectation, because the call must
    // not unpack them.
    const std::vector<uint32_t> decoded(samples.begin(), samples.begin() + c.samplesPerBlock);
    const std::vector<uint8_t> expected =
        c.unpackedBytes == 0 ? std::vector<uint8_t>{} : UnpackedForm(decoded, c.depth);
    ASSERT_EQ(expected.size(), c.unpackedBytes);
    EXPECT_EQ(run.payload, expected);
    // The opening marker is the one record: a sample block leaves nothing in the record output.
    EXPECT_EQ(run.records, WordBytes({3, AciStream::MarkerWord(8)}));
    EXPECT_TRUE(run.guardsIntact);
  }
}

TEST(AciConvert, TenBitSamplesFollowTheFiveByteGroup) {
  // The samples lie across the bytes with the low bits first. The first takes all of 0xC5 and the
  // low two bits of 0x3A, 197 + 2 x 256 = 709; the last takes the top two bits of 0x61 and all of
  // 0xE8, 1 + 232 x 4 = 929. This test spells out the bit positions itself and does not rely on
  // PackSamples.
  const uint8_t b[5] = {0xC5, 0x3A, 0x9F, 0x61, 0xE8};
  // The cast matters for a top byte of 0x80 or more, which shifted as an int would reach the sign
  // bit.
  const uint32_t word0 = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  // The tail makes 8 bits of the second word valid, so the block holds 32 + 8 = 40 bits, exactly
  // four samples.
  const AciRun run =
      RunAci(AciStream().Open().SampleBlock(1, 10, {word0, b[4]}, 0x80 + (7 << 2)).bytes());
  const uint32_t s[4] = {b[0] + (b[1] & 3u) * 256, (b[1] >> 2) + (b[2] & 15u) * 64,
                         (b[2] >> 4) + (b[3] & 63u) * 16, (b[3] >> 6) + b[4] * 4u};
  const std::vector<uint8_t> expected = {
      static_cast<uint8_t>(s[0]), static_cast<uint8_t>(s[0] >> 8),
      static_cast<uint8_t>(s[1]), static_cast<uint8_t>(s[1] >> 8),
      static_cast<uint8_t>(s[2]), static_cast<uint8_t>(s[2] >> 8),
      static_cast<uint8_t>(s[3]), static_cast<uint8_t>(s[3] >> 8)};
  EXPECT_EQ(run.payload, expected);
  ExpectSegment(run.result.first, 1, 0, 4, 1, 10);
}

// A section is active while more opening than closing markers have been seen. Opening and closing
// markers are recorded in either state; plain markers and blocks count only in an active section.
TEST(AciConvert, CopiesTheRecordsOfActiveSections) {
  const uint32_t open = AciStream::MarkerWord(8);
  const uint32_t close = AciStream::MarkerWord(9);
  // Kind 0x42 is neither the opening 8 nor the closing 9, so it does not change the section.
  const uint32_t plain = AciStream::MarkerWord(0x42, 0x7F, 0x80, 0xFF);
  // Stored low byte first, the word unpacks at 8 bits to the samples 1, 2, 3, 4.
  const uint32_t pixel = 0x04030201;
  struct Case {
    const char* name;
    AciStream stream;
    std::vector<uint32_t> records;
    uint32_t sectionMode;
    std::vector<uint8_t> payload;
  };
  // A record is a marker's two words, starting with 3, or a whole block from its 2 to its closing
  // 5. In the block read word by word, the payload words 3 and open act as a real marker and open
  // the section, which is why the next sample block is unpacked. The section mode is fixed by the
  // second opening: 4 if no close came before it, 3 if one did, and later markers leave it alone.
  const Case cases[] = {
      {"markers of every kind inside a section",
       AciStream().Open().Marker(0x42, 0x7F, 0x80, 0xFF).Close(),
       {3, open, 3, plain, 3, close},
       0,
       {}},
      {"plain markers outside a section are dropped",
       AciStream().Marker(0x42).Open().Close().Marker(0x42),
       {3, open, 3, close},
       0,
       {}},
      {"a close before the open keeps the section shut",
       AciStream().Close().Open().Marker(0x42, 0x7F, 0x80, 0xFF).SampleBlock(0, 8, {pixel}),
       {3, close, 3, open},
       0,
       {}},
      {"a block before the first open is read word by word",
       AciStream().Block(0, 0x20, 8, {3, open}).SampleBlock(0, 8, {pixel}),
       {3, open},
       0,
       {1, 2, 3, 4}},
      {"a block after as many closes as opens is skipped",
       AciStream().Open().Close().Block(0, 0x20, 8, {7}).SampleBlock(0, 8, {pixel}),
       {3, open, 3, close},
       0,
       {}},
      {"other block kinds are copied whole, extra words and end word included",
       AciStream().Open().Block(9, 0x20, 8, {0xAAAA, 5}, 0, {0x1234}),
       {3, open, 2, 0xA0072009, 0x00B00002, 0xAAAA, 5, 0x1234, 5},
       0,
       {}},
      {"a payload word equal to 5 does not end the block",
       AciStream().Open().SampleBlock(0, 8, {5, pixel}),
       {3, open},
       0,
       {5, 0, 0, 0, 1, 2, 3, 4}},
      {"words after a sample block's payload are skipped up to its end word",
       AciStream().Open().Block(0, kSampleKind, 8, {pixel}, 0, {3, plain}).Marker(0x42),
       {3, open, 3, AciStream::MarkerWord(0x42)},
       0,
       {1, 2, 3, 4}},
      {"a second open without a close sets mode 4",
       AciStream().Open().Open().Close().Open(),
       {3, open, 3, open, 3, close, 3, open},
       4,
       {}},
      {"a second open after a close sets mode 3",
       AciStream().Open().Close().Open().Open(),
       {3, open, 3, close, 3, open, 3, open},
       3,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AciRun run = RunAci(c.stream.bytes());
    EXPECT_EQ(run.code, PxktResult::kOk);
    EXPECT_EQ(run.records, WordBytes(c.records));
    EXPECT_EQ(run.result.sectionMode, c.sectionMode);
    EXPECT_EQ(run.payload, c.payload);
    EXPECT_TRUE(run.guardsIntact);
  }
}

TEST(AciConvert, ABlockRunningPastTheEndStopsTheDecoding) {
  const uint32_t open = AciStream::MarkerWord(8);
  // A complete block comes first, so each case can show that output made before the broken block
  // is kept.
  const AciStream before = AciStream().Open().SampleBlock(0, 8, {0x04030201});
  struct Case {
    const char* name;
    AciStream tail;
  };
  // A block needs its header, the announced payload and an end word of 5 before it counts. The
  // markers placed after the broken headers would add records if the decoder went on reading, so
  // unchanged records show that it stopped.
  const Case cases[] = {
      {"header cut short", AciStream().Words({2, 0x00001000})},
      // Read word by word, the words after the header would hold a marker.
      {"payload and the following word not all present",
       AciStream().BlockHeader(0, 0x20, 8, 4).Marker(0x42)},
      {"no end word", AciStream().BlockHeader(0, 0x20, 8, 1).Word(7).Marker(0x42).Word(6)},
      {"sample block without end word",
       AciStream().BlockHeader(0, kSampleKind, 8, 1).Words({1, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AciRun run = RunAci(AciStream().Append(before).Append(c.tail).bytes());
    EXPECT_EQ(run.records, WordBytes({3, open}));
    EXPECT_EQ(run.payload, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(run.result.first.blockCount, 1u);
    EXPECT_TRUE(run.guardsIntact);
  }
}

TEST(AciConvert, ATrailingPartialWordIsIgnored) {
  const std::vector<uint8_t> block = AciStream().Open().SampleBlock(0, 8, {0x04030201}).bytes();
  const std::vector<uint8_t> marker = AciStream().Open().Marker(0x42).bytes();
  // Cutting one, two or three bytes covers each way the last word can be incomplete.
  for (size_t cut = 1; cut <= 3; ++cut) {
    SCOPED_TRACE("cut " + std::to_string(cut));
    // The block's end word is the partial one.
    const AciRun a = RunAci(std::vector<uint8_t>(block.begin(), block.end() - cut));
    // Without its end word the sample block is not counted at all, so no layout is recorded and no
    // samples come out. The 8 record bytes are the two words of the opening marker.
    EXPECT_EQ(a.result.segmentState, 0u);
    EXPECT_EQ(a.result.payloadBytes, 0u);
    EXPECT_EQ(a.result.recordBytes, 8u);
    // The marker's second word is the partial one.
    const AciRun b = RunAci(std::vector<uint8_t>(marker.begin(), marker.end() - cut));
    EXPECT_EQ(b.records, WordBytes({3, AciStream::MarkerWord(8)}));
  }
  // Whole words followed by a partial one decode as the whole words alone.
  std::vector<uint8_t> padded = block;
  // The two added bytes could begin another marker word, but as half a word they must not be read.
  padded.push_back(3);
  padded.push_back(0);
  const AciRun c = RunAci(padded);
  EXPECT_EQ(c.payload, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(c.result.recordBytes, 8u);
}

TEST(AciConvert, ReportsTheFirstLayoutAndTheFirstChange) {
  // A block in short form. Its sample count follows from the other fields: 2 words at 8 bits hold
  // 64 / 8 = 8 samples.
  struct Block {
    uint8_t format;
    uint32_t depth;
    uint32_t payloadWords;
  };
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    uint32_t state;
    AciSegment first;
    AciSegment second;
  };
  // The first block whose format or samples per block differ from the first layout starts the
  // second segment, and every block after it counts there. The state is 1 with one layout and 2
  // after a change. A segment's second value is its byte offset in the payload: two blocks of 8
  // samples put the third at 16. A block at 7 bits yields no bytes, so the segment after it still
  // starts at 0.
  const Case cases[] = {
      {"two equal blocks", {{4, 8, 2}, {4, 8, 2}}, 1, {4, 0, 8, 2, 8}, {}},
      {"a third block of another size starts the second segment",
       {{4, 8, 2}, {4, 8, 2}, {4, 8, 3}},
       2,
       {4, 0, 8, 2, 8},
       {4, 16, 12, 1, 8}},
      {"later blocks count into the second segment whatever their layout",
       {{4, 8, 2}, {4, 8, 3}, {4, 8, 2}, {9, 16, 1}},
       2,
       {4, 0, 8, 1, 8},
       {4, 8, 12, 3, 8}},
      {"another format of the same size",
       {{4, 8, 2}, {5, 8, 2}},
       2,
       {4, 0, 8, 1, 8},
       {5, 8, 8, 1, 8}},
      {"bit 7 of the format is ignored", {{0x85, 8, 2}, {0x05, 8, 2}}, 1, {5, 0, 8, 2, 8}, {}},
      // 8 samples of 8 bits and 8 of 16 bits: same format and size, so no change.
      {"another depth with as many samples", {{4, 8, 2}, {4, 16, 4}}, 1, {4, 0, 8, 2, 8}, {}},
      {"a block without unpacked bytes still counts",
       {{4, 7, 2}, {4, 8, 2}},
       2,
       {4, 0, 9, 1, 7},
       {4, 0, 8, 1, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AciStream stream;
    stream.Open();
    for (const Block& b : c.blocks) {
      // The sample values do not matter here, so every payload word is the same; the word count
      // and depth set the layout.
      stream.SampleBlock(b.format, b.depth, std::vector<uint32_t>(b.payloadWords, 0x11223344));
      stream.Block(0, 0x20, 8, {});  // another block kind never counts
    }
    const AciRun run = RunAci(stream.bytes());
    EXPECT_EQ(run.result.segmentState, c.state);
    ExpectSegment(run.result.first, c.first.format, c.first.startOffset, c.first.samplesPerBlock,
                  c.first.blockCount, c.first.bitsPerSample);
    ExpectSegment(run.result.second, c.second.format, c.second.startOffset,
                  c.second.samplesPerBlock, c.second.blockCount, c.second.bitsPerSample);
  }
}

TEST(AciConvert, OutputsThatDoNotFitAreCutWhileCountingGoesOn) {
  // Unlimited output would be 8 + 4 payload bytes and two markers of 8 bytes each. The 16-bit
  // samples are stored low byte first, so 0x02010403 comes out as 3, 4, 1, 2.
  const std::vector<uint8_t> twoBlocks = AciStream()
                                             .Open()
                                             .SampleBlock(1, 16, {0x02010403, 0x06050807})
                                             .Marker(0x42)
                                             .SampleBlock(2, 8, {0x0C0B0A09})
                                             .bytes();
  struct Case {
    const char* name;
    uint32_t payloadCapacity;
    uint32_t recordCapacity;
    std::vector<uint8_t> payload;
    std::vector<uint32_t> records;
  };
  const uint32_t open = AciStream::MarkerWord(8);
  // Payload is cut at any byte, even inside a sample, while records are cut at whole words: 6
  // bytes of room take one word and leave two bytes unused.
  const Case cases[] = {
      {"room for everything",
       12,
       16,
       {3, 4, 1, 2, 7, 8, 5, 6, 9, 10, 11, 12},
       {3, open, 3, AciStream::MarkerWord(0x42)}},
      {"payload cut inside a 16-bit sample",
       3,
       16,
       {3, 4, 1},
       {3, open, 3, AciStream::MarkerWord(0x42)}},
      {"payload cut at a block boundary",
       8,
       16,
       {3, 4, 1, 2, 7, 8, 5, 6},
       {3, open, 3, AciStream::MarkerWord(0x42)}},
      {"record buffer of 6 bytes takes the first word only", 0, 6, {}, {3}},
      {"a marker's two words fit separately", 0, 12, {}, {3, open, 3}},
      {"no room at all", 0, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capacities caps;
    caps.payload = c.payloadCapacity;
    caps.record = c.recordCapacity;
    const AciRun run = RunAci(twoBlocks, caps);
    EXPECT_EQ(run.payload, c.payload);
    EXPECT_EQ(run.records, WordBytes(c.records));
    EXPECT_TRUE(run.guardsIntact);
    // Both blocks are still seen and counted in full when nothing of them fits, so the layout does
    // not depend on the buffer sizes.
    EXPECT_EQ(run.result.segmentState, 2u);
    ExpectSegment(run.result.first, 1, 0, 4, 1, 16);
    // The second segment starts where writing had got to, which is 8 with enough room and the
    // payload capacity with less.
    ExpectSegment(run.result.second, 2, std::min(c.payloadCapacity, 8u), 4, 1, 8);
  }
}

TEST(AciConvert, CountingModeSizesABufferThatASecondCallFillsExactly) {
  // The first marker and the block after the close lie outside a section and add nothing, and
  // neither do the three loose words at the end. What remains mixes both outputs, two depths and a
  // shortened block.
  AciStream stream;
  stream.Marker(0x40).Open().Marker(0x41, 1, 2, 3);
  stream.SampleBlock(6, 10, PackSamples(Samples(16, 10, 1), 10));
  stream.Block(7, 0x30, 8, {1, 2, 3}, 0, {4});
  stream.SampleBlock(6, 10, PackSamples(Samples(16, 10, 2), 10), 0x80 + (7 << 2));
  stream.Close().Block(7, 0x30, 8, {9}).Open();
  stream.SampleBlock(6, 12, PackSamples(Samples(8, 12, 3), 12));
  stream.Words({0xFFFFFFFF, 1, 4});

  struct Case {
    const char* name;
    bool payloadNull;
    bool recordNull;
  };
  const Case cases[] = {{"both counted", true, true},
                        {"payload counted", true, false},
                        {"records counted", false, true}};
  // The default capacities are larger than both outputs, so this run gives the complete bytes to
  // compare with.
  Capacities filled;
  const AciRun reference = RunAci(stream.bytes(), filled);
  // The three sample blocks give 16, 13 and 8 samples of two bytes each.
  ASSERT_EQ(reference.result.payloadBytes, 32u + 26u + 16u);
  // In words: the opening and the plain marker take 2 each, the copied block 3 header, 3 payload,
  // 1 extra and 1 end word, and the close and the second opening 2 each.
  ASSERT_EQ(reference.result.recordBytes, 4u * (2 + 2 + 8 + 2 + 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capacities counting;
    counting.payloadNull = c.payloadNull;
    counting.recordNull = c.recordNull;
    const AciRun count = RunAci(stream.bytes(), counting);
    Capacities exact;
    // The counts from the first run become the exact capacities of the second. A count that is too
    // small would cut the output, and one that is too large would differ from the reference.
    exact.payload = count.result.payloadBytes;
    exact.record = count.result.recordBytes;
    const AciRun fill = RunAci(stream.bytes(), exact);
    for (const AciRun* run : {&count, &fill}) {
      EXPECT_EQ(run->result.payloadBytes, reference.result.payloadBytes);
      EXPECT_EQ(run->result.recordBytes, reference.result.recordBytes);
      EXPECT_EQ(run->result.segmentState, 2u);
      EXPECT_EQ(run->result.sectionMode, 3u);
      EXPECT_EQ(std::memcmp(&run->result.first, &reference.result.first, sizeof(AciSegment)), 0);
      EXPECT_EQ(std::memcmp(&run->result.second, &reference.result.second, sizeof(AciSegment)), 0);
    }
    // The bytes are compared for the filling run alone, since a counted output has none.
    EXPECT_EQ(fill.payload, reference.payload);
    EXPECT_EQ(fill.records, reference.records);
    EXPECT_TRUE(fill.guardsIntact);
  }
  ExpectSegment(reference.result.first, 6, 0, 16, 1, 10);
  // The shortened block has 13 samples and not 16, so it starts the second segment at byte 32. The
  // 12-bit block joins it, but the segment keeps the depth of its first block.
  ExpectSegment(reference.result.second, 6, 32, 13, 2, 10);
}

}  // namespace

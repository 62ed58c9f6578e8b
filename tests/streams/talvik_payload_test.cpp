/*
 * Tests PXKT_Talvik2_ExtractPayload, which copies the unflagged bytes of a flagged stream to an
 * output buffer and reports packet length, packet count and payload size. Streams come from
 * FlaggedStream or are written out by hand. Apart from the null-argument test, each test goes
 * through RunTalvik, which gathers the result code, the counters and the output into a TalvikRun.
 * Wherever payloadBytes is checked, the expected value is the smaller of the bytes copied and
 * packetCount * packetLength.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pxkt.h"
#include "streams/stream_builders.h"
#include "support/guarded_buffer.h"

namespace {

using pxkt_test::GuardedBuffer;
using streams_test::ExactCopy;
using streams_test::FlaggedStream;
using streams_test::kGuardByte;

struct TalvikRun {
  int32_t code = 0;
  TalvikPayloadResult result{};
  std::vector<uint8_t> copied;  // the bytes up to the last one written
  bool guardsIntact = true;
};

// With nullOutput the guarded buffer is still created but not handed to the call, so copied should
// come back empty while the stated capacity stays as given.
TalvikRun RunTalvik(const std::vector<uint8_t>& stream, uint32_t capacity,
                    bool nullOutput = false) {
  auto input = ExactCopy(stream);
  GuardedBuffer output(capacity, 0, kGuardByte);
  TalvikRun run;
  // No test here expects this pattern, so a counter that the call leaves unset fails its
  // comparison.
  run.result.packetLength = run.result.packetCount = run.result.payloadBytes = 0xA5A5A5A5;
  run.result.outputBuffer = nullOutput ? nullptr : output.data();
  run.result.outputCapacity = capacity;
  run.code =
      PXKT_Talvik2_ExtractPayload(input.get(), static_cast<uint32_t>(stream.size()), &run.result);
  const size_t touched = output.TouchedEnd();
  // An overrun can put the touched end beyond the capacity. The prefix is clamped to the room the
  // call was given, and the overrun is reported through guardsIntact alone.
  run.copied = output.Prefix(static_cast<uint32_t>(std::min<size_t>(touched, capacity)));
  run.guardsIntact = touched <= capacity;
  return run;
}

// A null stream counts as an empty one even with a stated length of 90: the call succeeds, zeroes
// the counters and leaves the output alone. A null result has nowhere to report to and gives an
// error code.
TEST(TalvikPayload, NullResultIsRejectedAndEmptyStreamsGiveZeros) {
  const uint8_t group[9] = {};
  EXPECT_EQ(PXKT_Talvik2_ExtractPayload(group, 9, nullptr), PxktResult::kErrNullArgument);
  for (bool nullStream : {false, true}) {
    SCOPED_TRACE(nullStream ? "null stream, length 90" : "length 0");
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // The counters start at 7 so that the zeros expected below can come only from the call.
    TalvikPayloadResult r{7, 7, 7, out, sizeof(out)};
    EXPECT_EQ(PXKT_Talvik2_ExtractPayload(nullStream ? nullptr : group, nullStream ? 90 : 0, &r),
              PxktResult::kOk);
    EXPECT_EQ(r.packetLength, 0u);
    EXPECT_EQ(r.packetCount, 0u);
    EXPECT_EQ(r.payloadBytes, 0u);
    EXPECT_EQ(out[0], 0xEE);
  }
}

// Flag bits are taken from the lowest up: 0xF0 leaves bits 0 to 3 clear, so B1 to B4 are packet
// bytes and B5 to B8 are separators. The packet runs on across the group boundary, which gives 8 +
// 4 = 12 bytes in one packet. Without a second packet the length stays 0, and so does
// payloadBytes, although 12 bytes were copied.
TEST(TalvikPayload, WorkedExampleTakesBytesInFlagBitOrder) {
  std::vector<uint8_t> stream = {0x00};
  for (uint8_t b = 0xA1; b <= 0xA8; ++b) stream.push_back(b);
  stream.push_back(0xF0);
  for (uint8_t b = 0xB1; b <= 0xB8; ++b) stream.push_back(b);
  const TalvikRun run = RunTalvik(stream, 64);
  EXPECT_EQ(run.code, PxktResult::kOk);
  EXPECT_EQ(run.result.packetCount, 1u);
  EXPECT_EQ(run.result.packetLength, 0u);
  EXPECT_EQ(run.result.payloadBytes, 0u);
  EXPECT_EQ(run.copied, (std::vector<uint8_t>{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xB1,
                                              0xB2, 0xB3, 0xB4}));
}

// The second packet sets the reference length. A shorter first packet still counts, but a last
// packet below the reference does not. Lengths 10, 12, 12, 12 give min(46, 4 * 12) = 46, while 10,
// 12, 12, 7 give a count of 3 and min(41, 3 * 12) = 36. Lengths 2, 3, 5 give min(10, 3 * 3) = 9.
TEST(TalvikPayload, CountsPacketsAgainstTheSecondOne) {
  struct Case {
    const char* name;
    FlaggedStream stream;
    uint32_t packetLength;
    uint32_t packetCount;
    uint32_t payloadBytes;
  };
  const Case cases[] = {
      {"all flags set", FlaggedStream().Separators(27), 0, 0, 0},
      {"all flags clear: one packet that never ends", FlaggedStream().Packet(16), 0, 1, 0},
      {"two packets give no length yet", FlaggedStream().Packet(4).Separators(1).Packet(4), 0, 2,
       0},
      {"10, 12, 12, 12 with the last ending the stream",
       FlaggedStream()
           .Packet(10, 1)
           .Separators(1)
           .Packet(12, 20)
           .Separators(1)
           .Packet(12, 40)
           .Separators(1)
           .Packet(12, 60),
       12, 4, 46},
      {"the last packet cut to 7 bytes is not counted",
       FlaggedStream()
           .Packet(10, 1)
           .Separators(1)
           .Packet(12, 20)
           .Separators(1)
           .Packet(12, 40)
           .Separators(1)
           .Packet(7, 60),
       12, 3, 36},
      {"a longer last packet counts",
       FlaggedStream().Packet(2).Separators(1).Packet(3, 10).Separators(1).Packet(5, 20), 3, 3, 9},
      {"repeated separators change nothing; one-byte packets count",
       FlaggedStream()
           .Separators(3)
           .Packet(1, 1)
           .Separators(2)
           .Packet(1, 2)
           .Separators(1)
           .Packet(1, 3)
           .Separators(4)
           .Packet(1, 4)
           .Separators(9),
       1, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TalvikRun run = RunTalvik(c.stream.bytes(), 256);
    EXPECT_EQ(run.code, PxktResult::kOk);
    EXPECT_EQ(run.result.packetLength, c.packetLength);
    EXPECT_EQ(run.result.packetCount, c.packetCount);
    EXPECT_EQ(run.result.payloadBytes, c.payloadBytes);
    // Copying does not depend on counting: the stream with the cut last packet yields all 41
    // packet bytes here, although its payloadBytes is 36.
    EXPECT_EQ(run.copied, c.stream.packetBytes());
  }
}

// The 12 bytes are one whole group of 9 and a group of 3. 0xC0 flags the last two bytes of the
// first group, which ends the first packet, so 7 and 8 open a second one.
TEST(TalvikPayload, ATrailingPartialGroupGivesOnlyTheBytesPresent) {
  // A packet of 6 bytes and two separators, then a group of a clear flag byte and two bytes.
  std::vector<uint8_t> stream = {0xC0, 1, 2, 3, 4, 5, 6, 0xFF, 0xFF, 0x00, 7, 8};
  const TalvikRun partial = RunTalvik(stream, 64);
  EXPECT_EQ(partial.copied, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(partial.result.packetCount, 2u);
  // A group of its flag byte alone adds nothing.
  stream.resize(10);
  // Ten bytes keep the first group and the 0x00 flag byte. Its clear bits describe bytes that are
  // not there, so they must not open a packet and the count drops to 1.
  const TalvikRun flagOnly = RunTalvik(stream, 64);
  EXPECT_EQ(flagOnly.copied, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(flagOnly.result.packetCount, 1u);
}

// Length and count describe the whole stream and stay at 12 and 4 for every capacity, while
// payloadBytes falls with the bytes copied: room for 20 gives min(20, 48) = 20.
TEST(TalvikPayload, AFullOutputStopsTheCopyingNotTheCounting) {
  const FlaggedStream stream = FlaggedStream()
                                   .Packet(10, 1)
                                   .Separators(1)
                                   .Packet(12, 20)
                                   .Separators(1)
                                   .Packet(12, 40)
                                   .Separators(1)
                                   .Packet(12, 60);
  struct Case {
    const char* name;
    uint32_t capacity;
    bool nullOutput;
    uint32_t payloadBytes;
  };
  const Case cases[] = {{"room for 20 bytes", 20, false, 20},
                        {"no room", 0, false, 0},
                        {"exactly the packet bytes", 46, false, 46},
                        // A null buffer takes nothing, whatever its stated capacity.
                        {"null buffer", 64, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TalvikRun run = RunTalvik(stream.bytes(), c.capacity, c.nullOutput);
    EXPECT_EQ(run.result.packetLength, 12u);
    EXPECT_EQ(run.result.packetCount, 4u);
    EXPECT_EQ(run.result.payloadBytes, c.payloadBytes);
    // The stream holds 10 + 3 * 12 = 46 packet bytes. The null case states a capacity of 64, so it
    // needs its own 0 here.
    const uint32_t copied = c.nullOutput ? 0 : std::min<uint32_t>(c.capacity, 46);
    EXPECT_EQ(run.copied, std::vector<uint8_t>(stream.packetBytes().begin(),
                                               stream.packetBytes().begin() + copied));
    EXPECT_TRUE(run.guardsIntact);
  }
}

TEST(TalvikPayload, WholePacketBytesDoNotWrapAt32Bits) {
  // 65536 counted packets of the 65536-byte reference length make 2^32 bytes: the bound must
  // not wrap to 0 and hide the 131072 bytes copied.
  FlaggedStream stream;
  stream.Packet(1).Separators(1).Packet(65536).Separators(1);
  // With these the stream has 65537 packets holding 1 + 65536 + 65535 = 131072 bytes. Only the
  // very last falls out of the count for being shorter than the reference, which leaves 65536.
  for (int i = 0; i < 65535; ++i) stream.Packet(1, 7).Separators(1);
  // Room for 262144 bytes is twice what the stream holds, so the capacity does not limit the
  // expected payload size.
  const TalvikRun run = RunTalvik(stream.bytes(), 1u << 18);
  EXPECT_EQ(run.result.packetLength, 65536u);
  EXPECT_EQ(run.result.packetCount, 65536u);
  EXPECT_EQ(run.result.payloadBytes, 131072u);
}

}  // namespace

// ACI stream decoder on arbitrary streams and output capacities. Input: byte 0 bit 0 leaves the
// payload buffer null, bit 1 the record buffer; bytes 1-2 and 3-4 are the payload and record
// capacities (little-endian); the rest is the stream. Besides the sanitizers it checks that a
// counting call sizes buffers that a second call fills exactly, and that capped buffers receive
// a prefix of the same output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "pxkt.h"

namespace {

struct Run {
  AciConvertResult result{};
  std::unique_ptr<uint8_t[]> payload;
  std::unique_ptr<uint8_t[]> records;
};

// Buffers are exactly as large as their capacity, so the sanitizer sees any overrun.
Run Decode(const uint8_t* stream, uint32_t length, bool payloadNull, uint32_t payloadCapacity,
           bool recordNull, uint32_t recordCapacity) {
  Run run;
  if (!payloadNull) run.payload.reset(new uint8_t[payloadCapacity]);
  if (!recordNull) run.records.reset(new uint8_t[recordCapacity]);
  run.result.payloadBuffer = run.payload.get();
  run.result.payloadCapacity = payloadCapacity;
  run.result.recordBuffer = run.records.get();
  run.result.recordCapacity = recordCapacity;
  FUZZ_CHECK(PXKT_ACI_Convert(stream, length, &run.result) == 0);
  return run;
}

bool SameSegment(const AciSegment& a, const AciSegment& b) {
  return a.format == b.format && a.startOffset == b.startOffset &&
         a.samplesPerBlock == b.samplesPerBlock && a.blockCount == b.blockCount &&
         a.bitsPerSample == b.bitsPerSample;
}

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t count) {
  return count == 0 || std::memcmp(a, b, count) == 0;
}

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size - 5 > UINT32_MAX) return 0;
  const bool payloadNull = (data[0] & 1) != 0;
  const bool recordNull = (data[0] & 2) != 0;
  const uint32_t payloadCapacity = data[1] | data[2] << 8;
  const uint32_t recordCapacity = data[3] | data[4] << 8;
  const uint8_t* stream = data + 5;
  const uint32_t length = static_cast<uint32_t>(size - 5);

  const Run counted = Decode(stream, length, true, 0, true, 0);
  const AciConvertResult& total = counted.result;
  FUZZ_CHECK(total.segmentState <= 2);

  const Run exact = Decode(stream, length, false, total.payloadBytes, false, total.recordBytes);
  FUZZ_CHECK(exact.result.payloadBytes == total.payloadBytes);
  FUZZ_CHECK(exact.result.recordBytes == total.recordBytes);
  FUZZ_CHECK(SameSegment(exact.result.first, total.first));
  FUZZ_CHECK(SameSegment(exact.result.second, total.second));

  const Run capped =
      Decode(stream, length, payloadNull, payloadCapacity, recordNull, recordCapacity);
  const AciConvertResult& r = capped.result;
  FUZZ_CHECK(r.segmentState == total.segmentState && r.sectionMode == total.sectionMode);
  FUZZ_CHECK(SameSegment(r.first, total.first));
  const uint32_t payloadLimit = payloadNull ? UINT32_MAX : payloadCapacity;
  const uint32_t recordLimit = recordNull ? UINT32_MAX : recordCapacity / 4 * 4;
  FUZZ_CHECK(r.payloadBytes == Min(total.payloadBytes, payloadLimit));
  FUZZ_CHECK(r.recordBytes == Min(total.recordBytes, recordLimit));
  FUZZ_CHECK(r.second.startOffset == Min(total.second.startOffset, payloadLimit));
  if (!payloadNull) {
    FUZZ_CHECK(SameBytes(capped.payload.get(), exact.payload.get(), r.payloadBytes));
  }
  if (!recordNull) {
    FUZZ_CHECK(SameBytes(capped.records.get(), exact.records.get(), r.recordBytes));
  }
  return 0;
}

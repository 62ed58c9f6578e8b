// Payload extractor on arbitrary flagged streams and output capacities. Input: byte 0 bit 0
// leaves the output buffer null; bytes 1-2 are its capacity (little-endian); the rest is the
// stream. Besides the sanitizers it checks that the bytes copied are the stream's unflagged
// bytes in order and that the capacity cuts the copy but not the counts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "pxkt.h"

namespace {

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t count) {
  return count == 0 || std::memcmp(a, b, count) == 0;
}

// Every data byte whose flag is clear, taking only the bytes present in a short last group.
std::vector<uint8_t> UnflaggedBytes(const uint8_t* stream, size_t length) {
  std::vector<uint8_t> bytes;
  for (size_t group = 0; group < length; group += 9) {
    for (size_t k = 1; k < 9 && group + k < length; ++k) {
      if (((stream[group] >> (k - 1)) & 1) == 0) bytes.push_back(stream[group + k]);
    }
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size - 3 > UINT32_MAX) return 0;
  const bool outputNull = (data[0] & 1) != 0;
  const uint32_t capacity = data[1] | data[2] << 8;
  const uint8_t* stream = data + 3;
  const uint32_t length = static_cast<uint32_t>(size - 3);
  const std::vector<uint8_t> unflagged = UnflaggedBytes(stream, length);

  // Exactly sized buffers, so the sanitizer sees any overrun.
  const uint32_t fullCapacity = static_cast<uint32_t>(unflagged.size());
  std::unique_ptr<uint8_t[]> full(new uint8_t[fullCapacity]);
  TalvikPayloadResult all{0, 0, 0, full.get(), fullCapacity};
  FUZZ_CHECK(PXKT_Talvik2_ExtractPayload(stream, length, &all) == 0);
  FUZZ_CHECK(SameBytes(full.get(), unflagged.data(), fullCapacity));
  FUZZ_CHECK(all.payloadBytes <= fullCapacity);
  FUZZ_CHECK(uint64_t{all.payloadBytes} <= uint64_t{all.packetCount} * all.packetLength);

  std::unique_ptr<uint8_t[]> cut(outputNull ? nullptr : new uint8_t[capacity]);
  TalvikPayloadResult some{0, 0, 0, cut.get(), capacity};
  FUZZ_CHECK(PXKT_Talvik2_ExtractPayload(stream, length, &some) == 0);
  FUZZ_CHECK(some.packetLength == all.packetLength && some.packetCount == all.packetCount);
  const uint32_t limit = outputNull ? 0 : capacity;
  FUZZ_CHECK(some.payloadBytes == (all.payloadBytes < limit ? all.payloadBytes : limit));
  if (!outputNull) {
    const uint32_t copied = capacity < fullCapacity ? capacity : fullCapacity;
    FUZZ_CHECK(SameBytes(cut.get(), unflagged.data(), copied));
  }
  return 0;
}

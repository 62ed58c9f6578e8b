#include "streams/talvik_payload.h"

#include <algorithm>

namespace pxkt {

namespace {

constexpr uint64_t kGroupBytes = 9;

class PacketExtractor {
 public:
  PacketExtractor(uint8_t* output, uint32_t capacity) : output_(output), capacity_(capacity) {}

  void Take(uint8_t byte, bool separator) {
    if (separator) {
      inPacket_ = false;
      return;
    }
    if (!inPacket_) {
      // The first packet may have started before the capture did, so the length comes from
      // the second one, complete once the third starts.
      if (packetIndex_ == 1) reference_ = current_;
      ++packetIndex_;
      inPacket_ = true;
      current_ = 0;
    }
    if (copied_ < capacity_) output_[copied_++] = byte;
    ++current_;
  }

  void Finish(TalvikPayloadResult& result) const {
    uint32_t count = static_cast<uint32_t>(packetIndex_ + 1);
    // A last packet shorter than the reference was cut off by the end of the capture.
    if (current_ < reference_) --count;
    result.packetLength = reference_;
    result.packetCount = count;
    const uint64_t whole = uint64_t{count} * reference_;
    result.payloadBytes = static_cast<uint32_t>(std::min<uint64_t>(copied_, whole));
  }

 private:
  uint8_t* output_;
  uint32_t capacity_;
  uint32_t copied_ = 0;
  bool inPacket_ = false;
  int64_t packetIndex_ = -1;
  uint32_t current_ = 0;
  uint32_t reference_ = 0;
};

}  // namespace

void ExtractTalvikPayload(const uint8_t* stream, uint32_t length, TalvikPayloadResult& result) {
  result.packetLength = 0;
  result.packetCount = 0;
  result.payloadBytes = 0;
  if (stream == nullptr) return;
  PacketExtractor extractor(result.outputBuffer,
                            result.outputBuffer == nullptr ? 0 : result.outputCapacity);
  for (uint64_t group = 0; group < length; group += kGroupBytes) {
    const uint8_t flags = stream[group];
    const uint64_t end = std::min<uint64_t>(group + kGroupBytes, length);
    for (uint64_t k = group + 1; k < end; ++k) {
      extractor.Take(stream[k], ((flags >> (k - group - 1)) & 1) != 0);
    }
  }
  extractor.Finish(result);
}

}  // namespace pxkt

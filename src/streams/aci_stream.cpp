#include "streams/aci_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pxkt {

namespace {

constexpr uint32_t kDataBlockWord = 2;
constexpr uint32_t kSectionMarkerWord = 3;
constexpr uint32_t kBlockEndWord = 5;
constexpr uint8_t kSectionOpen = 8;
constexpr uint8_t kSectionClose = 9;
constexpr uint8_t kSampleBlock = 0x10;
constexpr size_t kBlockHeaderWords = 3;

uint32_t LoadWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool IsUnpackedDepth(uint32_t depth) {
  return depth == 6 || depth == 8 || depth == 10 || depth == 12 || depth == 16;
}

// The sample header of a data block: its three header words.
struct SampleBlock {
  uint32_t format;
  uint32_t depth;
  uint32_t payloadWords;
  uint32_t samples;
  uint32_t unpackedBytes;

  static SampleBlock Of(const uint8_t* header) {
    SampleBlock block;
    block.format = header[4] & 0x7F;
    block.depth = (header[6] & 15u) + 1;
    block.payloadWords = static_cast<uint32_t>(header[8]) | static_cast<uint32_t>(header[9]) << 8;
    const uint8_t tail = header[11];
    uint32_t bits = block.payloadWords * 32;
    // With the end flag the last payload word holds only some valid bits; a block without
    // payload words has no bits at all, whatever its flag says.
    if ((tail & 0x80) != 0 && block.payloadWords > 0) {
      bits = (block.payloadWords - 1) * 32 + 1 + ((tail >> 2) & 31);
    }
    block.samples = bits / block.depth;
    block.unpackedBytes =
        IsUnpackedDepth(block.depth) ? block.samples * (block.depth <= 8 ? 1 : 2) : 0;
    return block;
  }
};

// Samples are one little-endian bit stream, least significant bit first; each becomes a byte
// (up to 8 bits) or a little-endian 16-bit word. Reads ceil(samples * depth / 8) bytes.
void UnpackSamples(const uint8_t* payload, const SampleBlock& block, uint8_t* out) {
  const uint32_t mask = (1u << block.depth) - 1;
  uint32_t bits = 0;
  uint32_t available = 0;
  for (uint32_t i = 0; i < block.samples; ++i) {
    while (available < block.depth) {
      bits |= static_cast<uint32_t>(*payload++) << available;
      available += 8;
    }
    const uint32_t value = bits & mask;
    bits >>= block.depth;
    available -= block.depth;
    *out++ = static_cast<uint8_t>(value);
    if (block.depth > 8) *out++ = static_cast<uint8_t>(value >> 8);
  }
}

class AciDecoder {
 public:
  AciDecoder(const uint8_t* stream, size_t words, AciConvertResult& result)
      : stream_(stream), words_(words), result_(result) {}

  void Run() {
    size_t i = 0;
    while (i < words_) {
      const uint32_t word = Word(i);
      if (word == kSectionMarkerWord) {
        if (i + 2 > words_) return;
        SectionMarker(i);
        i += 2;
      } else if (word == kDataBlockWord && opens_ > closes_) {
        size_t next = 0;
        if (!DataBlock(i, next)) return;
        i = next;
      } else {
        ++i;
      }
    }
  }

 private:
  uint32_t Word(size_t i) const { return LoadWord(stream_ + 4 * i); }
  const uint8_t* At(size_t i) const { return stream_ + 4 * i; }

  void SectionMarker(size_t i) {
    const uint8_t kind = At(i)[5];
    if (kind == kSectionOpen) {
      ++opens_;
      if (opens_ == 2) result_.sectionMode = closes_ > 0 ? 3 : 4;
    } else if (kind == kSectionClose) {
      ++closes_;
    } else if (opens_ <= closes_) {
      return;
    }
    CopyRecordWord(i);
    CopyRecordWord(i + 1);
  }

  // Handles the block at word i and sets next past its end word; false when the block runs
  // past the end of the stream, which ends the decoding.
  bool DataBlock(size_t i, size_t& next) {
    if (i + kBlockHeaderWords > words_) return false;
    const SampleBlock block = SampleBlock::Of(At(i));
    const size_t payload = i + kBlockHeaderWords;
    if (payload + block.payloadWords + 1 > words_) return false;
    size_t end = payload + block.payloadWords;
    while (end < words_ && Word(end) != kBlockEndWord) ++end;
    if (end == words_) return false;
    next = end + 1;

    if (At(i)[5] != kSampleBlock) {
      for (size_t k = i; k <= end; ++k) CopyRecordWord(k);
      return true;
    }
    CountIntoSegment(block);
    CopyPayload(At(payload), block);
    return true;
  }

  void CountIntoSegment(const SampleBlock& block) {
    if (result_.segmentState == 0) {
      result_.segmentState = 1;
      result_.first = {block.format, 0, block.samples, 0, block.depth};
      current_ = &result_.first;
    } else if (result_.segmentState == 1 && (block.format != result_.first.format ||
                                             block.samples != result_.first.samplesPerBlock)) {
      result_.segmentState = 2;
      result_.second = {block.format, result_.payloadBytes, block.samples, 0, block.depth};
      current_ = &result_.second;
    }
    ++current_->blockCount;
  }

  void CopyPayload(const uint8_t* payload, const SampleBlock& block) {
    if (result_.payloadBuffer == nullptr) {
      // Counting only; a count beyond 32 bits stays at the largest value.
      const uint64_t total = uint64_t{result_.payloadBytes} + block.unpackedBytes;
      result_.payloadBytes = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
      return;
    }
    if (result_.payloadBytes >= result_.payloadCapacity || block.unpackedBytes == 0) return;
    const uint32_t count =
        std::min(result_.payloadCapacity - result_.payloadBytes, block.unpackedBytes);
    samples_.resize(block.unpackedBytes);
    UnpackSamples(payload, block, samples_.data());
    std::memcpy(result_.payloadBuffer + result_.payloadBytes, samples_.data(), count);
    result_.payloadBytes += count;
  }

  // Records go out a whole word at a time; a word that does not fit is dropped.
  void CopyRecordWord(size_t i) {
    if (result_.recordBuffer == nullptr) {
      result_.recordBytes += 4;
      return;
    }
    if (uint64_t{result_.recordBytes} + 4 > result_.recordCapacity) return;
    std::memcpy(result_.recordBuffer + result_.recordBytes, At(i), 4);
    result_.recordBytes += 4;
  }

  const uint8_t* stream_;
  size_t words_;
  AciConvertResult& result_;
  uint32_t opens_ = 0;
  uint32_t closes_ = 0;
  AciSegment* current_ = nullptr;
  std::vector<uint8_t> samples_;  // one block's unpacked samples, reused for every block
};

}  // namespace

void ConvertAciStream(const uint8_t* stream, uint32_t length, AciConvertResult& result) {
  result.segmentState = 0;
  result.sectionMode = 0;
  result.first = AciSegment{};
  result.second = AciSegment{};
  result.payloadBytes = 0;
  result.recordBytes = 0;
  if (stream == nullptr) return;
  AciDecoder(stream, length / 4, result).Run();
}

}  // namespace pxkt

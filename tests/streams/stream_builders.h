// Builders that assemble captured streams record by record, and exact copies of them.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "pxkt.h"

namespace streams_test {

// Output buffers start as this, a value the payloads in these tests do not end with.
constexpr uint8_t kGuardByte = 0xEE;

// A heap copy of exactly the stream's bytes, so any read past the end is an overrun.
inline std::unique_ptr<uint8_t[]> ExactCopy(const std::vector<uint8_t>& bytes) {
  std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
  if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
  return copy;
}

// ACI word streams: 32-bit little-endian words.
class AciStream {
 public:
  AciStream& Word(uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes_.push_back(static_cast<uint8_t>(word >> shift));
    return *this;
  }
  AciStream& Words(std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) Word(w);
    return *this;
  }
  AciStream& Words(const std::vector<uint32_t>& words) {
    for (uint32_t w : words) Word(w);
    return *this;
  }
  // A section marker: byte 4 and bytes 6, 7 travel unchanged, byte 5 is the kind.
  AciStream& Marker(uint8_t kind, uint8_t value = 0x11, uint8_t byte6 = 0x22,
                    uint8_t byte7 = 0x33) {
    return Word(3).Word(MarkerWord(kind, value, byte6, byte7));
  }
  AciStream& Open() { return Marker(8); }
  AciStream& Close() { return Marker(9); }
  // The three header words of a data block.
  AciStream& BlockHeader(uint8_t format, uint8_t kind, uint32_t depth, uint32_t payloadWords,
                         uint8_t tail = 0) {
    Word(2);
    Word(format | kind << 8 | ((depth - 1) & 15) << 16 | 0xA0u << 24);
    return Word((payloadWords & 0xFFFF) | 0xB0u << 16 | static_cast<uint32_t>(tail) << 24);
  }
  // A complete block: header, payload, any extra words, the end word.
  AciStream& Block(uint8_t format, uint8_t kind, uint32_t depth,
                   const std::vector<uint32_t>& payload, uint8_t tail = 0,
                   const std::vector<uint32_t>& extra = {}) {
    BlockHeader(format, kind, depth, static_cast<uint32_t>(payload.size()), tail);
    return Words(payload).Words(extra).Word(5);
  }
  AciStream& SampleBlock(uint8_t format, uint32_t depth, const std::vector<uint32_t>& payload,
                         uint8_t tail = 0) {
    return Block(format, 0x10, depth, payload, tail);
  }
  AciStream& Append(const AciStream& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }

  static uint32_t MarkerWord(uint8_t kind, uint8_t value = 0x11, uint8_t byte6 = 0x22,
                             uint8_t byte7 = 0x33) {
    return value | kind << 8 | byte6 << 16 | static_cast<uint32_t>(byte7) << 24;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Packs samples of `depth` bits into payload words as one little-endian bit stream.
inline std::vector<uint32_t> PackSamples(const std::vector<uint32_t>& samples, uint32_t depth) {
  const size_t bits = samples.size() * depth;
  std::vector<uint32_t> words((bits + 31) / 32, 0);
  for (size_t i = 0; i < samples.size(); ++i) {
    for (uint32_t b = 0; b < depth; ++b) {
      if ((samples[i] >> b) & 1) {
        const size_t bit = i * depth + b;
        words[bit / 32] |= 1u << (bit % 32);
      }
    }
  }
  return words;
}

// The unpacked form: a byte per sample up to 8 bits, a little-endian word above.
inline std::vector<uint8_t> UnpackedForm(const std::vector<uint32_t>& samples, uint32_t depth) {
  std::vector<uint8_t> out;
  for (uint32_t s : samples) {
    out.push_back(static_cast<uint8_t>(s));
    if (depth > 8) out.push_back(static_cast<uint8_t>(s >> 8));
  }
  return out;
}

// Flagged byte streams: nine-byte groups of a flag byte and the eight bytes it flags.
class FlaggedStream {
 public:
  // `count` packet bytes counting up from `first`.
  FlaggedStream& Packet(uint32_t count, uint8_t first = 1) {
    for (uint32_t i = 0; i < count; ++i) Byte(static_cast<uint8_t>(first + i), false);
    return *this;
  }
  FlaggedStream& Separators(uint32_t count, uint8_t value = 0xFF) {
    for (uint32_t i = 0; i < count; ++i) Byte(value, true);
    return *this;
  }
  FlaggedStream& Byte(uint8_t value, bool separator) {
    if (used_ == 8) {
      bytes_.push_back(0);
      used_ = 0;
      flagAt_ = bytes_.size() - 1;
    }
    if (separator) {
      bytes_[flagAt_] = static_cast<uint8_t>(bytes_[flagAt_] | 1u << used_);
    } else {
      packetBytes_.push_back(value);
    }
    bytes_.push_back(value);
    ++used_;
    return *this;
  }
  // The stream as captured: a last group that is not full stays short.
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Every unflagged byte, in stream order.
  const std::vector<uint8_t>& packetBytes() const { return packetBytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> packetBytes_;
  size_t flagAt_ = 0;
  uint32_t used_ = 8;
};

}  // namespace streams_test

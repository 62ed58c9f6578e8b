// Per-component CRC-16 checksums of a frame: one calculator per buffer layout, looked up by
// the frame's format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/converter_registry.h"
#include "pxkt.h"

namespace pxkt {

using ChecksumCalculator = int32_t (*)(const PXKT_Image&, PXKT_CRC16&);

class ChecksumRegistry {
 public:
  ChecksumRegistry() = default;

  // Every layout with a calculator of its own, five depths each.
  static ChecksumRegistry Build();

  void Register(const PXKT_ImageParameters& key, ChecksumCalculator calculator,
                const char* name = nullptr);

  // The first calculator registered for the key, or null.
  ChecksumCalculator Find(const FormatKey& key) const;

  size_t Count() const { return entries_.size(); }

 private:
  struct Entry {
    FormatKey key;
    ChecksumCalculator calculator;
    const char* name;
  };
  std::vector<Entry> entries_;
};

// The layout families, exposed for tests that call them directly.
int32_t ChecksumPacked444(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumQVARX444(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumQVARX422(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumQVARX420(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumCbY0CrY1(const PXKT_Image& image, PXKT_CRC16& crc);
int32_t ChecksumPlanar(const PXKT_Image& image, PXKT_CRC16& crc);

}  // namespace pxkt

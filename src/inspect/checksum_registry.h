// The table of CRC-16 checksum calculators, one per buffer layout, looked up by format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/converter_registry.h"
#include "inspect/checksum_calculators.h"
#include "pxkt.h"

namespace pxkt {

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

}  // namespace pxkt

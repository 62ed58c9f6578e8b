// A set of component depths for registration tables, walked in ascending order.
#pragma once

#include <cstdint>

namespace pxkt {

struct DepthSet {
  uint32_t mask = 0;

  template <typename... Bits>
  constexpr explicit DepthSet(Bits... bits) : mask(((1u << bits) | ... | 0u)) {}

  constexpr bool Has(uint32_t n) const { return n <= 16 && (mask & (1u << n)) != 0; }

  template <typename Fn>
  void ForEach(Fn&& fn) const {
    for (uint32_t n = 0; n <= 16; ++n) {
      if (mask & (1u << n)) fn(n);
    }
  }
};

}  // namespace pxkt

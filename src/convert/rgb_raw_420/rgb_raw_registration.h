// Registration rows of the RGB and raw groups: a source and a destination format, the depth
// sets crossed between them, and the function registered under every resulting key pair.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/converter_registry.h"

namespace pxkt {

struct RowFormat {
  uint32_t colorFormat, sampling, packing, order, alignment;
};

struct RegistrationRow {
  RowFormat source;
  RowFormat destination;
  std::vector<uint32_t> sourceDepths;
  std::vector<uint32_t> destinationDepths;
  int32_t (*function)(const PXKT_Image&, PXKT_Image&);
};

inline void RegisterRows(ConverterRegistry& registry, const std::vector<RegistrationRow>& rows) {
  for (const RegistrationRow& row : rows) {
    const RowFormat& a = row.source;
    const RowFormat& b = row.destination;
    for (uint32_t s : row.sourceDepths) {
      for (uint32_t d : row.destinationDepths) {
        registry.RegisterConversion(
            MakeKey(s, a.colorFormat, a.sampling, a.packing, a.order, a.alignment),
            MakeKey(d, b.colorFormat, b.sampling, b.packing, b.order, b.alignment), row.function);
      }
    }
  }
}

}  // namespace pxkt

// The registered keys each family of fast kernels serves, so the comparison can spend its larger
// frames on them and check that each family is reachable through the registry.
#pragma once

#include <functional>
#include <vector>

#include "engine/converter_registry.h"
#include "pxkt.h"

namespace pxkt_test {

// Sorts pairs of source and destination keys into named families, each a predicate over the two
// keys. The predicates look at key fields alone and never ask the registry, so a match does not
// show that a conversion is registered. One shared table holds the families, and a pair counts as
// having a fast path as soon as one of them accepts it.
struct FastPathFamily {
  const char* name;
  std::function<bool(const pxkt::FormatKeyPair&)> serves;
};

// Depth is not compared, so callers that care must test bitsPerComponent themselves. The three
// QVARX YCbCr families don't, and so take a 10-bit and a 16-bit source alike.
inline bool Is(const pxkt::FormatKey& k, uint32_t colorFormat, uint32_t sampling, uint32_t packing,
               uint32_t order, uint32_t alignment) {
  return k.colorFormat == colorFormat && k.sampling == sampling && k.packing == packing &&
         k.order == order && k.alignment == alignment;
}

inline bool IsRgb8(const pxkt::FormatKey& k) {
  return k.bitsPerComponent == 8 && Is(k, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                                       PixelOrder::RGB, Alignment::LSB);
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
inline const std::vector<FastPathFamily>& FastPathFamilies() {
  static const std::vector<FastPathFamily> families = {
      {"QVARX 4:2:2 to 8-bit RGB",
       [](const pxkt::FormatKeyPair& k) {
         return Is(k.source, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                   PixelOrder::QVARX, Alignment::MSB) &&
                IsRgb8(k.destination);
       }},
      {"QVARX 4:2:0 to 8-bit RGB",
       [](const pxkt::FormatKeyPair& k) {
         return Is(k.source, ColorFormat::YCbCr, Sampling::Sampling420, Packing::Packed,
                   PixelOrder::QVARX, Alignment::MSB) &&
                IsRgb8(k.destination);
       }},
      {"QVARX 4:4:4 to 8-bit RGB",
       [](const pxkt::FormatKeyPair& k) {
         return Is(k.source, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                   PixelOrder::QVARX, Alignment::MSB) &&
                IsRgb8(k.destination);
       }},
      {"CbY0CrY1 8-bit to 8-bit RGB",
       [](const pxkt::FormatKeyPair& k) {
         return k.source.bitsPerComponent == 8 && k.source.order == PixelOrder::CbY0CrY1 &&
                k.source.colorFormat == ColorFormat::YCbCr && IsRgb8(k.destination);
       }},
      {"planar 4:2:0 8-bit to 8-bit RGB",
       [](const pxkt::FormatKeyPair& k) {
         // Passing the source's own alignment makes that comparison always true, so either
         // alignment matches.
         return k.source.bitsPerComponent == 8 &&
                Is(k.source, ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                   PixelOrder::YCbCr, k.source.alignment) &&
                IsRgb8(k.destination);
       }},
      {"packed or planar 4:4:4 8-bit to 8-bit RGB",
       [](const pxkt::FormatKeyPair& k) {
         // Packing is left out, which lets packed and planar sources share this entry.
         return k.source.bitsPerComponent == 8 && k.source.colorFormat == ColorFormat::YCbCr &&
                k.source.sampling == Sampling::Sampling444 && k.source.order == PixelOrder::YCbCr &&
                IsRgb8(k.destination);
       }},
      {"8-bit RGB to 8-bit planar 4:2:0, CbY0CrY1 or 4:4:4",
       [](const pxkt::FormatKeyPair& k) {
         const pxkt::FormatKey& d = k.destination;
         // A 4:2:2 destination passes only in CbY0CrY1 order; in YCbCr order it is turned away,
         // while the other samplings pass.
         return k.source.bitsPerComponent == 8 && k.source.colorFormat == ColorFormat::RGB &&
                k.source.order == PixelOrder::RGB && d.bitsPerComponent == 8 &&
                d.colorFormat == ColorFormat::YCbCr &&
                (d.order == PixelOrder::CbY0CrY1 ||
                 (d.order == PixelOrder::YCbCr && d.sampling != Sampling::Sampling422));
       }},
      {"RGB order and depth changes from byte storage",
       [](const pxkt::FormatKeyPair& k) {
         const uint32_t o = k.source.order;
         // Only the source depth is limited: 8-bit RGB to packed 10-bit RGB matches, but the
         // reverse does not.
         return k.source.bitsPerComponent <= 8 && k.source.colorFormat == ColorFormat::RGB &&
                k.destination.colorFormat == ColorFormat::RGB &&
                (o == PixelOrder::RGB || o == PixelOrder::RGBA || o == PixelOrder::BGR ||
                 o == PixelOrder::BGRA || o == PixelOrder::QVARX) &&
                k.destination.packing == Packing::Packed;
       }},
      {"raw QVARX to grey 8-bit RGB",
       [](const pxkt::FormatKeyPair& k) {
         // Depths up to 10 bits match whatever the sampling, packing or alignment; a 12-bit source
         // does not.
         return k.source.bitsPerComponent <= 10 && k.source.order == PixelOrder::QVARX &&
                (k.source.colorFormat == ColorFormat::Raw ||
                 k.source.colorFormat == ColorFormat::YOnly) &&
                IsRgb8(k.destination);
       }},
  };
  return families;
}

inline bool HasFastPath(const pxkt::FormatKeyPair& k) {
  for (const FastPathFamily& f : FastPathFamilies()) {
    if (f.serves(k)) return true;
  }
  return false;
}

}  // namespace pxkt_test

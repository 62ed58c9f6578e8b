/*
 * Maps a frame format to the function that computes its per-component CRC-16 checksums. Build
 * walks a fixed table of layouts, expands each row into its depths and passes the results to
 * Register, which appends them to one flat list. Find scans that list from the front, so
 * registration order decides which calculator wins when two entries share a key.
 */
#include "inspect/checksum_registry.h"

#include "engine/registration.h"
#include "inspect/checksum_calculators.h"

namespace pxkt {

ChecksumRegistry ChecksumRegistry::Build() {
  using namespace ColorFormat;
  using namespace Sampling;
  using Packing::Packed;
  using Packing::Planar;
  // All rows share this set, so 14 rows at five depths give 70 entries.
  constexpr DepthSet kDepths(6, 8, 10, 12, 16);
  // A calculator can serve several rows because it reads what differs from the image itself:
  // ChecksumPacked444 takes its component map from the order and its widening from the alignment.
  // The QVARX calculators never look at the alignment, so the MSB in their keys is what keeps LSB
  // frames away from them.
  static const Registration<ChecksumCalculator> kRows[] = {
      Single<ChecksumCalculator>({RGB, Sampling444, Packed, PixelOrder::RGB, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumPacked444)),
      Single<ChecksumCalculator>({RGB, Sampling444, Packed, PixelOrder::BGR, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumPacked444)),
      Single<ChecksumCalculator>({RGB, Sampling444, Packed, PixelOrder::RGBA, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumPacked444)),
      Single<ChecksumCalculator>({RGB, Sampling444, Packed, PixelOrder::BGRA, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumPacked444)),
      Single<ChecksumCalculator>({RGB, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB},
                                 kDepths, PXKT_NAMED(ChecksumQVARX444)),
      Single<ChecksumCalculator>({YCbCr, Sampling444, Packed, PixelOrder::YCbCr, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumPacked444)),
      Single<ChecksumCalculator>({YCbCr, Sampling444, Packed, PixelOrder::YCbCr, Alignment::MSB},
                                 kDepths, PXKT_NAMED(ChecksumPacked444)),
      Single<ChecksumCalculator>({YCbCr, Sampling444, Planar, PixelOrder::YCbCr, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumPlanar)),
      Single<ChecksumCalculator>({YCbCr, Sampling444, Packed, PixelOrder::QVARX, Alignment::MSB},
                                 kDepths, PXKT_NAMED(ChecksumQVARX444)),
      Single<ChecksumCalculator>({YCbCr, Sampling422, Planar, PixelOrder::YCbCr, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumPlanar)),
      Single<ChecksumCalculator>({YCbCr, Sampling422, Packed, PixelOrder::CbY0CrY1, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumCbY0CrY1)),
      Single<ChecksumCalculator>({YCbCr, Sampling422, Packed, PixelOrder::QVARX, Alignment::MSB},
                                 kDepths, PXKT_NAMED(ChecksumQVARX422)),
      Single<ChecksumCalculator>({YCbCr, Sampling420, Packed, PixelOrder::QVARX, Alignment::MSB},
                                 kDepths, PXKT_NAMED(ChecksumQVARX420)),
      Single<ChecksumCalculator>({YCbCr, Sampling420, Planar, PixelOrder::YCbCr, Alignment::LSB},
                                 kDepths, PXKT_NAMED(ChecksumPlanar)),
  };
  ChecksumRegistry registry;
  for (const auto& row : kRows) {
    ForEachSource(row, [&](const PXKT_ImageParameters& key) {
      registry.Register(key, row.function, row.name);
    });
  }
  return registry;
}

void ChecksumRegistry::Register(const PXKT_ImageParameters& key, ChecksumCalculator calculator,
                                const char* name) {
  // Duplicates are not rejected: a second entry with the same key raises Count() but Find never
  // reaches it. Only the name's pointer is stored, so the string must outlive the registry.
  entries_.push_back({FormatKey::Of(key), calculator, name});
}

ChecksumCalculator ChecksumRegistry::Find(const FormatKey& key) const {
  for (const Entry& entry : entries_) {
    if (entry.key == key) return entry.calculator;
  }
  // A format without an entry gives null, which the caller must test before calling through it.
  return nullptr;
}

}  // namespace pxkt

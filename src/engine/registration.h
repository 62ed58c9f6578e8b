// The one registration row every table of the library is written in: a source layout and its
// depths, a destination layout and its depths, how the depths pair, and the function with its
// name, so the registry can say which function serves a key.
#pragma once

#include <cstdint>

#include "engine/converter_registry.h"
#include "engine/depth_set.h"

namespace pxkt {

// The key fields of a format apart from its depth.
struct LayoutKey {
  uint32_t colorFormat = 0, sampling = 0, packing = 0, order = 0, alignment = 0;
};

// Every source depth with every destination depth, or only equal depths.
enum class Pairing { All, Equal };

// The fast kernel a row's converter uses on some of its depth pairs.
struct KernelUse {
  const char* name = nullptr;
  DepthSet sourceDepths{};
  DepthSet destinationDepths{};
};

template <typename Function>
struct Registration {
  LayoutKey source;
  DepthSet sourceDepths;
  LayoutKey destination;
  DepthSet destinationDepths;
  Pairing pairing;
  Function function;
  const char* name;
  KernelUse kernel{};
  // A second kernel on other depth pairs (a converter with an 8-bit row and a row for the rest).
  KernelUse otherKernel{};
};

// A row of a single-format table (readers, comparers, checksums): no destination.
template <typename Function>
constexpr Registration<Function> Single(const LayoutKey& layout, DepthSet depths, Function function,
                                        const char* name) {
  return {layout, depths, {}, DepthSet{}, Pairing::All, function, name, {}, {}};
}

// A function and its name, for the two fields of a row.
#define PXKT_NAMED(function) function, #function

inline PXKT_ImageParameters KeyOf(const LayoutKey& layout, uint32_t bits) {
  return MakeKey(bits, layout.colorFormat, layout.sampling, layout.packing, layout.order,
                 layout.alignment);
}

// Calls fn(sourceKey, destinationKey, sourceBits, destinationBits) for every depth pair of a
// row, in ascending source and then destination depth.
template <typename Function, typename Fn>
void ForEachPair(const Registration<Function>& row, Fn&& fn) {
  row.sourceDepths.ForEach([&](uint32_t s) {
    row.destinationDepths.ForEach([&](uint32_t d) {
      if (row.pairing == Pairing::Equal && s != d) return;
      fn(KeyOf(row.source, s), KeyOf(row.destination, d), s, d);
    });
  });
}

// Calls fn(key) for every depth of a single-format row (reader, comparer, checksum).
template <typename Function, typename Fn>
void ForEachSource(const Registration<Function>& row, Fn&& fn) {
  row.sourceDepths.ForEach([&](uint32_t s) { fn(KeyOf(row.source, s)); });
}

inline const char* KernelOf(const KernelUse& kernel, uint32_t sourceBits,
                            uint32_t destinationBits) {
  if (kernel.name == nullptr) return nullptr;
  return kernel.sourceDepths.Has(sourceBits) && kernel.destinationDepths.Has(destinationBits)
             ? kernel.name
             : nullptr;
}

// The first of a row's two kernels that covers the depth pair.
template <typename Function>
inline const char* KernelOf(const Registration<Function>& row, uint32_t sourceBits,
                            uint32_t destinationBits) {
  const char* first = KernelOf(row.kernel, sourceBits, destinationBits);
  return first != nullptr ? first : KernelOf(row.otherKernel, sourceBits, destinationBits);
}

using ConversionRow = Registration<int32_t (*)(const PXKT_Image&, PXKT_Image&)>;

// Registers every key pair of each row under its function, name and kernel.
inline void RegisterConversions(ConverterRegistry& registry, const ConversionRow* rows,
                                size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const ConversionRow& row = rows[i];
    ForEachPair(row, [&](const PXKT_ImageParameters& from, const PXKT_ImageParameters& to,
                         uint32_t s, uint32_t d) {
      registry.RegisterConversion(from, to, row.function, row.name, KernelOf(row, s, d));
    });
  }
}

template <size_t N>
void RegisterConversions(ConverterRegistry& registry, const ConversionRow (&rows)[N]) {
  RegisterConversions(registry, rows, N);
}

}  // namespace pxkt

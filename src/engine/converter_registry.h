// The registry of conversion functions, pixel readers, comparers and pixel converters, looked
// up by format. It is filled once by table-driven registration groups and then only read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pxkt.h"

namespace pxkt {

struct FormatKey {
  uint8_t bitsPerComponent = 0;
  uint32_t colorFormat = 0;
  uint32_t sampling = 0;
  uint32_t packing = 0;
  uint32_t order = 0;
  uint32_t alignment = 0;

  static FormatKey Of(const PXKT_ImageParameters& p) {
    return {p.bitsPerComponent, p.colorFormat, p.sampling, p.packing, p.order, p.alignment};
  }
  bool operator==(const FormatKey& o) const {
    return bitsPerComponent == o.bitsPerComponent && colorFormat == o.colorFormat &&
           sampling == o.sampling && packing == o.packing && order == o.order &&
           alignment == o.alignment;
  }
  bool operator!=(const FormatKey& o) const { return !(*this == o); }
};

struct FormatKeyPair {
  FormatKey source;
  FormatKey destination;
  bool operator==(const FormatKeyPair& o) const {
    return source == o.source && destination == o.destination;
  }
};

struct FormatKeyPairHash {
  size_t operator()(const FormatKeyPair& k) const;
};

// A registration record: the key fields matter, the rest follow the usual convention
// (geometry 0, colorimetry 0, fullRange 1).
PXKT_ImageParameters MakeKey(uint32_t bits, uint32_t colorFormat, uint32_t sampling,
                             uint32_t packing, uint32_t order, uint32_t alignment);

using ConversionFunction = std::function<int32_t(const PXKT_Image&, PXKT_Image&)>;
using PixelReader = std::function<int32_t(const PXKT_Image&, PixelData&, int32_t, int32_t)>;
using Comparer = std::function<int32_t(const PXKT_Image&, const PXKT_Image&, CompareInfo*)>;
using PixelConverter = std::function<int32_t(const PixelData*, const PXKT_ImageParameters&,
                                             PixelData*, const PXKT_ImageParameters&)>;

// A registered conversion: the function, its name and the fast kernel it uses on the key, if any.
struct RegisteredConversion {
  ConversionFunction function;
  const char* name = nullptr;
  const char* kernel = nullptr;
};

class ConverterRegistry {
 public:
  // An empty registry; tests fill one group at a time.
  ConverterRegistry() = default;

  // The complete registry: the five groups, then alignment changers, readers, comparers and
  // pixel converters, in that order.
  static ConverterRegistry Build();

  void RegisterConversion(const PXKT_ImageParameters& source,
                          const PXKT_ImageParameters& destination, ConversionFunction function,
                          const char* name = nullptr, const char* kernel = nullptr);
  void RegisterReader(const PXKT_ImageParameters& params, PixelReader reader,
                      const char* name = nullptr);
  void RegisterComparer(const PXKT_ImageParameters& params, Comparer comparer,
                        const char* name = nullptr);
  void RegisterPixelConverter(const PXKT_ImageParameters& source,
                              const PXKT_ImageParameters& destination, PixelConverter converter,
                              const char* name = nullptr);

  int32_t Convert(const PXKT_Image& source, PXKT_Image& destination) const;
  int32_t GetPixelData(const PXKT_Image& image, PixelData& pixel, int32_t line,
                       int32_t column) const;
  int32_t CompareImages(const PXKT_Image& first, const PXKT_Image& second, CompareInfo* info) const;
  int32_t ConvertPixel(const PixelData* input, const PXKT_ImageParameters& sourceParams,
                       PixelData* output, const PXKT_ImageParameters& destinationParams) const;

  const ConversionFunction* FindConversion(const FormatKey& source,
                                           const FormatKey& destination) const;
  // The registration that serves a pair, with its function's name and kernel; null if none.
  const RegisteredConversion* FindRegistration(const FormatKey& source,
                                               const FormatKey& destination) const;

  size_t ConversionCount() const { return conversions_.size(); }
  size_t ConversionRegistrations() const { return conversionRegistrations_; }
  size_t ReaderCount() const { return readers_.size(); }
  size_t ComparerCount() const { return comparers_.size(); }
  size_t PixelConverterCount() const { return pixelConverters_.size(); }
  std::vector<FormatKeyPair> ConversionKeys() const;
  std::vector<FormatKey> ReaderKeys() const;

 private:
  template <typename Function>
  struct Named {
    Function function;
    const char* name;
  };

  std::unordered_map<FormatKeyPair, RegisteredConversion, FormatKeyPairHash> conversions_;
  size_t conversionRegistrations_ = 0;
  std::vector<std::pair<FormatKey, Named<PixelReader>>> readers_;
  std::vector<std::pair<FormatKey, Named<Comparer>>> comparers_;
  std::vector<std::pair<FormatKeyPair, Named<PixelConverter>>> pixelConverters_;
};

// Registration groups, each owned by its family; Build calls them in this order.
void RegisterRawGroup(ConverterRegistry& registry);
void RegisterRgbGroup(ConverterRegistry& registry);
void RegisterYCbCr444Group(ConverterRegistry& registry);
void RegisterYCbCr422Group(ConverterRegistry& registry);
void RegisterYCbCr420Group(ConverterRegistry& registry);
void RegisterAlignmentChangers(ConverterRegistry& registry);
void RegisterPixelReaders(ConverterRegistry& registry);
void RegisterComparers(ConverterRegistry& registry);
void RegisterPixelConverters(ConverterRegistry& registry);

}  // namespace pxkt

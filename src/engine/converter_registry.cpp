/*
 * Turns an image's format fields into a key and passes the call to the function stored under it.
 * Conversions sit in a hash map keyed on the source and destination pair, where a later
 * registration replaces an earlier one; readers, comparers and pixel converters sit in vectors
 * scanned from the front, where the earliest match wins. Calls that take images check them before
 * any lookup and return kErrMismatch on failure, while a key with no entry gives
 * kErrNotRegistered.
 */
#include "engine/converter_registry.h"

#include "model/image_model.h"

namespace pxkt {

namespace {

// Folds the six fields into the seed one at a time, xor then multiply, so a field's position
// counts as well as its value. The fields must stay among those FormatKey::operator== compares, or
// equal keys could land in different buckets.
size_t HashKey(const FormatKey& k, size_t seed) {
  const uint32_t fields[6] = {k.bitsPerComponent, k.colorFormat, k.sampling,
                              k.packing,          k.order,       k.alignment};
  for (uint32_t f : fields) seed = (seed ^ f) * 0x100000001B3ull;
  return seed;
}

}  // namespace

// The source's hash seeds the destination's, so A to B and B to A normally hash apart although
// they hold the same two keys.
size_t FormatKeyPairHash::operator()(const FormatKeyPair& k) const {
  return HashKey(k.destination, HashKey(k.source, 0xCBF29CE484222325ull));
}

PXKT_ImageParameters MakeKey(uint32_t bits, uint32_t colorFormat, uint32_t sampling,
                             uint32_t packing, uint32_t order, uint32_t alignment) {
  // FormatKey::Of copies neither colorimetry nor fullRange, so their values here do not affect a
  // lookup. The depth is narrowed to eight bits and must stay below 256.
  PXKT_ImageParameters p{};
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = colorFormat;
  p.sampling = sampling;
  p.packing = packing;
  p.order = order;
  p.alignment = alignment;
  p.fullRange = 1;
  return p;
}

ConverterRegistry ConverterRegistry::Build() {
  ConverterRegistry registry;
  RegisterRawGroup(registry);
  RegisterRgbGroup(registry);
  RegisterYCbCr444Group(registry);
  RegisterYCbCr422Group(registry);
  RegisterYCbCr420Group(registry);
  RegisterAlignmentChangers(registry);
  RegisterPixelReaders(registry);
  RegisterComparers(registry);
  RegisterPixelConverters(registry);
  return registry;
}

void ConverterRegistry::RegisterConversion(const PXKT_ImageParameters& source,
                                           const PXKT_ImageParameters& destination,
                                           ConversionFunction function, const char* name,
                                           const char* kernel) {
  // Counts calls, not entries: registering one pair twice leaves this at 2 and ConversionCount()
  // at 1, which exposes a replaced conversion. The name and kernel strings are kept as pointers
  // and must outlive the registry.
  ++conversionRegistrations_;
  conversions_[FormatKeyPair{FormatKey::Of(source), FormatKey::Of(destination)}] =
      RegisteredConversion{std::move(function), name, kernel};
}

void ConverterRegistry::RegisterReader(const PXKT_ImageParameters& params, PixelReader reader,
                                       const char* name) {
  // Appends without looking for the key, so a second reader for the same format is counted but
  // GetPixelData does not reach it.
  readers_.emplace_back(FormatKey::Of(params), Named<PixelReader>{std::move(reader), name});
}

void ConverterRegistry::RegisterComparer(const PXKT_ImageParameters& params, Comparer comparer,
                                         const char* name) {
  comparers_.emplace_back(FormatKey::Of(params), Named<Comparer>{std::move(comparer), name});
}

void ConverterRegistry::RegisterPixelConverter(const PXKT_ImageParameters& source,
                                               const PXKT_ImageParameters& destination,
                                               PixelConverter converter, const char* name) {
  pixelConverters_.emplace_back(FormatKeyPair{FormatKey::Of(source), FormatKey::Of(destination)},
                                Named<PixelConverter>{std::move(converter), name});
}

// The result points into the map. Later insertions leave it valid, since unordered_map does not
// move its elements, but registering the same pair again changes the record behind it.
const RegisteredConversion* ConverterRegistry::FindRegistration(
    const FormatKey& source, const FormatKey& destination) const {
  auto it = conversions_.find(FormatKeyPair{source, destination});
  return it == conversions_.end() ? nullptr : &it->second;
}

const ConversionFunction* ConverterRegistry::FindConversion(const FormatKey& source,
                                                            const FormatKey& destination) const {
  const RegisteredConversion* r = FindRegistration(source, destination);
  return r == nullptr ? nullptr : &r->function;
}

// Every dispatch refuses frames outside the data model, so no registered function is handed a
// geometry whose products could wrap its size arithmetic.
int32_t ConverterRegistry::Convert(const PXKT_Image& source, PXKT_Image& destination) const {
  if (!InsideDataModel(source) || !InsideDataModel(destination)) return PxktResult::kErrMismatch;
  const ConversionFunction* f = FindConversion(FormatKey::Of(source), FormatKey::Of(destination));
  if (f == nullptr) return PxktResult::kErrNotRegistered;
  return (*f)(source, destination);
}

int32_t ConverterRegistry::GetPixelData(const PXKT_Image& image, PixelData& pixel, int32_t line,
                                        int32_t column) const {
  if (!InsideDataModel(image)) return PxktResult::kErrMismatch;
  const FormatKey key = FormatKey::Of(image);
  for (const auto& entry : readers_) {
    if (entry.first == key) return entry.second.function(image, pixel, line, column);
  }
  return PxktResult::kErrNotRegistered;
}

int32_t ConverterRegistry::CompareImages(const PXKT_Image& first, const PXKT_Image& second,
                                         CompareInfo* info) const {
  if (!InsideDataModel(first) || !InsideDataModel(second)) return PxktResult::kErrMismatch;
  // The first image's format alone picks the comparer; the second is passed on with whatever
  // format it has.
  const FormatKey key = FormatKey::Of(first);
  for (const auto& entry : comparers_) {
    if (entry.first == key) return entry.second.function(first, second, info);
  }
  return PxktResult::kErrNotRegistered;
}

int32_t ConverterRegistry::ConvertPixel(const PixelData* input,
                                        const PXKT_ImageParameters& sourceParams, PixelData* output,
                                        const PXKT_ImageParameters& destinationParams) const {
  // Colorimetry and range are not in the key, so the converter gets the full parameters to read
  // them from. Null pixel pointers are left for it to handle.
  const FormatKeyPair key{FormatKey::Of(sourceParams), FormatKey::Of(destinationParams)};
  for (const auto& entry : pixelConverters_) {
    if (entry.first == key) {
      return entry.second.function(input, sourceParams, output, destinationParams);
    }
  }
  return PxktResult::kErrNotRegistered;
}

std::vector<FormatKeyPair> ConverterRegistry::ConversionKeys() const {
  std::vector<FormatKeyPair> keys;
  keys.reserve(conversions_.size());
  // The map's iteration order is unspecified, so a caller that needs a stable list must sort it.
  for (const auto& entry : conversions_) keys.push_back(entry.first);
  return keys;
}

std::vector<FormatKey> ConverterRegistry::ReaderKeys() const {
  std::vector<FormatKey> keys;
  for (const auto& entry : readers_) keys.push_back(entry.first);
  return keys;
}

}  // namespace pxkt

// Conversion, pixel reading, comparison and checksums on one registered format pair. The input
// picks a key pair from the registry's own keys (sorted, so an input always means the same
// pair), a geometry up to 64 x 64 or, now and then, up to 2^32 - 1 a side, colorimetry and range,
// buffer sizes that may be too small or too large, the source bytes and the read coordinates. Every
// buffer is heap allocated with exactly the size its record states, so the sanitizer sees any
// overrun.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "api/process_registries.h"
#include "model/image_model.h"
#include "pxkt.h"

namespace {

auto Fields(const pxkt::FormatKey& k) {
  return std::make_tuple(k.bitsPerComponent, k.colorFormat, k.sampling, k.packing, k.order,
                         k.alignment);
}

const std::vector<pxkt::FormatKeyPair>& SortedKeys() {
  static const std::vector<pxkt::FormatKeyPair> keys = [] {
    std::vector<pxkt::FormatKeyPair> all = pxkt::ConversionRegistry().ConversionKeys();
    std::sort(all.begin(), all.end(),
              [](const pxkt::FormatKeyPair& a, const pxkt::FormatKeyPair& b) {
                return std::make_tuple(Fields(a.source), Fields(a.destination)) <
                       std::make_tuple(Fields(b.source), Fields(b.destination));
              });
    return all;
  }();
  return keys;
}

constexpr uint64_t kLargestBuffer = 1 << 20;

// Mostly small frames, whose buffers can be honest; sometimes any 32-bit geometry, including
// those whose products wrap 32 or 64 bits.
uint32_t PickSide(FuzzedDataProvider& in, bool large) {
  return large ? in.ConsumeIntegral<uint32_t>() : in.ConsumeIntegralInRange<uint32_t>(0, 64);
}

// A frame of the key's format and its own buffer.
struct Frame {
  PXKT_Image image{};
  std::unique_ptr<uint8_t[]> buffer;
};

// The size is the required one, a little or a lot smaller, or a little larger; frames too large
// to allocate get a small buffer, which every call must refuse.
uint64_t PickSize(FuzzedDataProvider& in, uint64_t required) {
  if (required > kLargestBuffer) return in.ConsumeIntegralInRange<uint64_t>(0, 4096);
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return required;
    case 1:
      return required - std::min<uint64_t>(required, in.ConsumeIntegralInRange<uint64_t>(1, 16));
    case 2:
      return in.ConsumeIntegralInRange<uint64_t>(0, required);
    default:
      return required + in.ConsumeIntegralInRange<uint64_t>(1, 16);
  }
}

void MakeFrame(FuzzedDataProvider& in, const pxkt::FormatKey& key, uint32_t width, uint32_t height,
               Frame& frame) {
  PXKT_Image& image = frame.image;
  image.width = width;
  image.height = height;
  image.bitsPerComponent = key.bitsPerComponent;
  image.colorFormat = key.colorFormat;
  image.colorimetry = in.ConsumeIntegralInRange<uint32_t>(0, 4);
  image.sampling = key.sampling;
  image.packing = key.packing;
  image.order = key.order;
  image.alignment = key.alignment;
  image.fullRange = in.ConsumeBool() ? 1 : 0;
  image.size = PickSize(in, pxkt::RequiredBufferSize(image));
  frame.buffer.reset(new uint8_t[image.size]);
  const std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(image.size);
  std::memset(frame.buffer.get(), 0, image.size);
  if (!bytes.empty()) std::memcpy(frame.buffer.get(), bytes.data(), bytes.size());
  image.data = frame.buffer.get();
}

int32_t ClampToInt32(uint32_t value) {
  return static_cast<int32_t>(std::min<uint32_t>(value, INT32_MAX));
}

void ReadPixel(FuzzedDataProvider& in, const PXKT_Image& image) {
  PixelData pixel{};
  const int32_t line = in.ConsumeIntegralInRange<int32_t>(-1, ClampToInt32(image.height));
  const int32_t column = in.ConsumeIntegralInRange<int32_t>(-1, ClampToInt32(image.width));
  PXKT_GetPixelData(&image, &pixel, line, column);
}

void Compare(FuzzedDataProvider& in, const PXKT_Image& first, const PXKT_Image& second) {
  CompareInfo info{};
  info.tolerance = in.ConsumeIntegralInRange<uint32_t>(0, 4);
  PXKT_CompareImages(&first, &second, &info);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<pxkt::FormatKeyPair>& keys = SortedKeys();
  if (keys.empty()) return 0;
  FuzzedDataProvider in(data, size);
  const pxkt::FormatKeyPair& pair = keys[in.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)];
  const bool large = in.ConsumeIntegralInRange<int>(0, 7) == 0;
  const uint32_t width = PickSide(in, large);
  const uint32_t height = PickSide(in, large);

  Frame source;
  Frame destination;
  Frame reference;
  MakeFrame(in, pair.source, width, height, source);
  MakeFrame(in, pair.destination, width, height, destination);
  MakeFrame(in, pair.destination, width, height, reference);

  PXKT_Convert(&source.image, &destination.image);

  ReadPixel(in, source.image);
  ReadPixel(in, destination.image);
  Compare(in, destination.image, reference.image);
  Compare(in, source.image, destination.image);
  Compare(in, destination.image, source.image);
  PXKT_CRC16 crc{};
  PXKT_CalculateCRC16(&source.image, &crc);
  PXKT_CalculateCRC16(&destination.image, &crc);
  return 0;
}

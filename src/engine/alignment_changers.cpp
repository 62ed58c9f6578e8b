// ShiftToMSB / ShiftToLSB: every storage word of the buffer moves between the two alignments,
// whatever the frame's layout.
#include <cstring>

#include "convert/common/storage.h"
#include "engine/registration.h"

namespace pxkt {

namespace {

bool SameGeometry(const PXKT_Image& a, const PXKT_Image& b) {
  return a.bitsPerComponent == b.bitsPerComponent && a.width == b.width && a.height == b.height;
}

// Shifts `bytes` bytes of the source into the destination, word by word above 8 bits. A last
// odd byte of a 16-bit buffer is shifted as the low byte of a word whose high byte is zero.
template <bool kLeft>
void ShiftUnits(const uint8_t* src, uint8_t* dst, uint64_t bytes, uint32_t n) {
  if (n == 8) {
    if (bytes != 0) std::memcpy(dst, src, bytes);
    return;
  }
  if (n < 8) {
    const uint32_t s = 8 - n;
    for (uint64_t i = 0; i < bytes; ++i) {
      dst[i] = static_cast<uint8_t>(kLeft ? (src[i] << s) : (src[i] >> s));
    }
    return;
  }
  const uint32_t s = 16 - n;
  const uint64_t words = bytes / 2;
  for (uint64_t i = 0; i < words; ++i) {
    const uint32_t w = LoadLe16(src + 2 * i);
    StoreLe16(dst + 2 * i, kLeft ? ((w << s) & 0xFFFFu) : (w >> s));
  }
  if (bytes & 1) {
    const uint32_t w = src[bytes - 1];
    dst[bytes - 1] = static_cast<uint8_t>(kLeft ? ((w << s) & 0xFFFFu) : (w >> s));
  }
}

int32_t ShiftToMSB(const PXKT_Image& source, PXKT_Image& destination) {
  if (!SameGeometry(source, destination) || source.size != destination.size ||
      !Covers(source, source.size) || !Covers(destination, source.size)) {
    return PxktResult::kErrMismatch;
  }
  ShiftUnits<true>(source.data, destination.data, source.size, source.bitsPerComponent);
  return PxktResult::kOk;
}

int32_t ShiftToLSB(const PXKT_Image& source, PXKT_Image& destination) {
  if (!SameGeometry(source, destination) || source.size > destination.size ||
      !Covers(source, source.size) || !Covers(destination, source.size)) {
    return PxktResult::kErrMismatch;
  }
  ShiftUnits<false>(source.data, destination.data, source.size, source.bitsPerComponent);
  return PxktResult::kOk;
}

}  // namespace

void RegisterAlignmentChangers(ConverterRegistry& registry) {
  // Keyed on depth and alignment alone, so they serve any layout.
  constexpr LayoutKey kLsb{0, 0, 0, 0, Alignment::LSB};
  constexpr LayoutKey kMsb{0, 0, 0, 0, Alignment::MSB};
  constexpr DepthSet kDepths(6, 8, 10, 12, 16);
  static const ConversionRow kRows[] = {
      {kLsb, kDepths, kMsb, kDepths, Pairing::Equal, PXKT_NAMED(ShiftToMSB)},
      {kMsb, kDepths, kLsb, kDepths, Pairing::Equal, PXKT_NAMED(ShiftToLSB)},
  };
  RegisterConversions(registry, kRows);
}

}  // namespace pxkt

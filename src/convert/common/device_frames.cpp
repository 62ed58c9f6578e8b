/*
 * Moves whole frames in two ways: a plain byte copy, and an expansion of 4-byte groups into three
 * little-endian 16-bit words. Both expansions share one loop and differ only in the function that
 * turns a group into words. The destination's size is checked before the first store.
 */
#include "convert/common/device_frames.h"

#include <cstring>

#include "convert/common/device_codecs.h"
#include "convert/common/storage.h"

namespace pxkt {
namespace device {

namespace {

constexpr uint64_t kGroupBytes = 4;
constexpr uint64_t kWordPixelBytes = 6;

// Writes three words per whole source group; a trailing partial group is not read.
template <typename Expand>
int32_t ExpandGroups(const PXKT_Image& source, PXKT_Image& destination, Expand expand) {
  // A null source counts as no groups; a size of 11 gives 2 groups and 12 output bytes.
  const uint64_t groups = source.data == nullptr ? 0 : source.size / kGroupBytes;
  if (!Covers(destination, groups * kWordPixelBytes)) return PxktResult::kErrFailed;
  // Groups grow from 4 to 6 bytes, so expanding in place would overwrite group 1 before it is
  // read.
  for (uint64_t i = 0; i < groups; ++i) {
    const Group10 words = expand(source.data + i * kGroupBytes);
    uint8_t* out = destination.data + i * kWordPixelBytes;
    StoreLe16(out, words.c0);
    StoreLe16(out + 2, words.c1);
    StoreLe16(out + 4, words.c2);
  }
  return PxktResult::kOk;
}

}  // namespace

int32_t CopyDeviceFrame(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.size == 0) return PxktResult::kOk;
  if (source.data == nullptr || !Covers(destination, source.size)) return PxktResult::kErrFailed;
  // memmove, so the two buffers may overlap.
  std::memmove(destination.data, source.data, source.size);
  return PxktResult::kOk;
}

int32_t ExpandQVARX8(const PXKT_Image& source, PXKT_Image& destination) {
  return ExpandGroups(source, destination, [](const uint8_t* g) {
    return Group10{static_cast<uint32_t>(g[0]) << 8, static_cast<uint32_t>(g[1]) << 8,
                   static_cast<uint32_t>(g[2]) << 8};
  });
}

int32_t ExpandQVARX10(const PXKT_Image& source, PXKT_Image& destination) {
  return ExpandGroups(source, destination, [](const uint8_t* g) {
    const Group10 v = DecodeGroup10(g);
    // The largest 10-bit value, 1023, becomes 65472; the low six bits stay zero.
    return Group10{v.c0 << 6, v.c1 << 6, v.c2 << 6};
  });
}

}  // namespace device
}  // namespace pxkt

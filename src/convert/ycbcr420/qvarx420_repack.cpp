// Captured "QVARX" 4:2:0 frames repacked into planar 4:2:0, 4:4:4 words and 8-bit "BGRA".
#include "convert/common/colour_arithmetic.h"
#include "convert/common/storage.h"
#include "convert/ycbcr420/ycbcr420_converters.h"
#include "convert/ycbcr420/ycbcr420_layout.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

uint32_t ShiftDepth(uint32_t value, uint32_t fromBits, uint32_t toBits) {
  return toBits >= fromBits ? value << (toBits - fromBits) : value >> (fromBits - toBits);
}

template <typename D>
void QVARXToPlanar(const PXKT_Image& source, PXKT_Image& destination, uint64_t groups,
                   uint32_t fromBits, uint32_t toBits) {
  const uint32_t bits = source.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  uint64_t cb = planes.cbOffset;
  uint64_t cr = planes.crOffset;
  for (uint64_t g = 0; g < groups; ++g) {
    const QVARX420Samples v = LoadQVARX420Group(source.data + g * groupBytes, bits);
    StoreUnit<D>(destination.data, 2 * g, ShiftDepth(v.y0, fromBits, toBits));
    StoreUnit<D>(destination.data, 2 * g + 1, ShiftDepth(v.y1, fromBits, toBits));
    const bool evenRow = ((g / groupsPerRow) & 1u) == 0;
    StoreUnit<D>(destination.data, evenRow ? cb++ : cr++, ShiftDepth(v.c, fromBits, toBits));
  }
}

// The checks every packed-output repacker shares; `outputMultiple` is its destination unit.
bool RepackArgumentsBad(const PXKT_Image& source, const PXKT_Image& destination,
                        uint64_t outputMultiple) {
  const uint64_t groupBytes = QVARX420GroupBytes(source.bitsPerComponent);
  return source.data == nullptr || destination.data == nullptr || source.size == 0 ||
         destination.size == 0 || source.size >= destination.size ||
         source.size % groupBytes != 0 || destination.size % outputMultiple != 0 ||
         source.width == 0;
}

// Groups a source-driven repacker walks: its whole groups, within the frame, provided each has
// both chroma rows in the buffer; `ok` is false when the walk would leave the buffers.
struct RepackWalk {
  bool ok;
  uint64_t groups;
};

RepackWalk PlanRepackWalk(const PXKT_Image& source, const PXKT_Image& destination,
                          uint64_t outputBytesPerGroup) {
  const uint64_t groupBytes = QVARX420GroupBytes(source.bitsPerComponent);
  const uint64_t groupsPerRow = source.width / 2;
  // A 10-bit frame is sized for three bytes per pixel but laid out in the first two.
  const Extent frameGroups = ExtentOf(groupsPerRow, source.height);
  uint64_t groups = source.size / groupBytes;
  if (groups > frameGroups) groups = static_cast<uint64_t>(frameGroups);
  // Without a whole pixel pair per row there is no chroma pairing to follow.
  const bool ok = groupsPerRow != 0 &&
                  ExtentOf(QVARX420ReadExtent(groups, groupsPerRow), groupBytes) <= source.size &&
                  ExtentOf(groups, outputBytesPerGroup) <= destination.size;
  return {ok, groups};
}

}  // namespace

int32_t ConvertQVARX420ToPlanar(const PXKT_Image& source, PXKT_Image& destination) {
  const uint32_t bits = source.bitsPerComponent;
  const int32_t sizeCode = bits <= 8 ? PxktResult::kErrFailed : PxktResult::kErrMismatch;
  const int32_t oddCode = bits <= 10 ? PxktResult::kErrFailed : PxktResult::kErrMismatch;
  const int32_t destinationCode = sizeCode;
  const uint64_t pixels = PixelCount(source);
  const Extent frameBytes = ExtentOf(pixels, bits <= 10 ? 2 : 3);
  // The library sizes a 10-bit frame at three bytes per pixel; its layout fills the first two.
  const bool sizeMatches = source.size == frameBytes ||
                           (bits > 8 && bits <= 10 && source.size == RequiredBufferSize(source));
  if (!sizeMatches || !Covers(source, frameBytes)) return sizeCode;
  if ((source.height & 1u) != 0 || (source.width & 1u) != 0) return oddCode;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  const Extent planarBytes = planes.units * StorageBytes(destination.bitsPerComponent);
  if (destination.size != planarBytes || !Covers(destination, planarBytes)) {
    return destinationCode;
  }
  const uint64_t groups = pixels / 2;
  const uint32_t fromBits = QVARX420WorkingDepth(bits);
  const uint32_t toBits = destination.bitsPerComponent;
  if (toBits <= 8) {
    QVARXToPlanar<uint8_t>(source, destination, groups, fromBits, toBits);
  } else {
    QVARXToPlanar<uint16_t>(source, destination, groups, fromBits, toBits);
  }
  return PxktResult::kOk;
}

int32_t QVARX420ToPlanarValues(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.data == nullptr || destination.data == nullptr || source.size == 0 ||
      destination.size == 0 || source.size != destination.size || source.size % 6 != 0 ||
      destination.size % 6 != 0 || source.width == 0) {
    return PxktResult::kErrFailed;
  }
  const uint64_t groups = source.size / 6;
  const uint64_t groupsPerRow = source.width / 2;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  if (groupsPerRow == 0 ||
      2 * Planar420WalkUnits(groups, groupsPerRow, planes) > destination.size) {
    return PxktResult::kErrFailed;
  }
  // The 12-bit value sits in the top of each source word and goes to the low bits.
  QVARXToPlanar<uint16_t>(source, destination, groups, 16, 12);
  return PxktResult::kOk;
}

int32_t QVARX420ToCbYCr16(const PXKT_Image& source, PXKT_Image& destination) {
  // The destination drives the walk: one 12-byte pixel pair per source group.
  const uint64_t groups = destination.size / 12;
  const uint32_t bits = source.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  if (groups == 0) return PxktResult::kOk;
  if (groupsPerRow == 0 || destination.data == nullptr ||
      !Covers(source, ExtentOf(QVARX420ReadExtent(groups, groupsPerRow), groupBytes))) {
    return PxktResult::kErrMismatch;
  }
  const uint32_t fromBits = QVARX420WorkingDepth(bits);
  uint8_t* out = destination.data;
  for (uint64_t g = 0; g < groups; ++g, out += 12) {
    const QVARX420Samples v = LoadQVARX420Group(source.data + g * groupBytes, bits);
    const uint64_t cbGroup = QVARX420CbGroup(g, groupsPerRow);
    const uint32_t cb = LoadQVARX420Group(source.data + cbGroup * groupBytes, bits).c;
    const uint32_t cr =
        LoadQVARX420Group(source.data + (cbGroup + groupsPerRow) * groupBytes, bits).c;
    const uint32_t words[6] = {cb, v.y0, cr, cb, v.y1, cr};
    for (int i = 0; i < 6; ++i) StoreLe16(out + 2 * i, ShiftDepth(words[i], fromBits, 16));
  }
  return PxktResult::kOk;
}

int32_t QVARX420ToBGRA8(const PXKT_Image& source, PXKT_Image& destination) {
  if (RepackArgumentsBad(source, destination, 4)) return PxktResult::kErrFailed;
  const RepackWalk walk = PlanRepackWalk(source, destination, 8);
  if (!walk.ok) return PxktResult::kErrFailed;
  const uint32_t bits = source.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  uint8_t* out = destination.data;
  for (uint64_t g = 0; g < walk.groups; ++g) {
    const QVARX420Samples v = LoadQVARX420HighBytes(source.data + g * groupBytes, bits);
    const uint64_t cbGroup = QVARX420CbGroup(g, groupsPerRow);
    const uint32_t cb = LoadQVARX420HighBytes(source.data + cbGroup * groupBytes, bits).c;
    const uint32_t cr =
        LoadQVARX420HighBytes(source.data + (cbGroup + groupsPerRow) * groupBytes, bits).c;
    for (uint32_t luma : {v.y0, v.y1}) {
      // Always full range at a working depth of 8 bits, whatever the frame says.
      const Rgb p = YCbCrToRgbPixel(luma, cb, cr, source.colorimetry, 8, true);
      out[0] = static_cast<uint8_t>(p.b);
      out[1] = static_cast<uint8_t>(p.g);
      out[2] = static_cast<uint8_t>(p.r);
      out[3] = 0;
      out += 4;
    }
  }
  return PxktResult::kOk;
}

int32_t QVARX420ToPacked444(const PXKT_Image& source, PXKT_Image& destination) {
  if (RepackArgumentsBad(source, destination, 6)) return PxktResult::kErrFailed;
  const RepackWalk walk = PlanRepackWalk(source, destination, 12);
  if (!walk.ok) return PxktResult::kErrFailed;
  const uint32_t bits = source.bitsPerComponent;
  const uint64_t groupBytes = QVARX420GroupBytes(bits);
  const uint64_t groupsPerRow = source.width / 2;
  // The words keep the source depth: 12-bit values come down from the top of their words.
  const uint32_t fromBits = QVARX420WorkingDepth(bits);
  const uint32_t toBits = bits <= 10 ? fromBits : bits;
  uint8_t* out = destination.data;
  for (uint64_t g = 0; g < walk.groups; ++g, out += 12) {
    const QVARX420Samples v = LoadQVARX420Group(source.data + g * groupBytes, bits);
    const uint64_t cbGroup = QVARX420CbGroup(g, groupsPerRow);
    const uint32_t cb = LoadQVARX420Group(source.data + cbGroup * groupBytes, bits).c;
    const uint32_t cr =
        LoadQVARX420Group(source.data + (cbGroup + groupsPerRow) * groupBytes, bits).c;
    const uint32_t words[6] = {v.y0, cb, cr, v.y1, cb, cr};
    for (int i = 0; i < 6; ++i) StoreLe16(out + 2 * i, ShiftDepth(words[i], fromBits, toBits));
  }
  return PxktResult::kOk;
}

}  // namespace pxkt

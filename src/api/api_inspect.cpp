// Entry points for inspection: pixel reading, comparison and checksums.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/process_registries.h"
#include "inspect/checksum_registry.h"
#include "inspect/crc.h"
#include "model/image_model.h"
#include "pxkt.h"

using namespace pxkt;

namespace {

// Built on the first checksum request; concurrent first callers wait for the one construction.
const ChecksumRegistry& ProcessChecksumRegistry() {
  static const ChecksumRegistry registry = ChecksumRegistry::Build();
  return registry;
}

// Raw and Y-only frames have no layout of their own here: they are checksummed as their
// conversion to packed "RGB".
int32_t ChecksumThroughRgb(const PXKT_Image& image, PXKT_CRC16* crc) {
  if (image.colorFormat != ColorFormat::Raw && image.colorFormat != ColorFormat::YOnly) {
    return PxktResult::kErrNotRegistered;
  }
  PXKT_Image working{};
  working.width = image.width;
  working.height = image.height;
  working.bitsPerComponent = image.bitsPerComponent;
  working.colorFormat = ColorFormat::RGB;
  working.sampling = Sampling::Sampling444;
  working.packing = Packing::Packed;
  working.order = PixelOrder::RGB;
  working.alignment = Alignment::LSB;
  working.fullRange = 1;
  const uint64_t size = RequiredBufferSize(working);
  if (size == 0) return PxktResult::kErrNullArgument;
  working.data = static_cast<uint8_t*>(std::malloc(size));
  // Without a working frame there is no conversion, which callers already know as -4.
  if (working.data == nullptr) return PxktResult::kErrNotRegistered;
  working.size = size;
  int32_t result = PXKT_Convert(&image, &working);
  if (result == PxktResult::kOk) {
    result = PXKT_CalculateCRC16(&working, crc);
  } else {
    result = PxktResult::kErrNotRegistered;
  }
  std::free(working.data);
  return result;
}

void AppendHex(std::string& text, uint16_t value) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(value));
  text += digits;
}

}  // namespace

extern "C" {

int32_t PXKT_GetPixelData(const PXKT_Image* image, PixelData* pixel, int32_t line, int32_t column) {
  if (image == nullptr || pixel == nullptr) return PxktResult::kErrNullArgument;
  // Compared as unsigned, so a negative coordinate is outside the frame too.
  if (static_cast<uint32_t>(line) >= image->height ||
      static_cast<uint32_t>(column) >= image->width) {
    return PxktResult::kErrMismatch;
  }
  return PixelReaderRegistry().GetPixelData(*image, *pixel, line, column);
}

int32_t PXKT_CompareImages(const PXKT_Image* first, const PXKT_Image* second, CompareInfo* info) {
  if (first == nullptr || second == nullptr || info == nullptr) {
    return PxktResult::kErrNullArgument;
  }
  if (first->width != second->width || first->height != second->height ||
      first->sampling != second->sampling || first->packing != second->packing) {
    return PxktResult::kErrMismatch;
  }
  return ComparerRegistry().CompareImages(*first, *second, info);
}

int32_t PXKT_CalculateCRC16(const PXKT_Image* image, PXKT_CRC16* crc) {
  if (image == nullptr || image->data == nullptr || crc == nullptr) {
    return PxktResult::kErrNullArgument;
  }
  if (!InsideDataModel(*image) || image->size != RequiredBufferSize(*image)) {
    return PxktResult::kErrMismatch;
  }
  const ChecksumCalculator calculator = ProcessChecksumRegistry().Find(FormatKey::Of(*image));
  if (calculator == nullptr) return ChecksumThroughRgb(*image, crc);
  return calculator(*image, *crc);
}

int32_t PXKT_CalculateCRCFast(const PXKT_Image* image, uint32_t* crc) {
  if (image == nullptr) return PxktResult::kErrNullArgument;
  if (crc == nullptr || !InsideDataModel(*image)) return PxktResult::kErrMismatch;
  // Nothing to read from a record that claims bytes but has no buffer.
  if (image->data == nullptr && image->size != 0) return PxktResult::kErrNullArgument;
  *crc = Crc32c(0, image->data, static_cast<size_t>(image->size));
  return PxktResult::kOk;
}

}  // extern "C"

std::string PXKT_GetCrcStr(const PXKT_CRC16& crc, bool ycbcr) {
  std::string text = ycbcr ? "CRC (CrYCb): 0x" : "CRC (RGB)  : 0x";
  AppendHex(text, crc.rCr);
  text += ", 0x";
  AppendHex(text, crc.gY);
  text += ", 0x";
  AppendHex(text, crc.bCb);
  return text;
}

// Entry points for inspection: pixel reading, comparison and checksums.
#include <string>

#include "api/process_objects.h"
#include "model/image_model.h"
#include "pxkt.h"

using namespace pxkt;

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
  if (image->size != RequiredBufferSize(*image)) return PxktResult::kErrMismatch;
  return PxktResult::kErrNotRegistered;
}

int32_t PXKT_CalculateCRCFast(const PXKT_Image* image, uint32_t* crc) {
  if (image == nullptr) return PxktResult::kErrNullArgument;
  if (crc == nullptr) return PxktResult::kErrMismatch;
  *crc = 0;
  return PxktResult::kOk;
}

}  // extern "C"

std::string PXKT_GetCrcStr(const PXKT_CRC16& crc, bool ycbcr) {
  (void)crc;
  (void)ycbcr;
  return std::string();
}

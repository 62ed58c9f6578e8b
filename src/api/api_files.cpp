// Entry points for frame files and the container key.
#include <string>

#include "model/image_model.h"
#include "pxkt.h"

using namespace pxkt;

extern "C" {

int32_t PXKT_LoadFromFile(const char* path, PXKT_Image* image) {
  if (path == nullptr) return PxktResult::kErrNullArgument;
  if (path[0] == '\0') return PxktResult::kErrNullArgument;
  (void)image;
  return PxktResult::kErrHasBuffer;
}

PXKT_Image* PXKT_LoadAndAllocateFromFile(const char* path) {
  if (path == nullptr) return nullptr;
  return nullptr;
}

int32_t PXKT_SaveToFile(const char* path, const PXKT_Image* image, uint32_t fileType,
                        uint8_t option) {
  if (path == nullptr || image == nullptr) return PxktResult::kErrMismatch;
  (void)fileType;
  (void)option;
  return PxktResult::kErrUnsupported;
}

int32_t PXKT_SetContainerKey(const uint8_t* key, uint32_t length) {
  if (key == nullptr) return PxktResult::kErrNullArgument;
  if (length != 32) return PxktResult::kErrMismatch;
  return PxktResult::kOk;
}

}  // extern "C"

std::string PXKT_GenerateFileName(const char* baseName, const PXKT_ImageParameters* params) {
  if (baseName == nullptr || params == nullptr) return std::string();
  return std::string();
}

PXKT_ImageParameters PXKT_ExtractImageParams(const char* fileName) {
  (void)fileName;
  return DefaultImageParameters();
}

// Entry points for frame files and the container key.
#include <cstdlib>
#include <memory>
#include <string>

#include "files/container.h"
#include "files/file_name_descriptor.h"
#include "files/frame_files.h"
#include "model/image_model.h"
#include "pxkt.h"

using namespace pxkt;

extern "C" {

// An empty path is refused with the same code as a null one, before LoadFrame is called.
int32_t PXKT_LoadFromFile(const char* path, PXKT_Image* image) {
  if (path == nullptr) return PxktResult::kErrNullArgument;
  if (path[0] == '\0') return PxktResult::kErrNullArgument;
  if (image == nullptr) return PxktResult::kErrNullArgument;
  return LoadFrame(path, *image);
}

// Returns null on every failure, so the caller learns no error code; a frame that is returned
// belongs to the caller.
PXKT_Image* PXKT_LoadAndAllocateFromFile(const char* path) {
  if (path == nullptr) return nullptr;
  // Released with PXKT_ReleaseImage, so it comes from the general allocator.
  std::unique_ptr<PXKT_Image, decltype(&PXKT_ReleaseImage)> image(
      static_cast<PXKT_Image*>(std::malloc(sizeof(PXKT_Image))), &PXKT_ReleaseImage);
  if (image == nullptr) return nullptr;
  // malloc leaves the record uninitialised, and the deleter frees image->data on an early return,
  // so the fields must be set before LoadFrame can fail.
  static_cast<PXKT_ImageParameters&>(*image) = DefaultImageParameters();
  image->data = nullptr;
  image->size = 0;
  // A negative result is a failure; leaving here runs the deleter, which frees the pixel buffer
  // and the record together.
  if (LoadFrame(path, *image) < 0) return nullptr;
  return image.release();
}

int32_t PXKT_SaveToFile(const char* path, const PXKT_Image* image, uint32_t fileType,
                        uint8_t option) {
  if (path == nullptr || image == nullptr) return PxktResult::kErrMismatch;
  return SaveFrame(path, *image, fileType, option);
}

int32_t PXKT_SetContainerKey(const uint8_t* key, uint32_t length) {
  if (key == nullptr) return PxktResult::kErrNullArgument;
  // The length must be exactly 32 bytes, since SetContainerKey gets the pointer alone and cannot
  // check it.
  if (length != 32) return PxktResult::kErrMismatch;
  SetContainerKey(key);
  return PxktResult::kOk;
}

}  // extern "C"

std::string PXKT_GenerateFileName(const char* baseName, const PXKT_ImageParameters* params) {
  if (baseName == nullptr || params == nullptr) return std::string();
  return GenerateFileName(baseName, *params);
}

PXKT_ImageParameters PXKT_ExtractImageParams(const char* fileName) {
  if (fileName == nullptr) return DefaultImageParameters();
  return ExtractImageParams(fileName);
}

// Entry points for frames: sizing, allocation, conversion, realignment and pixel conversion.
#include <cstdlib>

#include "api/process_registries.h"
#include "convert/ycbcr444/chroma_subsample.h"
#include "model/image_model.h"
#include "pxkt.h"

using namespace pxkt;

namespace {

bool ConvertArgumentsMissing(const PXKT_Image* source, const PXKT_Image* destination) {
  return source == nullptr || source->data == nullptr || destination == nullptr ||
         destination->data == nullptr;
}

// Only width and height must agree; format, depth and packing may differ, as changing them is the
// purpose of a conversion.
bool GeometryDiffers(const PXKT_Image& a, const PXKT_Image& b) {
  return a.width != b.width || a.height != b.height;
}

bool EitherOutsideDataModel(const PXKT_Image& a, const PXKT_Image& b) {
  return !InsideDataModel(a) || !InsideDataModel(b);
}

// The one pair the three-tap path serves: planar "YCbCr" 4:4:4 to planar 4:2:2 or 4:2:0.
bool IsPlanarYCbCr(const PXKT_Image& image) {
  return image.colorFormat == ColorFormat::YCbCr && image.packing == Packing::Planar &&
         image.order == PixelOrder::YCbCr;
}

}  // namespace

extern "C" {

// Error code and byte count share the signed return value, so the caller has to test for an error
// before using it as a size.
int64_t PXKT_GetRequiredBufferSize(const PXKT_ImageParameters* params) {
  if (params == nullptr) return PxktResult::kErrNullArgument;
  return static_cast<int64_t>(RequiredBufferSize(*params));
}

int32_t PXKT_AllocImage(const PXKT_ImageParameters* params, PXKT_Image* image) {
  if (image == nullptr || params == nullptr) return PxktResult::kErrNullArgument;
  // A record that already holds a buffer is refused, because overwriting its pointer would leak
  // it; pass a zeroed record or one reset by PXKT_FreeImage.
  if (image->data != nullptr || image->size != 0) return PxktResult::kErrHasBuffer;
  if (!InsideDataModel(*params)) return PxktResult::kErrMismatch;
  // params may point at image itself, whose type derives from PXKT_ImageParameters. image is
  // written only after malloc succeeds, so a failed call leaves it unchanged.
  const PXKT_ImageParameters copy = *params;
  const uint64_t size = RequiredBufferSize(copy);
  // A zero-length request still yields a distinct, releasable allocation.
  void* buffer = std::malloc(size == 0 ? 1 : size);
  if (buffer == nullptr) return PxktResult::kErrFailed;
  static_cast<PXKT_ImageParameters&>(*image) = copy;
  image->data = static_cast<uint8_t*>(buffer);
  image->size = size;
  return PxktResult::kOk;
}

int32_t PXKT_FreeImage(PXKT_Image* image) {
  if (image == nullptr) return PxktResult::kErrNullArgument;
  // free accepts null, and the reset below makes a second call harmless. The record itself stays
  // with the caller.
  std::free(image->data);
  static_cast<PXKT_ImageParameters&>(*image) = DefaultImageParameters();
  image->data = nullptr;
  image->size = 0;
  return PxktResult::kOk;
}

int32_t PXKT_Convert(const PXKT_Image* source, PXKT_Image* destination) {
  if (ConvertArgumentsMissing(source, destination)) return PxktResult::kErrNullArgument;
  if (GeometryDiffers(*source, *destination)) return PxktResult::kErrMismatch;
  // The registry refuses frames outside the data model before it dispatches.
  PXKT_Image to = WithFewEmptyLines(*destination);
  return ConversionRegistry().Convert(WithFewEmptyLines(*source), to);
}

int32_t PXKT_Convert_3Tap(const PXKT_Image* source, PXKT_Image* destination) {
  if (ConvertArgumentsMissing(source, destination)) return PxktResult::kErrNullArgument;
  if (GeometryDiffers(*source, *destination)) return PxktResult::kErrMismatch;
  // This path calls the subsamplers directly rather than through the registry, so it has to make
  // the data-model check itself.
  if (EitherOutsideDataModel(*source, *destination)) return PxktResult::kErrMismatch;
  if (!IsPlanarYCbCr(*source) || source->sampling != Sampling::Sampling444 ||
      !IsPlanarYCbCr(*destination)) {
    return PxktResult::kErrNotRegistered;
  }
  const PXKT_Image from = WithFewEmptyLines(*source);
  PXKT_Image to = WithFewEmptyLines(*destination);
  // A 4:4:4 destination passes the checks above but matches neither branch, and ends as not
  // registered.
  if (destination->sampling == Sampling::Sampling422) return SubsamplePlanar422(from, to, ThreeTap);
  if (destination->sampling == Sampling::Sampling420) return SubsamplePlanar420(from, to, ThreeTap);
  return PxktResult::kErrNotRegistered;
}

uint8_t* PXKT_ChangeAlign(const PXKT_Image* image) {
  if (image == nullptr || image->data == nullptr || image->alignment == Alignment::Unknown ||
      !InsideDataModel(*image)) {
    return nullptr;
  }
  // Colour format, sampling, packing and order stay zero here, so the registry lookup does not
  // depend on the image's colour layout.
  PXKT_Image source{};
  source.width = image->width;
  source.height = image->height;
  source.bitsPerComponent = image->bitsPerComponent;
  source.alignment = image->alignment;
  source.fullRange = 1;
  source.data = image->data;
  source.size = image->size;
  PXKT_Image destination = source;
  destination.alignment = source.alignment == Alignment::MSB ? Alignment::LSB : Alignment::MSB;
  // Buffers of 2^31 bytes or more are outside the data model.
  const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(image->size));
  // Both tests are needed: size 0 gives n = 0 and stops at the first, while 0x100000001 is cut to
  // n = 1 and only the second catches it.
  if (n <= 0 || image->size > 0x7FFFFFFFull) return nullptr;
  destination.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(n)));
  if (destination.data == nullptr) return nullptr;
  destination.size = static_cast<uint64_t>(n);
  // On failure the new buffer is freed here; on success it passes to the caller, to be released
  // with PXKT_ReleaseBuffer.
  if (ConversionRegistry().Convert(source, destination) != PxktResult::kOk) {
    std::free(destination.data);
    return nullptr;
  }
  return destination.data;
}

int32_t PXKT_ConvertPixel(const PixelData* input, const PXKT_ImageParameters* sourceParams,
                          PixelData* output, const PXKT_ImageParameters* destinationParams) {
  if (input == nullptr || output == nullptr || sourceParams == nullptr ||
      destinationParams == nullptr) {
    return PxktResult::kErrNullArgument;
  }
  if (sourceParams->bitsPerComponent == 0 || sourceParams->colorFormat == 0 ||
      destinationParams->bitsPerComponent == 0 || destinationParams->colorFormat == 0) {
    return PxktResult::kErrMismatch;
  }
  return PixelConverterRegistry().ConvertPixel(input, *sourceParams, output, *destinationParams);
}

void PXKT_ReleaseBuffer(void* buffer) { std::free(buffer); }

// Frees the data before the record that holds its pointer. Use it for records from
// PXKT_LoadAndAllocateFromFile; a caller's own record filled by PXKT_AllocImage goes to
// PXKT_FreeImage, which leaves the record alone.
void PXKT_ReleaseImage(PXKT_Image* image) {
  if (image == nullptr) return;
  std::free(image->data);
  std::free(image);
}

}  // extern "C"

// pxkt: uncompressed video frames as test equipment produces and consumes them.
//
// Buffers the library hands out (PXKT_AllocImage, the file loaders, PXKT_ChangeAlign) come
// from the general allocator std::malloc and are released with std::free: PXKT_FreeImage,
// PXKT_ReleaseBuffer and PXKT_ReleaseImage do exactly that.
#ifndef PXKT_H
#define PXKT_H

#include <cstdint>
#include <string>

#if defined(_WIN32)
#if defined(PXKT_BUILDING)
#define PXKT_API __declspec(dllexport)
#else
#define PXKT_API __declspec(dllimport)
#endif
#else
#define PXKT_API __attribute__((visibility("default")))
#endif

struct PXKT_ImageParameters {
  uint32_t width;
  uint32_t height;
  uint8_t bitsPerComponent;
  uint32_t colorFormat;
  uint32_t colorimetry;
  uint32_t sampling;
  uint32_t packing;
  uint32_t order;
  uint32_t alignment;
  uint8_t fullRange;
};

struct PXKT_Image : PXKT_ImageParameters {
  uint8_t* data;
  uint64_t size;
};

struct PixelData {
  uint32_t components[3];
};

struct CompareInfo {
  uint32_t bCbMismatches;
  uint32_t rCrMismatches;
  uint32_t gYMismatches;
  uint32_t maxDifference;
  uint32_t mismatchedPixels;
  uint32_t reserved5;
  uint32_t totalMismatches;
  uint32_t reserved7;
  uint32_t tolerance;
};

struct PXKT_CRC16 {
  uint16_t rCr;
  uint16_t gY;
  uint16_t bCb;
};

struct AciSegment {
  uint32_t format;
  uint32_t startOffset;
  uint32_t samplesPerBlock;
  uint32_t blockCount;
  uint32_t bitsPerSample;
};

struct AciConvertResult {
  uint32_t segmentState;
  uint32_t sectionMode;
  AciSegment first;
  AciSegment second;
  uint32_t payloadBytes;
  uint32_t recordBytes;
  uint8_t* payloadBuffer;
  uint32_t payloadCapacity;
  uint8_t* recordBuffer;
  uint32_t recordCapacity;
};

struct TalvikPayloadResult {
  uint32_t packetLength;
  uint32_t packetCount;
  uint32_t payloadBytes;
  uint8_t* outputBuffer;
  uint32_t outputCapacity;
};

// Enumerations live in namespaces so their enumerators read as ColorFormat::RGB and convert
// to the uint32_t record fields without casts.
namespace ColorFormat {
enum : uint32_t { Unknown = 0, RGB = 1, YCbCr = 2, Raw = 3, YOnly = 4 };
}

namespace Colorimetry {
enum : uint32_t { Unknown = 0, BT601 = 1, BT709 = 2, BT2020 = 3 };
}

namespace Sampling {
enum : uint32_t { Unspecified = 0, Sampling444 = 1, Sampling422 = 2, Sampling420 = 3 };
}

namespace Packing {
enum : uint32_t { Unknown = 0, Planar = 1, Packed = 2, DP1Lane = 3, DP2Lane = 4, DP4Lane = 5 };
}

namespace PixelOrder {
enum : uint32_t {
  Unknown = 0,
  QVATXHi = 1,
  QVATXLo = 2,
  QVARX = 3,
  RGB = 4,
  RGBA = 5,
  BGR = 6,
  BGRA = 7,
  YCbCr = 8,
  CbYCr = 9,
  CbY0CrY1 = 10,
  PlainRaw = 11,
  YOnly = 12,
  TalvikRaw = 13
};
}

namespace Alignment {
enum : uint32_t { Unknown = 0, MSB = 1, LSB = 2 };
}

namespace FileType {
enum : uint32_t { FileTypeBmp = 0, FileTypeRaw = 1, FileTypePpm = 2 };
}

namespace Pattern {
enum : uint32_t { Ramps = 0, ColourBars = 1 };
}

// Result codes shared by every entry point.
namespace PxktResult {
enum : int32_t {
  kOk = 0,
  kErrHasBuffer = -1,
  kErrNullArgument = -2,
  kErrNotRegistered = -4,
  kErrFailed = -5,
  kErrUnsupported = -6,
  kErrMismatch = -7
};
}

// Name strings of the enumerations that have them, indexed by the enumerator value.
inline constexpr const char* kColorimetryLongNames[] = {"Unknown", "ITU-R BT.601", "ITU-R BT.709",
                                                        "ITU-R BT.2020"};
inline constexpr const char* kColorimetryShortNames[] = {"", "BT601", "BT709", "BT2020"};
inline constexpr const char* kPackingLongNames[] = {"Unknown", "Planar",  "Packed",
                                                    "DP1Lane", "DP2Lane", "DP4Lane"};
inline constexpr const char* kPackingShortNames[] = {"", "Planar", "Packed",
                                                     "DP1Lane", "DP2Lane", "DP4Lane"};
inline constexpr const char* kPixelOrderNames[] = {
    "Unknown", "QVATX Hi", "QVATX Lo", "QVARX",    "RGB",      "RGBA",   "BGR",
    "BGRA",    "YCbCr",    "CbYCr",    "CbY0CrY1", "PlainRaw", "Y-Only", "TalvikRaw"};
inline constexpr const char* kAlignmentNames[] = {"Unknown", "MSB", "LSB"};

extern "C" {

PXKT_API int64_t PXKT_GetRequiredBufferSize(const PXKT_ImageParameters* params);
PXKT_API int32_t PXKT_AllocImage(const PXKT_ImageParameters* params, PXKT_Image* image);
PXKT_API int32_t PXKT_FreeImage(PXKT_Image* image);

PXKT_API int32_t PXKT_Convert(const PXKT_Image* source, PXKT_Image* destination);
PXKT_API int32_t PXKT_Convert_3Tap(const PXKT_Image* source, PXKT_Image* destination);
PXKT_API uint8_t* PXKT_ChangeAlign(const PXKT_Image* image);
PXKT_API int32_t PXKT_ConvertPixel(const PixelData* input, const PXKT_ImageParameters* sourceParams,
                                   PixelData* output,
                                   const PXKT_ImageParameters* destinationParams);

PXKT_API int32_t PXKT_GetPixelData(const PXKT_Image* image, PixelData* pixel, int32_t line,
                                   int32_t column);
PXKT_API int32_t PXKT_CompareImages(const PXKT_Image* first, const PXKT_Image* second,
                                    CompareInfo* info);
PXKT_API int32_t PXKT_CalculateCRC16(const PXKT_Image* image, PXKT_CRC16* crc);
PXKT_API int32_t PXKT_CalculateCRCFast(const PXKT_Image* image, uint32_t* crc);

PXKT_API int32_t PXKT_GeneratePattern(PXKT_Image* image, uint32_t pattern);
PXKT_API int32_t PXKT_GeneratePattern_3Tap(PXKT_Image* image, uint32_t pattern);

PXKT_API int32_t PXKT_LoadFromFile(const char* path, PXKT_Image* image);
PXKT_API PXKT_Image* PXKT_LoadAndAllocateFromFile(const char* path);
PXKT_API int32_t PXKT_SaveToFile(const char* path, const PXKT_Image* image, uint32_t fileType,
                                 uint8_t option);

PXKT_API int32_t PXKT_ACI_Convert(const uint8_t* stream, uint32_t length,
                                  AciConvertResult* result);
PXKT_API int32_t PXKT_Talvik2_ExtractPayload(const uint8_t* stream, uint32_t length,
                                             TalvikPayloadResult* result);

// Additions of ours.
// Sets the key of the enciphered container: null key -2, length other than 32 -7, else 0.
PXKT_API int32_t PXKT_SetContainerKey(const uint8_t* key, uint32_t length);
// Releases a buffer the library handed out (PXKT_ChangeAlign); null is fine.
PXKT_API void PXKT_ReleaseBuffer(void* buffer);
// Releases a record from PXKT_LoadAndAllocateFromFile together with its buffer; null is fine.
PXKT_API void PXKT_ReleaseImage(PXKT_Image* image);

}  // extern "C"

PXKT_API std::string PXKT_GetCrcStr(const PXKT_CRC16& crc, bool ycbcr);
PXKT_API std::string PXKT_GenerateFileName(const char* baseName,
                                           const PXKT_ImageParameters* params);
PXKT_API PXKT_ImageParameters PXKT_ExtractImageParams(const char* fileName);

#endif  // PXKT_H

// pxkt: uncompressed video frames as video test equipment produces and consumes them.
//
// A frame is a PXKT_Image: a PXKT_ImageParameters record that says what the buffer holds, and
// the buffer itself (data, size). The entry points size, allocate and release buffers, convert
// frames and single pixels, read pixels, compare frames, compute checksums, draw test
// patterns, load and save frame files and decode two capture streams.
//
// Results. Every entry point that returns int32_t returns PxktResult::kOk (0) on success or
// one of the negative codes below, and leaves its outputs untouched when an argument check
// fails; the comment of each entry point lists its codes. Nothing is logged.
//
// Size limits. A frame of more than 2^32 - 1 pixels, or whose layout takes 2^31 bytes or more,
// is larger than the library holds: every entry point that takes such a frame refuses it with
// -7 before reading it (PXKT_GetRequiredBufferSize gives 0 for it, PXKT_ChangeAlign null).
//
// Ownership. The caller owns every record it passes and every buffer it attaches itself
// (data, size); the library only reads or writes such a buffer and keeps no pointer after a
// call returns. Buffers the library hands out (PXKT_AllocImage, the file loaders,
// PXKT_ChangeAlign) come from std::malloc and are released with std::free: PXKT_FreeImage,
// PXKT_ReleaseBuffer and PXKT_ReleaseImage do exactly that. Conversions never allocate the
// destination: size it with PXKT_GetRequiredBufferSize (PXKT_AllocImage does).
//
// Threads. Entry points may be called from any number of threads at once. The library's
// process-wide tables are built on first use (a concurrent first caller waits) and are
// read-only afterwards; records are not locked, so two calls must not write the same record,
// or one write a record that another reads, at the same time.
//
// Exceptions. The entry points are C functions, but a C++ exception can leave some of them,
// and a C host cannot catch one (the process ends): such a host calls them through a C++ shim
// that catches std::exception. By design only the file entry points raise, as their comments
// say: PXKT_LoadFromFile and PXKT_LoadAndAllocateFromFile raise std::runtime_error when an
// enciphered container (".binc") cannot be read; every entry point that opens a file raises
// std::range_error "Invalid UTF-8 in file name" for a path that is not UTF-8; and
// PXKT_ExtractImageParams raises std::out_of_range "stoi argument out of range" for a
// descriptor number beyond 32 bits. Beyond those, only a lack of resources raises: any entry
// point may raise std::bad_alloc when memory runs out while it builds the process-wide tables
// or working storage (frame buffers themselves fail with their result codes), and the first
// conversion large enough for worker threads raises std::system_error if the system refuses
// to start them.
#ifndef PXKT_H
#define PXKT_H

#include <cstdint>
#include <string>

// The library's version; the CMake package, pxkt.pc and `pxkt --version` give the same.
#define PXKT_VERSION_MAJOR 0
#define PXKT_VERSION_MINOR 1
#define PXKT_VERSION_PATCH 0

#if defined(_WIN32)
#if defined(PXKT_BUILDING)
#define PXKT_API __declspec(dllexport)
#else
#define PXKT_API __declspec(dllimport)
#endif
#else
#define PXKT_API __attribute__((visibility("default")))
#endif

// Records

// What a frame's buffer holds. The enumerations below give the values of the uint32_t fields.
// The default record has every field 0 except fullRange 1 (PXKT_FreeImage leaves it so).
struct PXKT_ImageParameters {
  uint32_t width;            // pixels per line
  uint32_t height;           // lines
  uint8_t bitsPerComponent;  // significant bits of a component: 6, 8, 10, 12 or 16 (raw 7, 14)
  uint32_t colorFormat;      // ColorFormat
  uint32_t colorimetry;      // Colorimetry: the coefficients of RGB/YCbCr arithmetic
  uint32_t sampling;         // Sampling: chroma subsampling of YCbCr frames, 0 for the others
  uint32_t packing;          // Packing: components interleaved per pixel, or in planes
  uint32_t order;            // PixelOrder: component order, or a device layout
  uint32_t alignment;        // Alignment: where a value sits in its 8- or 16-bit storage word
  uint8_t fullRange;         // YCbCr: 1 full code range, 0 limited (studio) range; RGB is full
};

// A frame: its parameters, then its buffer. A record with data null and size 0 has no buffer.
// Components of 8 bits or less take one byte, of 10 to 16 bits one little-endian 16-bit word;
// planar YCbCr stores the Y, Cb and Cr planes one after the other.
struct PXKT_Image : PXKT_ImageParameters {
  uint8_t* data;  // first byte of the buffer; owned by whoever attached it
  uint64_t size;  // bytes in the buffer
};

// One pixel's components, LSB-aligned at the frame's bitsPerComponent. The order depends on
// colorFormat: RGB frames R, G, B; YCbCr frames Cr, Cb, Y; raw and Y-only frames the sample
// three times (10- and 12-bit "TalvikRaw" readers set components[0] only).
struct PixelData {
  uint32_t components[3];
};

// The result of PXKT_CompareImages. The comparison adds to the counters and raises
// maxDifference from what the caller left there: zero the record (keeping tolerance) for one
// comparison, keep it to accumulate over several. The channel fields pair B/Cb, R/Cr, G/Y,
// which is not the order of PixelData.
struct CompareInfo {
  uint32_t bCbMismatches;     // in/out: B or Cb samples whose difference exceeds tolerance
  uint32_t rCrMismatches;     // in/out: the same for R or Cr
  uint32_t gYMismatches;      // in/out: the same for G or Y
  uint32_t maxDifference;     // in/out: largest absolute difference seen, over tolerance or not
  uint32_t mismatchedPixels;  // in/out: pixels with a component over tolerance; a chroma sample
                              // over it counts for every pixel that shares it
  uint32_t reserved5;         // neither read nor written
  uint32_t totalMismatches;   // out: the three channel counters summed after the comparison
  uint32_t reserved7;         // neither read nor written
  uint32_t tolerance;         // in: largest difference that still counts as equal
};

// Per-component CRC-16 of a frame, as display-link test equipment reports them: each value
// widened to 16 bits MSB-aligned and fed high byte first.
struct PXKT_CRC16 {
  uint16_t rCr;  // R or Cr
  uint16_t gY;   // G or Y
  uint16_t bCb;  // B or Cb
};

// One run of same-layout sample blocks in an ACI stream.
struct AciSegment {
  uint32_t format;           // the blocks' format byte, bit 7 cleared
  uint32_t startOffset;      // payloadBytes when the segment began; 0 for the first
  uint32_t samplesPerBlock;  // samples each block carries
  uint32_t blockCount;       // sample blocks counted into this segment
  uint32_t bitsPerSample;    // sample depth
};

// PXKT_ACI_Convert's record: the caller fills the four buffer fields, the call sets the rest.
struct AciConvertResult {
  uint32_t segmentState;     // 0 no sample block seen, 1 one layout, 2 the layout changed once
  uint32_t sectionMode;      // 0; at the second section opening 3 if a close came before, else 4
  AciSegment first;          // layout of the first sample block
  AciSegment second;         // layout from the first block that differs from first
  uint32_t payloadBytes;     // payload bytes written, or counted when payloadBuffer is null
  uint32_t recordBytes;      // record bytes written, or counted when recordBuffer is null
  uint8_t* payloadBuffer;    // in: the caller's buffer for the unpacked samples, or null
  uint32_t payloadCapacity;  // in: its size in bytes
  uint8_t* recordBuffer;     // in: the caller's buffer for the other records, or null
  uint32_t recordCapacity;   // in: its size in bytes
};

// PXKT_Talvik2_ExtractPayload's record: the caller fills the buffer fields, the call the rest.
struct TalvikPayloadResult {
  uint32_t packetLength;    // bytes of the stream's second packet (0 until a third starts)
  uint32_t packetCount;     // packets counted, the last one only if complete
  uint32_t payloadBytes;    // min(bytes copied, packetCount * packetLength)
  uint8_t* outputBuffer;    // in: the caller's buffer for the packet bytes, or null
  uint32_t outputCapacity;  // in: its size in bytes
};

// Enumerations

// Enumerations live in namespaces so their enumerators read as ColorFormat::RGB and convert
// to the uint32_t record fields without casts.
namespace ColorFormat {
enum : uint32_t { Unknown = 0, RGB = 1, YCbCr = 2, Raw = 3, YOnly = 4 };
}

namespace Colorimetry {
enum : uint32_t { Unknown = 0, BT601 = 1, BT709 = 2, BT2020 = 3 };
}

// Sampling444 every pixel has its own chroma, Sampling422 one pair per two pixels of a line,
// Sampling420 one pair per 2 x 2 pixels; raw and Y-only frames use Unspecified.
namespace Sampling {
enum : uint32_t { Unspecified = 0, Sampling444 = 1, Sampling422 = 2, Sampling420 = 3 };
}

// The three lane packings are names only: nothing converts, reads or compares them.
namespace Packing {
enum : uint32_t { Unknown = 0, Planar = 1, Packed = 2, DP1Lane = 3, DP2Lane = 4, DP4Lane = 5 };
}

// QVARX is the capture units' receive layout, QVATX Hi and Lo the generators' transmit layout
// (a frame split over two buffers); the others name the components in buffer order.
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

// LSB: the value in the low bits of its storage word; MSB: shifted to the high bits.
namespace Alignment {
enum : uint32_t { Unknown = 0, MSB = 1, LSB = 2 };
}

namespace FileType {
enum : uint32_t { FileTypeBmp = 0, FileTypeRaw = 1, FileTypePpm = 2 };
}

// Ramps: colour ramps for RGB frames. ColourBars: colour bars for YCbCr frames.
namespace Pattern {
enum : uint32_t { Ramps = 0, ColourBars = 1 };
}

// Name strings of the enumerations that have them, indexed by the enumerator value.
inline constexpr const char* kColorimetryLongNames[] = {"Unknown", "ITU-R BT.601", "ITU-R BT.709",
                                                        "ITU-R BT.2020"};
inline constexpr const char* kColorimetryShortNames[] = {"", "BT601", "BT709", "BT2020"};
inline constexpr const char* kPackingLongNames[] = {"Unknown", "Planar",  "Packed",
                                                    "DP1Lane", "DP2Lane", "DP4Lane"};
inline constexpr const char* kPackingShortNames[] = {"",        "Planar",  "Packed",
                                                     "DP1Lane", "DP2Lane", "DP4Lane"};
inline constexpr const char* kPixelOrderNames[] = {
    "Unknown", "QVATX Hi", "QVATX Lo", "QVARX",    "RGB",      "RGBA",   "BGR",
    "BGRA",    "YCbCr",    "CbYCr",    "CbY0CrY1", "PlainRaw", "Y-Only", "TalvikRaw"};
inline constexpr const char* kAlignmentNames[] = {"Unknown", "MSB", "LSB"};

// Result codes

// Result codes shared by every entry point. No entry point returns -3 or a code below -7.
namespace PxktResult {
enum : int32_t {
  kOk = 0,
  kErrHasBuffer = -1,      // the record already has a buffer; a pixel lies beyond size;
                           // a file cannot be created, written or read
  kErrNullArgument = -2,   // a required pointer is null or a required name is empty
  kErrNotRegistered = -4,  // nothing is registered for this format or format pair
  kErrFailed = -5,         // a conversion or generation step failed (destination too small)
  kErrUnsupported = -6,    // unknown pattern or file type; a frame the file type cannot hold
  kErrMismatch = -7        // the arguments do not fit each other (sizes, geometry, values)
};
}

extern "C" {

// Entry points: frame buffers

// The number of bytes a frame with these parameters occupies (a PXKT_Image may be passed).
// 0 when the combination has no defined layout (for example YCbCr with sampling 0) or is
// beyond the size limits; -2 when params is null. Reads width, height, bitsPerComponent,
// colorFormat, sampling and order.
PXKT_API int64_t PXKT_GetRequiredBufferSize(const PXKT_ImageParameters* params);

// Gives image the parameters *params and a new, uninitialised buffer of the required size,
// which the caller releases with PXKT_FreeImage. A size-0 combination still succeeds with a
// zero-length buffer. Returns 0; -2 image or params null; -1 image already has a buffer (data
// not null or size not 0; the record is unchanged); -7 params beyond the size limits; -5 the
// buffer cannot be allocated.
PXKT_API int32_t PXKT_AllocImage(const PXKT_ImageParameters* params, PXKT_Image* image);

// Releases image's buffer with std::free (a null data is fine) and resets the record to the
// default parameters with no buffer. Only for buffers the library handed out or the caller
// got from std::malloc. Returns 0; -2 image null.
PXKT_API int32_t PXKT_FreeImage(PXKT_Image* image);

// Entry points: conversion

// Converts source into destination, whose parameters say the target format and whose buffer
// the caller provides (neither is resized). Returns 0; -2 source, source->data, destination or
// destination->data null; -7 width or height differ, or a frame is beyond the size limits;
// -4 no conversion is registered for the format pair (destination untouched); otherwise the
// conversion's own result, -5 or -7 by conversion, when a buffer is smaller than its format
// needs or the geometry does not suit a layout (an odd width for 4:2:2 pairs, odd sizes for
// 4:2:0). Between RGB and YCbCr a colorimetry outside BT601..BT2020 gives zero components and
// 0, except from the "QVARX" capture layouts to 8-bit RGB, which refuse it: -4 from 4:4:4, -5
// from 4:2:2 and 4:2:0. Large capture-layout conversions run on worker threads and finish
// before the call returns.
PXKT_API int32_t PXKT_Convert(const PXKT_Image* source, PXKT_Image* destination);

// As PXKT_Convert, but subsamples chroma with a three-tap filter instead of decimating. Only
// planar "YCbCr" 4:4:4 to planar "YCbCr" 4:2:2 or 4:2:0 qualifies; the depth is not changed,
// and alignment is not looked at. Returns 0; -2 and the first -7 as PXKT_Convert; -4 any other
// pair; -7 one frame stores bytes (8 bits or less) and the other words, a buffer is smaller
// than its frame's required size, an odd width, or an odd height.
PXKT_API int32_t PXKT_Convert_3Tap(const PXKT_Image* source, PXKT_Image* destination);

// A new buffer of image->size bytes holding image's buffer with every storage word moved
// between MSB and LSB alignment (to the other of the two). The caller owns it and releases it
// with PXKT_ReleaseBuffer (or attaches it to a record and calls PXKT_FreeImage). Returns null,
// with no code, when image or its data is null, alignment is Unknown, the frame is beyond the
// size limits, size is 0 or 2^31 or more, no changer is registered for the depth (for example
// 7 bits) or the change fails.
PXKT_API uint8_t* PXKT_ChangeAlign(const PXKT_Image* image);

// Converts one pixel's components between RGB and YCbCr or between depths, with the frame
// converters' arithmetic. The parameter records describe the pixel, not a frame: sampling,
// packing and order 0, alignment LSB (anything else finds no converter); width and height are
// ignored. Returns 0; -2 input, output or a parameter pointer null; -7 bitsPerComponent or
// colorFormat 0 in either record, or colorimetry outside BT601..BT2020 on the YCbCr side;
// -4 no converter for the pair. output is untouched on failure.
PXKT_API int32_t PXKT_ConvertPixel(const PixelData* input, const PXKT_ImageParameters* sourceParams,
                                   PixelData* output,
                                   const PXKT_ImageParameters* destinationParams);

// Entry points: inspection

// Reads the pixel at line, column (from 0) into *pixel in the order PixelData describes.
// Returns 0; -2 image or pixel null; -7 line >= height or column >= width (negative values
// fail too), or the frame is beyond the size limits; -4 no reader for the frame's format;
// when the pixel's bytes lie beyond image->size (or data is null) -1 for packed and "QVARX"
// 4:4:4, packed and "QVARX" 4:2:2 and raw "QVARX" frames, -7 for planar, plain raw,
// "TalvikRaw" and 4:2:0 "QVARX" frames; 4:2:0 "QVARX" frames also give -7 when width and
// height are both odd, -5 when one of them is. pixel's content is undefined on failure.
PXKT_API int32_t PXKT_GetPixelData(const PXKT_Image* image, PixelData* pixel, int32_t line,
                                   int32_t column);

// Compares two frames channel by channel with info->tolerance and adds the result to *info
// (see CompareInfo). second is read in first's layout; the comparer is chosen by first's
// format. Returns 0; -2 any pointer null; -7 width, height, sampling or packing differ, or a
// frame is beyond the size limits; -4 no comparer for first's format; -7 a buffer is smaller
// than the frame, or the geometry does not suit the layout (an odd width for 4:2:2, odd sizes
// for 4:2:0).
PXKT_API int32_t PXKT_CompareImages(const PXKT_Image* first, const PXKT_Image* second,
                                    CompareInfo* info);

// The per-component CRC-16 (CRC-16/UMTS) of the frame into *crc. Raw and Y-only frames
// without a layout of their own are checksummed as their conversion to packed "RGB". Returns
// 0; -2 image, image->data or crc null, or such a raw or Y-only frame has no pixels; -7
// image->size is not the required size of image's parameters (or the layout needs more), or
// the frame is beyond the size limits; -4 no calculator and no conversion to RGB for the format.
PXKT_API int32_t PXKT_CalculateCRC16(const PXKT_Image* image, PXKT_CRC16* crc);

// The CRC-32C of the whole buffer (size bytes from data) into *crc; the parameters are read
// only for the size limits. Returns 0; -2 image null, or data null with a size above 0; -7 crc
// null, or the frame is beyond the size limits.
PXKT_API int32_t PXKT_CalculateCRCFast(const PXKT_Image* image, uint32_t* crc);

// Entry points: test patterns

// Draws pattern (Pattern::Ramps for RGB frames, Pattern::ColourBars for YCbCr frames) into the
// caller's frame, which must have its buffer. Frames other than 4:2:2 and 4:2:0 YCbCr are drawn
// directly, three samples a pixel whatever their packing and order say: ramps as packed R, G,
// B, bars as planes Y, Cb, Cr. 4:2:2 and 4:2:0 frames are drawn at 4:4:4 in a working frame and
// converted (decimating chroma). Returns 0; -2 image null, or data null on a frame drawn
// directly; -6 unknown pattern; -7 the pattern does not support the frame's format (ramps: RGB
// at 6, 8, 10, 12 or 16 bits; bars: YCbCr BT601 or BT709 at 8, 10, 12 or 16 bits), the buffer
// is too small, or the frame is beyond the size limits. A 4:2:2 or 4:2:0 frame gives -5 for
// every failure after the size limits (an unknown pattern, a null data, a failed conversion).
PXKT_API int32_t PXKT_GeneratePattern(PXKT_Image* image, uint32_t pattern);

// As PXKT_GeneratePattern, but 4:2:2 and 4:2:0 frames take their chroma through the three-tap
// filter of PXKT_Convert_3Tap, so only planar "YCbCr" ones succeed there (-5 for others, and
// for Ramps). Returns the codes of PXKT_GeneratePattern.
PXKT_API int32_t PXKT_GeneratePattern_3Tap(PXKT_Image* image, uint32_t pattern);

// Entry points: frame files

// Loads a frame file into image, which should have no buffer (one already attached is
// replaced, not released). Paths are UTF-8. A name ending in ".ppm" loads a PPM image ("P6"
// or "P3"); any other name loads a raw frame whose parameters come from the descriptor in the
// name, as frame[1920x1080_yuv422_10bpc_BT709_Packed_QVARX_MSB].bin; ".binc" names are
// enciphered containers, read with the key of PXKT_SetContainerKey. The buffer takes the
// file's length (a short file loads, and later size checks reject it) and is released with
// PXKT_FreeImage. Returns 0; -2 path null or empty, image null, or the raw file is empty;
// -7 the name has no valid descriptor (zero area, depth 0, unknown colour format, a number
// beyond 32 bits), the frame is beyond the size limits, or the raw file or container cannot be
// opened; -1 the buffer cannot be allocated or the file cannot be read in full (image then has
// the file's parameters and no buffer), and for a PPM file also when it cannot be opened or
// its header is malformed. Raises std::runtime_error for a container with a valid name,
// before image is touched: "No container key" (no key set), "Not encrypted or wrong format"
// (no "ENCR" magic, or shorter than its header), "Unsupported version", "Cannot open file"
// (the file went away after the first open); and std::range_error for a path not in UTF-8.
PXKT_API int32_t PXKT_LoadFromFile(const char* path, PXKT_Image* image);

// As PXKT_LoadFromFile into a new record with the default parameters. Returns the record,
// which the caller owns with its buffer and releases with PXKT_ReleaseImage; null when path
// is null or empty, the record cannot be allocated, or the load returns a negative code.
// Raises as PXKT_LoadFromFile does (the new record is released first).
PXKT_API PXKT_Image* PXKT_LoadAndAllocateFromFile(const char* path);

// Saves image to path as fileType. FileTypeRaw writes the buffer as is, under the name
// PXKT_GenerateFileName gives for path (a path that carries a descriptor and ends in ".bin"
// or ".yuv" is kept); option not 0 writes an enciphered container with the extension ".binc"
// instead, with the key of PXKT_SetContainerKey. FileTypePpm writes a "P6" file (an RGB-order
// LSB frame directly, any other converted to RGB at its depth); FileTypeBmp writes a 24-bit
// BMP (8-bit RGB-order frames directly, others converted to 8-bit RGB); both need option 0,
// and both append ".ppm" or ".bmp" to a path that lacks it (an empty path so names a hidden
// file in the current directory). Files are replaced whole: a failed save leaves an existing
// file as it was. Returns 0; -7 path or image null, the frame beyond the size limits, option
// not 0 for any fileType but FileTypeRaw, a container save without a key, or a BMP frame
// whose buffer is smaller than its rows; -2 (raw) path empty or data null, (PPM, BMP) data
// null or size or area 0; -6 unknown fileType or no descriptor for the raw file name; for a
// converted frame PXKT_Convert's codes (-4 no conversion to RGB for it) and -5 the working RGB
// frame has no size or cannot be allocated; -1 the file cannot be created or written. Raises
// std::range_error for a path not in UTF-8.
PXKT_API int32_t PXKT_SaveToFile(const char* path, const PXKT_Image* image, uint32_t fileType,
                                 uint8_t option);

// Entry points: capture streams

// Decodes a captured ACI stream of length bytes (32-bit little-endian words) in one pass:
// the unpacked samples of the data blocks go to result->payloadBuffer, the other records of
// the active sections to result->recordBuffer, each up to its capacity; the counts say how
// far writing got. With a null buffer its bytes are only counted, so a first call sizes the
// buffers of a second. The caller owns both buffers; the other result fields are set on
// entry. A block that runs past the stream's end ends the decoding. A null stream decodes as
// empty. Returns 0; -2 result null.
PXKT_API int32_t PXKT_ACI_Convert(const uint8_t* stream, uint32_t length, AciConvertResult* result);

// Extracts the packets of a captured Talvik stream of length bytes (9-byte groups of a flag
// byte and eight data bytes; packets are runs of bytes whose flag is clear) back to back into
// result->outputBuffer, up to outputCapacity, and sets packetLength, packetCount and
// payloadBytes. The caller owns the buffer; a null buffer copies nothing. A null stream
// extracts nothing. Returns 0; -2 result null.
PXKT_API int32_t PXKT_Talvik2_ExtractPayload(const uint8_t* stream, uint32_t length,
                                             TalvikPayloadResult* result);

// Entry points of our own: the container key, and releasing what the library hands out

// Sets the 32-byte ChaCha20 key of the enciphered container for every later load and save;
// the library keeps a copy and never logs or writes it. There is no built-in key. Safe to call
// while other threads load or save (each file operation reads the key once). Returns 0;
// -2 key null; -7 length is not 32.
PXKT_API int32_t PXKT_SetContainerKey(const uint8_t* key, uint32_t length);

// Releases a buffer the library handed out (PXKT_ChangeAlign) with std::free; null is fine.
PXKT_API void PXKT_ReleaseBuffer(void* buffer);

// Releases a record from PXKT_LoadAndAllocateFromFile together with its buffer; null is fine.
PXKT_API void PXKT_ReleaseImage(PXKT_Image* image);

}  // extern "C"

// Entry points with C++ linkage (they return a string or a record by value)

// The checksums as text: "CRC (CrYCb): 0x" when ycbcr is true, else "CRC (RGB)  : 0x", then
// rCr, gY and bCb in upper-case hexadecimal without leading zeros, separated by ", 0x".
// Reads crc only; never fails.
PXKT_API std::string PXKT_GetCrcStr(const PXKT_CRC16& crc, bool ycbcr);

// The raw-frame file name for baseName and params: baseName + "[descriptor]" + ".bin", as
// frame[1920x1080_yuv422_10bpc_BT709_Packed_QVARX_MSB].bin. A baseName that already has a
// "[...]" descriptor and ends in ".bin" or ".yuv" comes back unchanged. Empty when either
// argument is null or the parameters have no descriptor (unsupported colorFormat or sampling).
PXKT_API std::string PXKT_GenerateFileName(const char* baseName,
                                           const PXKT_ImageParameters* params);

// The parameters a file name carries: the descriptor of a ".bin" name (long and short names,
// and an older unbracketed style, are accepted), or the header of an existing ".ppm" file;
// the default record for any other name, a null fileName, or a ".ppm" file that cannot be
// read. Raises std::out_of_range "stoi argument out of range" when a number in the descriptor
// does not fit 32 bits, and std::range_error for a ".ppm" path not in UTF-8.
PXKT_API PXKT_ImageParameters PXKT_ExtractImageParams(const char* fileName);

#endif  // PXKT_H

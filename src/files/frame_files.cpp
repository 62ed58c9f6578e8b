/*
 * Chooses how a frame is loaded or saved, and handles raw and enciphered frames itself. Loading
 * decides by file name extension; saving decides by file type and option, converting to packed RGB
 * first when an image is not in the layout the PPM or BMP writer takes directly. Raw frames have
 * their parameters parsed from the name on loading and written into it on saving. A loaded raw
 * frame is handed to the caller as malloc memory.
 */
#include "files/frame_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "files/container.h"
#include "files/file_name_descriptor.h"
#include "files/ppm_bmp.h"
#include "model/image_model.h"
#include "platform/utf8_files.h"

namespace pxkt {

namespace {

// Pairs with malloc and calloc, which the buffers here come from; delete would not match them.
struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

bool HasArea(const PXKT_ImageParameters& p) { return p.width * p.height != 0; }

// The text from the last "." of the last component on is replaced; without one it is appended.
std::string ReplaceExtension(const std::string& name, const char* extension) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < LastComponentStart(name)) return name + extension;
  return name.substr(0, dot) + extension;
}

// WritePpm copies samples without reordering colours, so only images already in this layout go
// straight to it. Depth is free, since WritePpm swaps bytes itself above 8 bits.
bool IsDirectPpm(const PXKT_Image& image) {
  return image.colorFormat == ColorFormat::RGB && image.order == PixelOrder::RGB &&
         image.alignment == Alignment::LSB;
}

bool IsDirectBmp(const PXKT_Image& image) {
  return image.colorFormat == ColorFormat::RGB && image.bitsPerComponent == 8 &&
         image.order == PixelOrder::RGB;
}

// Converts the image into a packed "RGB" LSB working frame of `depth` bits and writes that.
int32_t SaveConverted(const std::string& path, const PXKT_Image& image, uint32_t fileType,
                      uint8_t depth) {
  PXKT_Image working{};
  static_cast<PXKT_ImageParameters&>(working) = DefaultImageParameters();
  working.width = image.width;
  working.height = image.height;
  working.bitsPerComponent = depth;
  working.colorFormat = ColorFormat::RGB;
  working.sampling = Sampling::Sampling444;
  working.packing = Packing::Packed;
  working.order = PixelOrder::RGB;
  working.alignment = Alignment::LSB;
  const uint64_t size = RequiredBufferSize(working);
  if (size == 0) return PxktResult::kErrFailed;
  Buffer buffer(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (buffer == nullptr) return PxktResult::kErrFailed;
  // The working frame only borrows this buffer, which is freed on return whatever the outcome.
  working.data = buffer.get();
  working.size = size;
  const int32_t converted = PXKT_Convert(&image, &working);
  if (converted != PxktResult::kOk) return converted;
  return fileType == FileType::FileTypePpm ? WritePpm(path, working) : WriteBmp(path, working);
}

}  // namespace

int32_t LoadFrame(const std::string& path, PXKT_Image& image) {
  if (path.empty()) return PxktResult::kErrNullArgument;
  if (EndsWithNoCase(path, ".ppm")) return LoadPpmFrame(path, image);
  return LoadRawFrame(path, image, EndsWithNoCase(path, ".binc"));
}

int32_t LoadRawFrame(const std::string& path, PXKT_Image& image, bool container) {
  PXKT_ImageParameters params;
  try {
    params = ParseFileNameDescriptor(path);
  } catch (const std::out_of_range&) {
    return PxktResult::kErrMismatch;
  } catch (const std::invalid_argument&) {
    return PxktResult::kErrMismatch;
  }
  if (!HasArea(params) || params.bitsPerComponent == 0 ||
      params.colorFormat == ColorFormat::Unknown || !InsideDataModel(params)) {
    return PxktResult::kErrMismatch;
  }
  ContainerKey key{};
  // Without a key this throws std::runtime_error, so the failure reaches the caller as an
  // exception, not as a result code; the same holds for ReadContainer below.
  if (container) key = RequireContainerKey();

  // Read access only: the frame file is never written, so a read-only one loads.
  FileHandle file = OpenForReading(path);
  uint64_t length = 0;
  if (file == nullptr || !RemainingLength(file.get(), length)) return PxktResult::kErrMismatch;
  if (length == 0) return PxktResult::kErrNullArgument;

  std::vector<uint8_t> payload;
  if (container) {
    // ReadContainer opens the path again; the handle above then serves only for the length. A
    // 1044-byte file leaves 1024 payload bytes.
    payload = ReadContainer(path, key);
    length -= std::min(length, kContainerHeaderBytes);
  }
  // A container may hold only its header. One byte is then allocated, as malloc(0) may return null
  // and would look like a failed allocation.
  Buffer buffer(static_cast<uint8_t*>(std::malloc(length == 0 ? 1 : length)));
  if (buffer == nullptr) return PxktResult::kErrHasBuffer;

  // From here the image changes even if the read fails: it keeps the new parameters with null
  // data. A previous data pointer is overwritten, not freed, so its owner must keep track of it.
  static_cast<PXKT_ImageParameters&>(image) = params;
  image.data = nullptr;
  image.size = 0;
  bool complete;
  if (container) {
    complete = payload.size() >= length;
    if (complete && length != 0) std::memcpy(buffer.get(), payload.data(), length);
  } else {
    complete = std::fread(buffer.get(), 1, length, file.get()) == length;
  }
  if (!complete) return PxktResult::kErrHasBuffer;
  // Ownership passes to the caller, who must release it with free.
  image.data = buffer.release();
  image.size = length;
  return PxktResult::kOk;
}

int32_t SaveFrame(const std::string& path, const PXKT_Image& image, uint32_t fileType,
                  uint8_t option) {
  if (!InsideDataModel(image)) return PxktResult::kErrMismatch;
  if (fileType == FileType::FileTypeRaw) return SaveRawFrame(path, image, option);
  if (option != 0) return PxktResult::kErrMismatch;
  if (image.data == nullptr || image.size == 0 || !HasArea(image)) {
    return PxktResult::kErrNullArgument;
  }
  if (fileType == FileType::FileTypePpm) {
    if (IsDirectPpm(image)) return WritePpm(path, image);
    // PPM keeps the image's depth; the BMP path below converts to 8 bits, the one depth WriteBmp
    // accepts.
    return SaveConverted(path, image, fileType, image.bitsPerComponent);
  }
  if (fileType != FileType::FileTypeBmp) return PxktResult::kErrUnsupported;
  if (IsDirectBmp(image)) return WriteBmp(path, image);
  return SaveConverted(path, image, fileType, 8);
}

int32_t SaveRawFrame(const std::string& path, const PXKT_Image& image, uint8_t option) {
  if (path.empty() || image.data == nullptr) return PxktResult::kErrNullArgument;
  std::string name = GenerateFileName(path, image);
  if (name.empty()) return PxktResult::kErrUnsupported;
  if (option == 0) {
    ReplacingFile file(name);
    if (!file.IsOpen()) return PxktResult::kErrHasBuffer;
    file.Write(image.data, static_cast<size_t>(image.size));
    return file.Commit() ? PxktResult::kOk : PxktResult::kErrHasBuffer;
  }
  // The name still carries the descriptor: frame[...].bin becomes frame[...].binc, which LoadFrame
  // recognises as a container.
  name = ReplaceExtension(name, ".binc");
  const std::optional<ContainerKey> key = CurrentContainerKey();
  // Checked before the ReplacingFile is constructed, so a missing key touches no file.
  if (!key) return PxktResult::kErrMismatch;
  ReplacingFile file(name);
  if (!file.IsOpen()) return PxktResult::kErrHasBuffer;
  if (!WriteContainer(file, image.data, image.size, *key)) return PxktResult::kErrHasBuffer;
  return file.Commit() ? PxktResult::kOk : PxktResult::kErrHasBuffer;
}

PXKT_ImageParameters ExtractImageParams(const std::string& fileName) {
  // A number too large for int is not caught here, unlike in LoadRawFrame, so std::out_of_range
  // reaches the caller. A .binc name does not match and yields the defaults.
  if (EndsWithNoCase(fileName, ".bin")) return ParseFileNameDescriptor(fileName);
  PXKT_ImageParameters params;
  if (EndsWithNoCase(fileName, ".ppm") && ReadPpmParameters(fileName, params)) return params;
  return DefaultImageParameters();
}

}  // namespace pxkt

// PPM reader: the input is written to a temporary ".ppm" file and loaded through
// PXKT_LoadFromFile, PXKT_LoadAndAllocateFromFile and PXKT_ExtractImageParams; a frame that
// loads is then read and checksummed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "pxkt.h"

namespace {

// The process id keeps fuzz processes running side by side from overwriting each other's file; an
// unset or empty TMPDIR falls back to /tmp.
std::string TemporaryPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/pxkt_fuzz_" +
         std::to_string(getpid()) + ".ppm";
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  // Buffered bytes may reach the disk only here, so a write error can first show at the close.
  FUZZ_CHECK(std::fclose(file) == 0);
}

PXKT_Image EmptyImage() {
  PXKT_Image image{};
  image.fullRange = 1;
  return image;
}

void Inspect(const PXKT_Image& image) {
  FUZZ_CHECK(image.colorFormat == ColorFormat::RGB && image.sampling == Sampling::Sampling444);
  const uint64_t bytes = image.bitsPerComponent <= 8 ? 3 : 6;
  // The 64-bit bytes comes first, so the whole product is computed in 64 bits: 2 x 2 pixels at 8
  // bits need 3 * 2 * 2 = 12.
  FUZZ_CHECK(image.size == bytes * image.width * image.height);
  PixelData pixel{};
  // The last pixel ends where the buffer does, so a read past it shows up; a zero side gives -1,
  // which is refused.
  PXKT_GetPixelData(&image, &pixel, static_cast<int32_t>(image.height) - 1,
                    static_cast<int32_t>(image.width) - 1);
  PXKT_CRC16 crc{};
  PXKT_CalculateCRC16(&image, &crc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = TemporaryPath();
  WriteFile(path, data, size);

  PXKT_Image image = EmptyImage();
  if (PXKT_LoadFromFile(path.c_str(), &image) == 0) {
    Inspect(image);
  } else {
    // Holds for a failed load because the record started with null data.
    FUZZ_CHECK(image.data == nullptr);
  }
  PXKT_FreeImage(&image);

  PXKT_Image* loaded = PXKT_LoadAndAllocateFromFile(path.c_str());
  if (loaded != nullptr) Inspect(*loaded);
  PXKT_ReleaseImage(loaded);

  // Reads the header from disk, so it has to run before the file is removed.
  PXKT_ExtractImageParams(path.c_str());
  std::remove(path.c_str());
  return 0;
}

// Container reader: byte 0 picks the descriptor of the file name, the rest is written to a
// temporary ".binc" file and loaded through PXKT_LoadFromFile under a fixed key. The reader
// raises std::runtime_error for a file it rejects, by design; any other exception is a finding,
// and so is a rejected file that changed the image.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "fuzz_check.h"
#include "pxkt.h"

namespace {

const char* const kDescriptors[] = {
    "[4x2_rgb_8bpc_Packed_RGB_LSB]",
    "[2x2_yuv420_8bpc__YCbCr_LSB]",
    "[4x1_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB]",
    "[3x3_raw_16bpc_Packed_PlainRaw_LSB]",
    "[2x1_rgb_16bpc_Packed_RGB_MSB]",
    "[0x0_rgb_8bpc_Packed_RGB_LSB]",
    "[no_descriptor]",
};
constexpr size_t kDescriptorCount = sizeof(kDescriptors) / sizeof(kDescriptors[0]);

std::string TemporaryPath(const char* descriptor) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/pxkt_fuzz_" +
         std::to_string(getpid()) + descriptor + ".binc";
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  FUZZ_CHECK(file != nullptr);
  FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, file) == size);
  FUZZ_CHECK(std::fclose(file) == 0);
}

bool SetKey() {
  uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(0x5A ^ (i * 7));
  return PXKT_SetContainerKey(key, sizeof(key)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keySet = SetKey();
  FUZZ_CHECK(keySet);
  if (size == 0) return 0;
  const std::string path = TemporaryPath(kDescriptors[data[0] % kDescriptorCount]);
  const size_t fileSize = size - 1;
  WriteFile(path, data + 1, fileSize);

  PXKT_Image image{};
  image.fullRange = 1;
  try {
    const int32_t result = PXKT_LoadFromFile(path.c_str(), &image);
    if (result == 0) {
      FUZZ_CHECK(fileSize >= 20 && image.size == fileSize - 20);
      PXKT_CRC16 crc{};
      PXKT_CalculateCRC16(&image, &crc);
      PixelData pixel{};
      PXKT_GetPixelData(&image, &pixel, 0, 0);
    } else {
      FUZZ_CHECK(image.data == nullptr);
    }
  } catch (const std::runtime_error& error) {
    if (typeid(error) != typeid(std::runtime_error)) throw;
    FUZZ_CHECK(image.data == nullptr && image.size == 0 && image.width == 0 &&
               image.colorFormat == 0);
  }
  PXKT_FreeImage(&image);
  std::remove(path.c_str());
  return 0;
}

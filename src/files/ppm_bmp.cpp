/*
 * Reads PPM files in binary and text form and writes binary PPM and 24-bit BMP. Loading parses the
 * header into a PpmHeader, checks the parameters and the file length, then allocates and fills an
 * RGB buffer, low byte first. NextToken serves both the header and the text samples. The writers
 * go through a ReplacingFile that is committed last, rearranging samples on the way out: bytes
 * swapped for deep PPM, colours reversed and rows flipped for BMP.
 */
#include "files/ppm_bmp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <utility>
#include <vector>

#include "convert/common/storage.h"
#include "files/file_name_descriptor.h"
#include "model/image_model.h"
#include "platform/utf8_files.h"

namespace pxkt {

namespace {

// Even, so a two-byte sample never straddles two blocks in WritePpm.
constexpr size_t kPpmBlockBytes = 3072;
constexpr uint32_t kBmpHeaderBytes = 54;

struct PpmHeader {
  bool binary = false;
  PXKT_ImageParameters params{};
  // Counts components, three per pixel, not bytes.
  uint64_t samples = 0;
  uint32_t sampleBytes = 1;
};

bool IsPpmSpace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips a comment up to and including its line feed; false when the file ends first.
bool SkipComment(std::FILE* file) {
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
    if (c == '\n') return true;
  }
  return false;
}

// The next token, with the whitespace character that ends it consumed. Comments vanish
// wherever they stand, so one inside a token joins its halves. A token cut off by the end of
// the file does not count.
bool NextToken(std::FILE* file, std::string& token) {
  token.clear();
  int c = std::getc(file);
  while (c == '#' || IsPpmSpace(c)) {
    if (c == '#' && !SkipComment(file)) return false;
    c = std::getc(file);
  }
  while (c != EOF) {
    token.push_back(static_cast<char>(c));
    c = std::getc(file);
    while (c == '#') {
      if (!SkipComment(file)) return false;
      c = std::getc(file);
    }
    // Just one whitespace character is consumed. After maxval the stream therefore stands on the
    // first binary sample, even if that byte has the value of a space.
    if (IsPpmSpace(c)) return true;
  }
  return false;
}

// Follows ParseLeadingInt, so 255abc gives 255; on failure value is left unchanged.
bool ToInt(const std::string& token, int& value) {
  try {
    value = ParseLeadingInt(token);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ReadPpmHeader(std::FILE* file, PpmHeader& header) {
  std::string magic, widthToken, heightToken, maxvalToken;
  if (!NextToken(file, magic) || (magic != "P6" && magic != "P3")) return false;
  if (!NextToken(file, widthToken) || !NextToken(file, heightToken) ||
      !NextToken(file, maxvalToken)) {
    return false;
  }
  int width = 0, height = 0, maxval = 0;
  if (!ToInt(widthToken, width) || !ToInt(heightToken, height) || !ToInt(maxvalToken, maxval)) {
    return false;
  }
  const uint32_t product =
      static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * static_cast<uint32_t>(maxval);
  if (product == 0) return false;
  // Negative sizes would wrap the sample count, and a maxval below 1 has no depth.
  if (width < 0 || height < 0 || maxval < 1) return false;
  // Rounds down to whole bits: maxval 255 gives 8, 1023 gives 10, and 1000 gives 9.
  const int bits = static_cast<int>(std::floor(std::log2(static_cast<double>(maxval) + 1.0)));
  if (bits == 0) return false;
  header.sampleBytes = bits <= 8 ? 1 : 2;
  const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  // Keeps the sample buffer's size within 32 bits, so later products of samples and sampleBytes
  // cannot overflow. With one byte per sample the limit is 1431655765 pixels.
  if (pixels > 0xFFFFFFFFull / (3 * header.sampleBytes)) return false;
  header.binary = magic == "P6";
  header.samples = 3 * pixels;
  PXKT_ImageParameters& p = header.params;
  p = DefaultImageParameters();
  p.width = static_cast<uint32_t>(width);
  p.height = static_cast<uint32_t>(height);
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = ColorFormat::RGB;
  p.sampling = Sampling::Sampling444;
  p.packing = Packing::Packed;
  p.order = PixelOrder::RGB;
  p.alignment = Alignment::LSB;
  return true;
}

// False as soon as the file can be seen to be shorter than `bytes`; a file that cannot seek is
// given the benefit of the doubt and fails in the read.
bool MayHold(std::FILE* file, uint64_t bytes) {
  uint64_t remaining = 0;
  return !RemainingLength(file, remaining) || remaining >= bytes;
}

bool ReadBinarySamples(std::FILE* file, const PpmHeader& header, uint8_t* buffer) {
  const uint64_t bytes = header.samples * header.sampleBytes;
  if (std::fread(buffer, 1, bytes, file) != bytes) return false;
  if (header.sampleBytes == 2) {
    // The file stores the high byte first and the buffer the low byte first: 03 FF becomes FF 03,
    // still 1023.
    for (uint64_t i = 0; i < bytes; i += 2) std::swap(buffer[i], buffer[i + 1]);
  }
  return true;
}

bool ReadTextSamples(std::FILE* file, const PpmHeader& header, uint8_t* buffer) {
  std::string token;
  int value = 0;
  for (uint64_t i = 0; i < header.samples; ++i) {
    // The final sample needs whitespace after it too, since NextToken refuses a token ended by the
    // end of the file. Values are stored unscaled.
    if (!NextToken(file, token) || !ToInt(token, value)) return false;
    if (header.sampleBytes == 1) {
      StoreUnit<uint8_t>(buffer, i, static_cast<uint32_t>(value));
    } else {
      StoreUnit<uint16_t>(buffer, i, static_cast<uint32_t>(value));
    }
  }
  return true;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

void PutLe16(uint8_t* p, uint32_t value) { StoreLe16(p, value); }

void PutLe32(uint8_t* p, uint32_t value) {
  StoreLe16(p, value & 0xFFFF);
  StoreLe16(p + 2, value >> 16);
}

}  // namespace

bool ReadPpmParameters(const std::string& path, PXKT_ImageParameters& params) {
  FileHandle file = OpenForReading(path);
  PpmHeader header;
  if (file == nullptr || !ReadPpmHeader(file.get(), header)) return false;
  // Assigned only after the whole header has been accepted, so a failure leaves params as it was.
  params = header.params;
  return true;
}

int32_t LoadPpmFrame(const std::string& path, PXKT_Image& image) {
  FileHandle file = OpenForReading(path);
  if (file == nullptr) return PxktResult::kErrHasBuffer;
  PpmHeader header;
  if (!ReadPpmHeader(file.get(), header)) return PxktResult::kErrHasBuffer;
  if (!InsideDataModel(header.params)) return PxktResult::kErrMismatch;
  // Up to here a failure leaves the image untouched. Later ones leave it with the file's
  // parameters, null data and size 0.
  static_cast<PXKT_ImageParameters&>(image) = header.params;
  image.data = nullptr;
  image.size = 0;
  const uint64_t size = header.samples * header.sampleBytes;
  // A text sample takes at least a digit and the whitespace after it; a file that cannot hold
  // the samples fails now rather than after allocating for them.
  if (!MayHold(file.get(), header.binary ? size : 2 * header.samples)) {
    return PxktResult::kErrHasBuffer;
  }
  // Owned by this function until image.data is set, so the failure path must free it.
  uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
  if (buffer == nullptr) return PxktResult::kErrHasBuffer;
  const bool ok = header.binary ? ReadBinarySamples(file.get(), header, buffer)
                                : ReadTextSamples(file.get(), header, buffer);
  if (!ok || std::ferror(file.get()) != 0) {
    std::free(buffer);
    return PxktResult::kErrHasBuffer;
  }
  image.data = buffer;
  image.size = size;
  return PxktResult::kOk;
}

int32_t WritePpm(const std::string& path, const PXKT_Image& image) {
  std::string name = path;
  const size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot >= LastComponentStart(path);
  // The comparison ignores case: shot.PPM is kept, while shot.v2 becomes shot.v2.ppm.
  if (!hasExtension || LowerAscii(path.substr(dot)) != ".ppm") name += ".ppm";

  ReplacingFile file(name);
  if (!file.IsOpen()) return PxktResult::kErrHasBuffer;
  char header[96];
  // Ten bits give 1023. The %g format prints up to six significant digits, so 65535 for 16 bits
  // appears as a plain integer.
  const double maxval = std::pow(2.0, image.bitsPerComponent) - 1.0;
  const int headerLength =
      std::snprintf(header, sizeof header, "P6\n%u %u %g\n", image.width, image.height, maxval);
  file.Write(header, static_cast<size_t>(headerLength));

  const bool swap = image.bitsPerComponent > 8;
  uint8_t block[kPpmBlockBytes];
  // The image's size field, not its width and height, decides how many bytes follow the header.
  for (uint64_t at = 0; at < image.size; at += kPpmBlockBytes) {
    const size_t length = static_cast<size_t>(std::min<uint64_t>(kPpmBlockBytes, image.size - at));
    std::memcpy(block, image.data + at, length);
    // Samples are most significant byte first in the file; a last odd byte has no partner.
    if (swap) {
      for (size_t i = 0; i + 1 < length; i += 2) std::swap(block[i], block[i + 1]);
    }
    if (!file.Write(block, length)) break;
  }
  return file.Commit() ? PxktResult::kOk : PxktResult::kErrHasBuffer;
}

int32_t WriteBmp(const std::string& path, const PXKT_Image& image) {
  const std::string name =
      path.size() >= 4 && path.find(".bmp") != std::string::npos ? path : path + ".bmp";
  if (image.colorFormat != ColorFormat::RGB || image.bitsPerComponent != 8) {
    return PxktResult::kErrUnsupported;
  }
  const uint64_t rowBytes = 3ull * image.width;
  // BMP rows fill whole multiples of four bytes. Width 5 has 15 bytes and 1 of padding; width 4
  // has 12, where the outer remainder turns 4 into 0.
  const uint64_t padding = (4 - rowBytes % 4) % 4;
  // This may wrap for huge images, but the separate limits on row and height below refuse those
  // before the value is used.
  const uint64_t fileSize = (rowBytes + padding) * image.height + kBmpHeaderBytes;
  // The header's fields are 32 bits wide.
  if (rowBytes == 0 || rowBytes > 0x7FFFFFFF || image.height > 0x7FFFFFFF ||
      fileSize > 0xFFFFFFFFull) {
    return PxktResult::kErrUnsupported;
  }
  if (!Covers(image, rowBytes * image.height)) return PxktResult::kErrMismatch;

  // Bytes not set below stay zero. A positive height tells readers that rows run bottom to top,
  // which the row loop must match.
  uint8_t header[kBmpHeaderBytes] = {'B', 'M'};
  PutLe32(header + 2, static_cast<uint32_t>(fileSize));
  PutLe32(header + 10, kBmpHeaderBytes);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, image.width);
  PutLe32(header + 22, image.height);
  PutLe16(header + 26, 1);
  PutLe16(header + 28, 24);

  ReplacingFile file(name);
  if (!file.IsOpen()) return PxktResult::kErrHasBuffer;
  file.Write(header, sizeof header);
  // The bytes past rowBytes are never overwritten, so the padding is written as zeros.
  std::vector<uint8_t> row(rowBytes + padding, 0);
  // Testing before decrementing lets the unsigned index visit row 0 and then stop. Source rows lie
  // back to back without padding.
  for (uint64_t y = image.height; y-- > 0;) {
    const uint8_t* source = image.data + y * rowBytes;
    for (uint64_t x = 0; x < rowBytes; x += 3) {
      // BMP stores blue, green, red.
      row[x] = source[x + 2];
      row[x + 1] = source[x + 1];
      row[x + 2] = source[x];
    }
    if (!file.Write(row.data(), row.size())) break;
  }
  return file.Commit() ? PxktResult::kOk : PxktResult::kErrHasBuffer;
}

}  // namespace pxkt

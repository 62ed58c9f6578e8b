/*
 * Reads a whole BMP file into memory, checks its headers against the number of bytes really there,
 * and copies the pixels into a newly allocated 8-bit RGB frame. LoadBmp gets the bytes from
 * ReadAll and picks header fields out of them with Le16 and Le32, which do no bounds checks, so
 * the size test has to come first. Each problem found is raised as a Failure that names the path.
 */
#include "bmp_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli.h"
#include "picture_files.h"

namespace pxkt_cli {

namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
// With sides up to 65536 and at most 4 bytes per pixel, the pixel data stays within 2^34 bytes,
// which a 64-bit size_t holds.
constexpr uint32_t kLargestSide = 1u << 16;

// The caller must make sure that at + 3 lies inside the vector. Widening each byte to uint32_t
// first keeps the shift by 24 out of the sign bit of an int.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

uint16_t Le16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

std::vector<uint8_t> ReadAll(const std::string& path) {
  // A FIFO or device named like a picture would block; only regular files are read.
  std::string problem;
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) throw Failure("cannot open " + path + ": " + problem);
  // On success the stream owns the descriptor and fclose closes it; on failure it is still ours to
  // close.
  FILE* file = fdopen(fd, "rb");
  if (file == nullptr) {
    close(fd);
    throw Failure("cannot open " + path + ": " + std::strerror(errno));
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[64 * 1024];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  // fread returns 0 both at the end of the file and on an error, so ferror tells them apart. errno
  // is saved before fclose can change it.
  const int error = std::ferror(file) != 0 ? errno : 0;
  std::fclose(file);
  if (error != 0) throw Failure("cannot read " + path + ": " + std::strerror(error));
  return bytes;
}

}  // namespace

void LoadBmp(const std::string& path, Frame& frame) {
  const std::vector<uint8_t> b = ReadAll(path);
  const std::string what = path + ": not a BMP picture the tool reads";
  // The 54 bytes required here cover every fixed offset read below, the last being the compression
  // field in bytes 30 to 33.
  if (b.size() < kFileHeaderBytes + kInfoHeaderBytes || b[0] != 'B' || b[1] != 'M') {
    throw Failure(what + " (no BMP header)");
  }
  const uint32_t offset = Le32(b, 10);
  const int32_t width = static_cast<int32_t>(Le32(b, 18));
  const int32_t rawHeight = static_cast<int32_t>(Le32(b, 22));
  const uint16_t bits = Le16(b, 28);
  const uint32_t compression = Le32(b, 30);
  if (Le32(b, 14) < kInfoHeaderBytes || (bits != 24 && bits != 32) || compression != 0) {
    throw Failure(what + " (only uncompressed 24- and 32-bit pictures are read)");
  }
  // A negative height stores the rows top-down.
  const bool topDown = rawHeight < 0;
  // Widening before the negation matters for -2147483648, which has no positive 32-bit
  // counterpart.
  const int64_t height = topDown ? -static_cast<int64_t>(rawHeight) : rawHeight;
  if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kLargestSide ||
      height > kLargestSide) {
    throw Failure(what + " (width " + std::to_string(width) + ", height " + std::to_string(height) +
                  ")");
  }
  const size_t step = bits / 8;
  // File rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, and (15 + 3) / 4 *
  // 4 gives 16.
  const size_t row = (static_cast<size_t>(width) * step + 3) / 4 * 4;
  // The offset is compared first so that the subtraction cannot wrap around.
  if (offset > b.size() || b.size() - offset < row * static_cast<size_t>(height)) {
    throw Failure(what + " (the file ends before its last row)");
  }
  const PXKT_ImageParameters p =
      pxkt_io::RgbParameters(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 8);
  const int32_t rc = AllocateCleared(p, frame);
  if (rc != PxktResult::kOk) throw Failure(path + ": " + CodeText(rc));
  for (uint32_t y = 0; y < p.height; ++y) {
    // Bottom-up files hold the last picture row first: with 3 rows, output row 0 comes from file
    // row 2.
    const size_t fileRow = topDown ? y : p.height - 1 - y;
    const uint8_t* in = b.data() + offset + fileRow * row;
    uint8_t* out = frame->data + static_cast<size_t>(y) * p.width * 3;
    // The file stores blue, green, red; the frame takes red first. In 32-bit pictures the step of
    // 4 skips the fourth byte.
    for (uint32_t x = 0; x < p.width; ++x, in += step, out += 3) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
    }
  }
}

}  // namespace pxkt_cli

// PNG through libpng's classic interface: it keeps 16-bit samples exact, where the simplified
// interface treats them as linear light.
#include <cstdio>
#include <cstring>

#include "picture_files.h"

#ifdef PXKT_HAVE_PNG
#include <png.h>
#endif

namespace pxkt_io {

// Turns PNG bytes in memory into packed RGB frames, and 8- or 16-bit RGB or grey frames into PNG
// bytes. DecodePng and EncodePng check their input and own the buffers, the row pointers and the
// error text, while DecodeInto and EncodeInto make the libpng calls on them. libpng moves its
// bytes through callbacks working on a Cursor or a Sink, and its errors jump from OnError back
// into those two, whose false result becomes a FormatError. In a build without PXKT_HAVE_PNG both
// entry points throw at once, but the signature and format tests still work.
PXKT_ImageParameters RgbParameters(uint32_t width, uint32_t height, uint8_t bits) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = bits;
  p.colorFormat = ColorFormat::RGB;
  p.sampling = Sampling::Sampling444;
  p.packing = Packing::Packed;
  p.order = PixelOrder::RGB;
  p.alignment = Alignment::LSB;
  p.fullRange = 1;
  return p;
}

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsGrey(const PXKT_ImageParameters& p) {
  return p.colorFormat == ColorFormat::YOnly && p.order == PixelOrder::YOnly &&
         p.alignment == Alignment::LSB;
}

bool IsRgb(const PXKT_ImageParameters& p) {
  return p.colorFormat == ColorFormat::RGB && p.packing == Packing::Packed &&
         p.order == PixelOrder::RGB && p.alignment == Alignment::LSB;
}

}  // namespace

// The size is tested first, so a file shorter than the signature answers false without memcmp
// reading past its end.
bool LooksLikePng(const uint8_t* data, size_t size) {
  return size >= sizeof kSignature && std::memcmp(data, kSignature, sizeof kSignature) == 0;
}

// Judges the format alone: it can say yes in a build that cannot write PNG, which PngAvailable
// tells, and it leaves the dimensions to EncodePng.
bool PngCanHold(const PXKT_ImageParameters& p) {
  return (p.bitsPerComponent == 8 || p.bitsPerComponent == 16) && (IsGrey(p) || IsRgb(p));
}

#ifdef PXKT_HAVE_PNG

namespace {

// Read position in the caller's bytes, which it does not own; `at` never passes `size`.
struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t at;
};

struct Sink {
  std::vector<uint8_t>* bytes;
};

// libpng reports through these; the message is kept for the FormatError raised after the jump.
void OnError(png_structp png, png_const_charp message) {
  char* text = static_cast<char*>(png_get_error_ptr(png));
  // The 200 has to match the `error` arrays in DecodePng and EncodePng; a longer message is cut to
  // 199 characters and its terminator.
  std::snprintf(text, 200, "%s", message);
  // libpng requires an error handler not to return, so control goes back to the setjmp of
  // DecodeInto or EncodeInto.
  png_longjmp(png, 1);
}

// Warnings are dropped, so a picture libpng only complains about still decodes.
void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  Cursor* cursor = static_cast<Cursor*>(png_get_io_ptr(png));
  // Comparing with the bytes left, rather than adding `length` to `at`, cannot overflow. png_error
  // does not return, so the copy below runs only when all the bytes are there.
  if (cursor->size - cursor->at < length) png_error(png, "the file ends early");
  std::memcpy(out, cursor->data + cursor->at, length);
  cursor->at += length;
}

void WriteBytes(png_structp png, png_bytep in, png_size_t length) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->bytes->insert(sink->bytes->end(), in, in + length);
}

// Nothing to do: WriteBytes has already put the bytes in the vector.
void Flush(png_structp) {}

// Everything between setjmp and the jumps lives outside this frame, so no destructor is
// skipped; the rows point into `out`, sized before the first row is read.
bool DecodeInto(const uint8_t* data, size_t size, DecodedFrame* out, std::vector<png_bytep>* rows,
                char* error) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(error, 200, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  Cursor cursor{data, size, 0};
  // setjmp gives 0 on the first pass and nonzero when OnError jumps back, so this one branch
  // cleans up after a failed allocation and after every later libpng error.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Must precede png_read_info, which then refuses a picture with a side above kMaxSide before any
  // frame buffer is sized.
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, 64u << 20);
  png_set_read_fn(png, &cursor, ReadBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  // Deflate expands at most about 1032 to 1, so a larger picture cannot be in the file.
  const uint64_t stored =
      (uint64_t{width} * png_get_channels(png, info) * depth + 7) / 8 * uint64_t{height};
  // Counts the samples as the file stores them, before expansion, and runs before the buffer is
  // allocated. A 100-byte file may claim up to 100 * 1040 + 4096 = 108096 bytes, so a 200x200
  // 8-bit RGB picture, 600 * 200 = 120000 bytes, is refused.
  if (stored > uint64_t{size} * 1040 + 4096) png_error(png, "the file is too short for its size");
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Catches grey with and without alpha; palette types carry the colour bit and are expanded
  // above.
  if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // Transparency, as an alpha channel or a tRNS chunk (which palette expansion turns into
  // one), is dropped: the frame is the colours the picture shows.
  if ((type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0) {
    png_set_strip_alpha(png);
  }
  // PNG stores the high byte first and the frame the low byte: sample 0x1234 is 12 34 in the file
  // and 34 12 in the buffer.
  if (depth == 16) png_set_swap(png);
  png_set_interlace_handling(png);
  // Applies the transformations requested above to `info`, so they must all be set by now; the row
  // size checked below is the one after expansion.
  png_read_update_info(png, info);
  const uint8_t bits = depth == 16 ? 16 : 8;
  const size_t rowBytes = size_t{width} * 3 * (bits / 8);
  // Guards the row pointers: libpng writes this many bytes to each row, so a different size would
  // overrun the buffer or misplace samples. A palette picture 5 pixels wide must give 15.
  if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected row layout");
  out->params = RgbParameters(width, height, bits);
  out->bytes.resize(rowBytes * height);
  rows->resize(height);
  // Taken only after the resize, which may move the buffer. Interlaced pictures need the whole
  // list, as each pass returns to the same rows.
  for (png_uint_32 y = 0; y < height; ++y) (*rows)[y] = out->bytes.data() + y * rowBytes;
  png_read_image(png, rows->data());
  // Reads on to the end of the file, so one cut off after its last row still fails.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool EncodeInto(const PXKT_Image& image, std::vector<uint8_t>* out, std::vector<png_bytep>* rows,
                char* error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnError, OnWarning);
  if (png == nullptr) {
    std::snprintf(error, 200, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  Sink sink{out};
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const bool grey = IsGrey(image);
  // Rows lie back to back without padding: 10 pixels of 16-bit grey take 20 bytes, of 8-bit RGB
  // 30.
  const size_t rowBytes =
      size_t{image.width} * (grey ? 1 : 3) * (image.bitsPerComponent == 16 ? 2 : 1);
  png_set_write_fn(png, &sink, WriteBytes, Flush);
  png_set_IHDR(png, info, image.width, image.height, image.bitsPerComponent,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Set after the header is written and before the first row, so that libpng turns the frame's
  // low-byte-first samples into PNG's order without changing the frame.
  if (image.bitsPerComponent == 16) png_set_swap(png);
  rows->resize(image.height);
  for (uint32_t y = 0; y < image.height; ++y) (*rows)[y] = image.data + y * rowBytes;
  png_write_image(png, rows->data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool PngAvailable() { return true; }

DecodedFrame DecodePng(const uint8_t* data, size_t size) {
  if (!LooksLikePng(data, size)) throw FormatError("not a PNG file (no PNG signature)");
  DecodedFrame frame;
  std::vector<png_bytep> rows;
  char error[200] = "";
  // Throwing waits until DecodeInto has returned, so the exception does not pass through libpng's
  // C code.
  if (!DecodeInto(data, size, &frame, &rows, error)) {
    throw FormatError(std::string("bad PNG file: ") + error);
  }
  return frame;
}

std::vector<uint8_t> EncodePng(const PXKT_Image& image) {
  if (!PngCanHold(image) || image.width == 0 || image.height == 0) {
    throw FormatError("PNG holds 8- or 16-bit packed RGB or grey frames only");
  }
  // The division is exact because PngCanHold has let only 8 and 16 bits through. A 4x2 RGB frame
  // of 16 bits needs 4 * 2 * 3 * 2 = 48 bytes.
  const uint64_t required = static_cast<uint64_t>(image.width) * image.height *
                            (IsGrey(image) ? 1 : 3) * (image.bitsPerComponent / 8);
  // EncodeInto takes its row pointers from `data` without further checks, so a short or missing
  // buffer has to be stopped here.
  if (image.data == nullptr || image.size < required) {
    throw FormatError("the frame holds fewer bytes than its format needs");
  }
  std::vector<uint8_t> bytes;
  std::vector<png_bytep> rows;
  char error[200] = "";
  if (!EncodeInto(image, &bytes, &rows, error)) {
    throw FormatError(std::string("cannot encode the PNG picture: ") + error);
  }
  return bytes;
}

#else

namespace {
const char* const kNoPng =
    "this pxkt was built without PNG support (libpng was not found when it was built); "
    "install libpng-dev and rebuild, or use .ppm";
}

// Lets callers find out beforehand that DecodePng and EncodePng will throw whatever they are
// given.
bool PngAvailable() { return false; }

DecodedFrame DecodePng(const uint8_t*, size_t) { throw FormatError(kNoPng); }

std::vector<uint8_t> EncodePng(const PXKT_Image&) { throw FormatError(kNoPng); }

#endif

}  // namespace pxkt_io

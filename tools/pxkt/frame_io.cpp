/*
 * Turns a path or standard input into a FrameSet, and lists of images into raw, y4m, PNG or
 * numbered files. LoadFrames either leaves a file to LoadFrame, or reads it whole into a Bytes
 * buffer that LoadBytes recognises and parses. Raw and y4m buffers then pass to the set's Frame
 * without a copy, and FrameSet::View lends out pieces of it, so a set must outlive its views.
 * SaveFrames converts frames that the output cannot carry, then writes through WriteAll or hands
 * single files to SaveFrame.
 */
#include "frame_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "descriptor_tokens.h"
#include "picture_files.h"

namespace pxkt_cli {

namespace {

// A malloc'd buffer, so that a frame can take it over without a copy (PXKT_FreeImage frees
// it): a capture dump read whole is held once, not twice.
class Bytes {
 public:
  Bytes() = default;
  // Two copies would both free the same block in their destructors, so copying is ruled out.
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() { std::free(data_); }

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  // Room for `more` bytes after the end; returns where they go.
  uint8_t* Grow(size_t more) {
    // Capacity starts at 65536 and doubles until the request fits: an empty buffer asked for 70000
    // bytes gets 131072. The capacity is at least size_ throughout, so the subtractions cannot
    // wrap.
    if (capacity_ - size_ < more) {
      size_t capacity = capacity_ < (1u << 16) ? (1u << 16) : capacity_;
      while (capacity - size_ < more) {
        // One more doubling would wrap around size_t and the loop could not reach its goal.
        if (capacity > SIZE_MAX / 2) throw std::bad_alloc();
        capacity *= 2;
      }
      // The block may move, so pointers from an earlier Grow() or data() are stale after this. If
      // realloc fails, data_ still owns the old block and the destructor frees it.
      void* grown = std::realloc(data_, capacity);
      if (grown == nullptr) throw std::bad_alloc();
      data_ = static_cast<uint8_t*>(grown);
      capacity_ = capacity;
    }
    return data_ + size_;
  }
  // The count must fit in the room the last Grow() gave; nothing checks it here.
  void Added(size_t count) { size_ += count; }
  // Only shortens: a size beyond the current one changes nothing, and the block keeps its
  // capacity.
  void Truncate(size_t size) { size_ = std::min(size, size_); }
  // Passes ownership to the caller and leaves this object empty. A buffer that was never grown
  // yields a one-byte block, so the result is not null. Read size() first, since it is zero
  // afterwards.
  uint8_t* Release() {
    uint8_t* data = data_ != nullptr ? data_ : static_cast<uint8_t*>(std::malloc(1));
    if (data == nullptr) throw std::bad_alloc();
    data_ = nullptr;
    size_ = capacity_ = 0;
    return data;
  }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Appends everything up to the end of the input to `bytes`, and raises Failure when opening or
// reading fails.
void ReadAll(const std::string& path, Bytes& bytes) {
  const std::string name = path == "-" ? "standard input" : path;
  FILE* file = stdin;
  if (path != "-") {
    // A FIFO or device given as a frame would block or never end; only files are read.
    std::string problem;
    const int fd = OpenRegularFile(path, problem);
    if (fd < 0) throw Failure("cannot open " + path + ": " + problem);
    struct stat status {};
    // The buffer is sized for the whole file at once where its size is known.
    if (fstat(fd, &status) == 0 && status.st_size > 0) {
      // The size is only a starting point: the loop below reads to the end of the file whatever
      // fstat said. A file of 100000 bytes gets 131072 here and is read without another realloc.
      bytes.Grow(static_cast<size_t>(status.st_size) + 1);
    }
    // From here the stream owns the descriptor and fclose closes it; only when fdopen fails is it
    // still ours to close.
    file = fdopen(fd, "rb");
    if (file == nullptr) {
      close(fd);
      throw Failure("cannot open " + path + ": " + std::strerror(errno));
    }
  }
  const size_t block = 1 << 16;
  for (;;) {
    const size_t got = std::fread(bytes.Grow(block), 1, block, file);
    bytes.Added(got);
    // fread returns less than a block only at the end of the input or on an error; ferror tells
    // the two apart after the loop.
    if (got < block) break;
  }
  // The error flag is read before fclose, after which the stream may not be touched. Standard
  // input stays open because it was not opened here.
  const bool failed = std::ferror(file) != 0;
  if (file != stdin) std::fclose(file);
  if (failed) throw Failure("cannot read " + name);
}

// Releases the frame's old buffer, then copies only the parameter part of the image. The caller
// sets data and size straight afterwards.
void SetParameters(const PXKT_ImageParameters& params, Frame& frame) {
  PXKT_FreeImage(frame.get());
  static_cast<PXKT_ImageParameters&>(*frame.get()) = params;
}

// Gives the frame a copy of the bytes, in a buffer of its own that PXKT_FreeImage releases.
void Adopt(const PXKT_ImageParameters& params, const uint8_t* bytes, uint64_t size, Frame& frame) {
  // malloc(0) may return null, so at least one byte is asked for and null means failure alone. The
  // copy is finished before SetParameters releases the frame's former buffer.
  uint8_t* data = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
  if (data == nullptr) throw std::bad_alloc();
  if (size != 0) std::memcpy(data, bytes, size);
  SetParameters(params, frame);
  frame->data = data;
  frame->size = size;
}

// Hands the buffer itself to the frame.
void TakeOver(const PXKT_ImageParameters& params, Bytes& bytes, Frame& frame) {
  // The size is taken before Release(), which resets it to zero.
  const uint64_t size = bytes.size();
  uint8_t* data = bytes.Release();
  SetParameters(params, frame);
  frame->data = data;
  frame->size = size;
}

// Splits the buffer by the size one frame needs. With 100 bytes needed, 250 bytes give two frames
// and a leftover of 50; 60 bytes give one frame of 60.
void CountFrames(FrameSet& frames) {
  const int64_t required = PXKT_GetRequiredBufferSize(frames.whole.get());
  const uint64_t size = frames.whole->size;
  frames.frameBytes = size;
  frames.count = 1;
  // Covers an unknown size as well as a short or exact file. Testing for zero or less first keeps
  // a negative result from turning into a huge unsigned number and guards the division.
  if (required <= 0 || size <= static_cast<uint64_t>(required)) return;
  const uint64_t count = size / static_cast<uint64_t>(required);
  // Frame indexes are 32 bits wide; a count beyond that leaves the set as one frame of the whole
  // size.
  if (count > UINT32_MAX) return;
  frames.frameBytes = static_cast<uint64_t>(required);
  frames.count = static_cast<uint32_t>(count);
  frames.leftover = size % static_cast<uint64_t>(required);
}

// Sets the frame size and count from the stream's own structure, so CountFrames is not needed. A
// FormatError from the parser is caught in LoadBytes.
void LoadY4m(Bytes& bytes, const InputOptions& options, FrameSet& frames) {
  const pxkt_io::Y4mStream stream = pxkt_io::ParseY4m(bytes.data(), bytes.size());
  PXKT_ImageParameters params = stream.params;
  ApplyFrameOptions(options.frame, params);
  // The frames close up over the header and FRAME lines in place: each moves towards the
  // start, past bytes already taken.
  size_t packed = 0;
  for (size_t offset : stream.frameOffsets) {
    // Source and destination can overlap, so memcpy would not do. Frames of 100 bytes at offsets
    // 56 and 162 go to 0 and 100, and the first move overlaps itself from byte 56 to 99.
    std::memmove(bytes.data() + packed, bytes.data() + offset, stream.frameBytes);
    packed += stream.frameBytes;
  }
  // Drops the stale tail, so that the size the frame takes over is exactly the packed frames.
  bytes.Truncate(packed);
  TakeOver(params, bytes, frames.whole);
  frames.frameBytes = stream.frameBytes;
  frames.count = static_cast<uint32_t>(stream.frameOffsets.size());
  frames.kind = "y4m";
  frames.rate = stream.rate;
}

// Tries y4m, then PNG, then raw. Content or extension alone is enough for the first two, and both
// come before the format option, which therefore matters only for raw bytes.
void LoadBytes(const std::string& name, Bytes& bytes, const InputOptions& options,
               FrameSet& frames) {
  try {
    if (pxkt_io::LooksLikeY4m(bytes.data(), bytes.size()) || EndsWithNoCase(name, ".y4m")) {
      LoadY4m(bytes, options, frames);
      return;
    }
    if (pxkt_io::LooksLikePng(bytes.data(), bytes.size()) || EndsWithNoCase(name, ".png")) {
      const pxkt_io::DecodedFrame png = pxkt_io::DecodePng(bytes.data(), bytes.size());
      // The decoded bytes belong to a local vector that ends with this block, so the frame needs a
      // copy.
      Adopt(png.params, png.bytes.data(), png.bytes.size(), frames.whole);
      frames.kind = "png";
      CountFrames(frames);
      return;
    }
  } catch (const pxkt_io::FormatError& e) {
    throw Failure(name + ": " + e.what());
  }
  if (options.format.empty()) {
    throw Failure(name + ": a raw frame here needs its format: give --" + options.formatOption +
                  " DESCRIPTOR, such as --" + options.formatOption + " 1920x1080_yuv422p10le");
  }
  PXKT_ImageParameters params = ParseDescriptor(options.format, "--" + options.formatOption);
  // A descriptor may leave out the geometry, but raw bytes cannot be cut into frames without it.
  if (params.width == 0 || params.height == 0) {
    throw UsageError("--" + options.formatOption + " " + options.format +
                     " needs a geometry such as 1920x1080 for a raw frame");
  }
  ApplyFrameOptions(options.frame, params);
  // CountFrames would count an empty buffer as one frame, so it is refused here.
  if (bytes.size() == 0) throw Failure(name + ": the file is empty");
  TakeOver(params, bytes, frames.whole);
  CountFrames(frames);
}

// Puts the index before the extension: "out/pic.png" with 3 becomes "out/pic-0003.png". In
// "a.b/pic" the dot belongs to the directory, so the number goes at the end. Four digits are a
// minimum, not a limit.
std::string Numbered(const std::string& out, uint32_t index) {
  const size_t slash = out.find_last_of('/');
  size_t dot = out.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = out.size();
  char number[16];
  std::snprintf(number, sizeof number, "-%04u", index);
  return out.substr(0, dot) + number + out.substr(dot);
}

// Writes the head, then the images in order, each preceded by the frame tag for y4m. After a
// failed write the rest is skipped through `ok`.
void WriteAll(const std::string& path, const std::string& head,
              const std::vector<PXKT_Image>& images, bool y4m, Existing existing) {
  // Must come before fopen, whose "wb" mode empties an existing file.
  if (path != "-") CheckOutput(path, existing);
  FILE* file = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw Failure("cannot create " + path + ": " + std::strerror(errno));
  bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  for (const PXKT_Image& image : images) {
    if (y4m) ok = ok && std::fputs(pxkt_io::kY4mFrameTag, file) >= 0;
    ok = ok && std::fwrite(image.data, 1, image.size, file) == image.size;
  }
  // Buffered data may fail only at this point, so the result counts. The flush or close stands
  // left of `&& ok`, so it runs even after an earlier failure.
  ok = (file == stdout ? std::fflush(file) : std::fclose(file)) == 0 && ok;
  if (!ok) throw Failure("cannot write " + (path == "-" ? std::string("standard output") : path));
}

// A frame in `layout`: the image itself when it has it, else the library's conversion kept
// in `holder`.
const PXKT_Image& InLayout(const PXKT_Image& image, const PXKT_ImageParameters& layout,
                           const char* what, Frame& holder) {
  // SameFormat ignores colorimetry, which matters for YCbCr only, hence the extra test. The
  // reference returned points to `image` or into `holder`, so both must outlive its use.
  if (SameFormat(image, layout) &&
      (image.colorFormat != ColorFormat::YCbCr || image.colorimetry == layout.colorimetry)) {
    return image;
  }
  if (AllocateCleared(layout, holder) != PxktResult::kOk) {
    throw Failure(std::string("cannot allocate the ") + what);
  }
  const int32_t rc = PXKT_Convert(&image, holder.get());
  if (rc != PxktResult::kOk) {
    throw Failure(std::string("cannot convert the frame for the ") + what + ": " +
                  ConversionFailureText(rc, image, layout, false));
  }
  return *holder.get();
}

std::string SavePng(const std::string& path, const PXKT_Image& image, Existing existing) {
  if (!pxkt_io::PngAvailable())
    throw Failure(path + ": " + "this pxkt has no PNG support (built without libpng)");
  Frame holder;
  const PXKT_Image& picture = pxkt_io::PngCanHold(image)
                                  ? image
                                  : InLayout(image, PngLayoutFor(image), "PNG picture", holder);
  std::vector<uint8_t> bytes;
  try {
    // Encoding ends before WriteAll opens the output, so a picture that cannot be encoded leaves
    // an existing file as it was.
    bytes = pxkt_io::EncodePng(picture);
  } catch (const pxkt_io::FormatError& e) {
    throw Failure(path + ": " + e.what());
  }
  // Wraps the encoded bytes as an image so that WriteAll can write them. The vector keeps
  // ownership.
  PXKT_Image blob{};
  blob.data = bytes.data();
  blob.size = bytes.size();
  WriteAll(path, "", {blob}, false, existing);
  return path;
}

}  // namespace

// A shallow copy whose data points into `whole`: it must not be freed, and it is valid only while
// the set keeps its buffer. The index is not checked; SelectFrames does that.
PXKT_Image FrameSet::View(uint32_t index) const {
  PXKT_Image view = *whole.get();
  view.data = whole->data + uint64_t{index} * frameBytes;
  view.size = frameBytes;
  return view;
}

InputOptions InputOptionsOf(const Args& args, const std::string& formatOption) {
  InputOptions options;
  options.formatOption = formatOption;
  options.format = args.Value("--" + formatOption);
  options.frame = ParseFrameOptions(args);
  return options;
}

// Whether the file starts like a y4m stream or a PNG picture, whatever its name.
bool HoldsStreamOrPicture(const std::string& path) {
  // A file that cannot be opened answers false, which leaves LoadFrame to open it again and report
  // the reason.
  std::string problem;
  const int fd = OpenRegularFile(path, problem);
  if (fd < 0) return false;
  uint8_t head[16] = {};
  const ssize_t read = ::read(fd, head, sizeof head);
  close(fd);
  // A failed read returns -1 and counts as zero bytes, so neither test looks beyond what was read.
  const size_t got = read > 0 ? static_cast<size_t>(read) : 0;
  return pxkt_io::LooksLikeY4m(head, got) || pxkt_io::LooksLikePng(head, got);
}

void LoadFrames(const std::string& path, const InputOptions& options, KeySource& keys,
                FrameSet& frames) {
  frames.name = path == "-" ? "standard input" : path;
  // Evaluated left to right, so the file is opened for a look only when neither the options nor
  // the name settle it. A given format takes this route even if the file name has a descriptor of
  // its own.
  const bool own = path == "-" || !options.format.empty() || EndsWithNoCase(path, ".y4m") ||
                   EndsWithNoCase(path, ".png") || HoldsStreamOrPicture(path);
  if (!own) {
    LoadFrame(path, keys, frames.whole);
    ApplyFrameOptions(options.frame, *frames.whole.get());
    // Only a plain raw file is what ffmpeg's rawvideo input reads as it is.
    frames.kind = EndsWithNoCase(path, ".ppm")   ? "ppm"
                  : EndsWithNoCase(path, ".bmp") ? "bmp"
                  : IsContainerName(path)        ? "container"
                                                 : "raw";
    CountFrames(frames);
    return;
  }
  Bytes bytes;
  ReadAll(path, bytes);
  LoadBytes(path == "-" ? "standard input" : path, bytes, options, frames);
}

void LoadOneFrame(const Args& args, const std::string& path, const InputOptions& options,
                  KeySource& keys, Frame& frame) {
  FrameSet set;
  LoadFrames(path, options, keys, set);
  // With false, the first frame is picked when neither --frame nor --frames is given. Only the
  // start of the range is used.
  const uint32_t index = SelectFrames(args, set, false).first;
  // The index can only be 0 here, as SelectFrames refuses others. After the swap the set's
  // destructor releases whatever the frame held before.
  if (set.count == 1) {
    // The whole buffer is the frame: hand it over instead of copying it.
    std::swap(*frame.get(), *set.whole.get());
    return;
  }
  CopyFrame(set, index, frame);
}

void CopyFrame(const FrameSet& frames, uint32_t index, Frame& frame) {
  const PXKT_Image view = frames.View(index);
  Adopt(view, view.data, view.size, frame);
}

// For a file of 6 frames, "2:5" picks frames 2, 3 and 4, ":3" picks 0 to 2, and "4:" picks 4 and
// 5.
FrameRange SelectFrames(const Args& args, const FrameSet& frames, bool all) {
  FrameRange range;
  range.end = all ? frames.count : 1;
  if (args.Has("--frame") && args.Has("--frames")) {
    throw UsageError("--frame and --frames do not go together");
  }
  if (args.Has("--frame")) {
    range.first = ParseUnsigned(args.Value("--frame"), "--frame");
    range.end = range.first + 1;
  } else if (args.Has("--frames")) {
    const std::string text = args.Value("--frames");
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw UsageError("--frames takes A:B, not '" + text + "'");
    const std::string a = text.substr(0, colon), b = text.substr(colon + 1);
    range.first = a.empty() ? 0 : ParseUnsigned(a, "--frames");
    range.end = b.empty() ? frames.count : ParseUnsigned(b, "--frames");
    // Comes before the check against the count, so "5:" on a file of 3 frames is reported as
    // picking no frame.
    if (range.end <= range.first) {
      throw UsageError("--frames " + text + " picks no frame (A:B is frames A to B-1)");
    }
  }
  // Both ends need the test: a first frame of 4294967295 makes `first + 1` wrap to 0, which passes
  // the test on the end and is caught by the one on the start.
  if (range.end > frames.count || range.first >= frames.count) {
    throw Failure(frames.name + ": the file holds " + std::to_string(frames.count) + " frame" +
                  (frames.count == 1 ? "" : "s") + " (0 to " + std::to_string(frames.count - 1) +
                  "), not frame " + std::to_string(std::max(range.first, range.end - 1)));
  }
  return range;
}

// Refuses two cases: a single frame shorter than its format needs, and bytes left after the last
// whole frame.
void RequireWholeFrames(const std::string& path, const FrameSet& frames) {
  const std::string name = path == "-" ? "standard input" : path;
  const int64_t required = PXKT_GetRequiredBufferSize(frames.whole.get());
  if (frames.count == 1 && required > 0 && frames.whole->size < static_cast<uint64_t>(required)) {
    throw Failure(name + ": " + std::to_string(frames.whole->size) + " bytes, but one " +
                  DescriptorOf(*frames.whole.get()) + " frame needs " + std::to_string(required) +
                  "; the file is cut or its descriptor is wrong");
  }
  if (frames.leftover == 0) return;
  throw Failure(name + ": " + std::to_string(frames.whole->size) + " bytes are " +
                std::to_string(frames.count) + " frame" + (frames.count == 1 ? "" : "s") + " of " +
                std::to_string(frames.frameBytes) + " bytes and " +
                std::to_string(frames.leftover) +
                " bytes more; the file is cut or its descriptor is wrong");
}

// DescriptorOf's text leaves out the range, so limited YCbCr frames need the option spelt out as
// well.
std::string ReadBackHint(const PXKT_ImageParameters& params) {
  const bool limited = params.colorFormat == ColorFormat::YCbCr && params.fullRange == 0;
  return "; read it back with --format " + DescriptorOf(params) +
         (limited ? " --range limited" : "");
}

PXKT_ImageParameters Y4mLayoutFor(const PXKT_ImageParameters& params, uint32_t colorimetry) {
  PXKT_ImageParameters layout = params;
  layout.alignment = Alignment::LSB;
  const uint8_t bits = params.bitsPerComponent;
  // Rounds up to the next depth y4m carries, so no bits are lost: 9 becomes 10 and 14 becomes 16.
  layout.bitsPerComponent = bits <= 8 ? 8 : bits <= 10 ? 10 : bits <= 12 ? 12 : 16;
  if (params.colorFormat == ColorFormat::YOnly) {
    layout.order = PixelOrder::YOnly;
    return layout;
  }
  layout.packing = Packing::Planar;
  layout.order = PixelOrder::YCbCr;
  // Frames that are not YCbCr need a matrix to get there, so BT709 stands in when none is named.
  // YCbCr frames keep their sampling, and their colorimetry unless another is given.
  if (params.colorFormat != ColorFormat::YCbCr) {
    layout.colorFormat = ColorFormat::YCbCr;
    layout.sampling = Sampling::Sampling444;
    layout.colorimetry = colorimetry != Colorimetry::Unknown ? colorimetry : Colorimetry::BT709;
  } else if (colorimetry != Colorimetry::Unknown) {
    layout.colorimetry = colorimetry;
  }
  return layout;
}

// Depths of 9 bits and more go to 16. Colorimetry is cleared because the result is RGB; the matrix
// comes from the source frame during conversion.
PXKT_ImageParameters PngLayoutFor(const PXKT_ImageParameters& params) {
  PXKT_ImageParameters layout = params;
  layout.bitsPerComponent = params.bitsPerComponent <= 8 ? 8 : 16;
  layout.colorFormat = ColorFormat::RGB;
  layout.colorimetry = Colorimetry::Unknown;
  layout.sampling = Sampling::Sampling444;
  layout.packing = Packing::Packed;
  layout.order = PixelOrder::RGB;
  layout.alignment = Alignment::LSB;
  return layout;
}

std::string SaveFrames(const std::string& out, OutputKind kind, bool encrypt, bool plainName,
                       KeySource& keys, const std::vector<PXKT_Image>& images,
                       const std::string& rate, Existing existing) {
  const bool toStdout = out == "-";
  const size_t count = images.size();
  // Checked before any output is opened, so a refused combination writes nothing.
  if ((toStdout || plainName || count > 1) && encrypt) {
    throw UsageError(
        "--encrypt writes one frame to a named container file, not standard output, a plain "
        "name or a sequence");
  }
  if (kind == OutputKind::Y4m) {
    // Frames in another layout are converted to the planar one y4m carries.
    std::vector<Frame> holders(count);
    // These are shallow copies that point into `images` or `holders`; the holders must therefore
    // live until WriteAll returns.
    std::vector<PXKT_Image> planar;
    for (size_t i = 0; i < count; ++i) {
      planar.push_back(pxkt_io::Y4mCanHold(images[i])
                           ? images[i]
                           : InLayout(images[i], Y4mLayoutFor(images[i], Colorimetry::Unknown),
                                      "y4m stream", holders[i]));
    }
    try {
      // The header describes the first frame only, so all frames must share its parameters. It is
      // built before WriteAll starts, so a FormatError leaves the output untouched.
      WriteAll(out, pxkt_io::Y4mHeader(planar[0], rate), planar, true, existing);
    } catch (const pxkt_io::FormatError&) {
      throw Failure("y4m carries planar YCbCr or grey frames of 8, 10, 12 or 16 bits, not " +
                    DescribeFormat(planar[0]) + "; convert with --to first");
    }
    const std::string name = toStdout ? "standard output (y4m)" : out;
    if (SameFormat(planar[0], images[0])) return name;
    return name + ", as " + FormatDescriptorOf(planar[0]);
  }
  // Raw frames go back to back into one file, named after the first image's descriptor unless the
  // name is to stay plain. A single raw frame under an ordinary name falls through to SaveFrame
  // below.
  if (kind == OutputKind::Raw && (toStdout || plainName || count > 1)) {
    std::string path = out;
    if (!toStdout && !plainName) path = RawNameFor(out, images[0], false);
    WriteAll(path, "", images, false, existing);
    if (toStdout) return "standard output (raw)";
    return path;
  }
  std::string written;
  for (size_t i = 0; i < count; ++i) {
    const std::string path = count > 1 ? Numbered(out, static_cast<uint32_t>(i)) : out;
    if (toStdout && kind != OutputKind::Png) {
      throw UsageError("standard output takes raw, y4m or PNG data, not BMP or PPM files");
    }
    // SaveFrame gets only BMP, PPM and single raw frames from here; it sends PNG and y4m back to
    // this function, so the two do not call each other in circles.
    const std::string one = kind == OutputKind::Png
                                ? SavePng(path, images[i], existing)
                                : SaveFrame(path, kind, encrypt, keys, images[i], existing);
    if (i == 0) written = toStdout ? "standard output (png)" : one;
    // Three pictures are reported as the first name " to " the last, such as "a-0000.png to
    // a-0002.png".
    if (i + 1 == count && count > 1) written += " to " + one;
  }
  return written;
}

}  // namespace pxkt_cli

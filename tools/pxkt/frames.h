// Frames on the command line: descriptors, loading, saving by the output name, and the
// conversion step that convert, pattern and demo share.
#pragma once

#include <cstdint>
#include <string>

#include "cli.h"
#include "key_file.h"
#include "pxkt.h"

namespace pxkt_cli {

// --colorimetry and --range: what raw file names and descriptors may leave open.
struct FrameOptions {
  uint32_t colorimetry = Colorimetry::Unknown;  // Unknown: not given
  int fullRange = -1;                           // -1: not given
};

// Reads --colorimetry bt601|bt709|bt2020 and --range full|limited|pc|tv; UsageError otherwise.
FrameOptions ParseFrameOptions(const Args& args);

// Gives a YCbCr or Y-only frame the colorimetry it lacks and a YCbCr frame the range asked for.
void ApplyFrameOptions(const FrameOptions& options, PXKT_ImageParameters& params);

// Raises Failure when a conversion between the two would run with an unknown colorimetry on
// its YCbCr or Y-only side, which the library answers with black pixels and success.
void RequireColorimetry(const PXKT_ImageParameters& source, const PXKT_ImageParameters& destination,
                        const std::string& what);

// The help lines of --colorimetry and --range.
extern const char* const kFrameOptionsHelp;

// Owns a frame whose buffer the library allocated; released with PXKT_FreeImage.
class Frame {
 public:
  Frame();
  ~Frame();
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  PXKT_Image* get() { return &image_; }
  const PXKT_Image* get() const { return &image_; }
  PXKT_Image* operator->() { return &image_; }
  const PXKT_Image* operator->() const { return &image_; }

 private:
  PXKT_Image image_;
};

// The parameters a descriptor such as 1920x1080_rgb_8bpc_Packed_RGB_LSB names, read by the
// library's file-name parser; brackets around it are optional. `what` names the option in
// errors. Raises UsageError for text the parser does not read as a frame format.
PXKT_ImageParameters ParseDescriptor(const std::string& text, const std::string& what);

// The library's descriptor of the parameters without brackets, as the tool takes it back
// ("QVATXHi" for the spaced order names, so that a shell keeps it one word), or "" when it
// has none.
std::string DescriptorOf(const PXKT_ImageParameters& params);
// The same without the geometry: the format alone, as `formats` lists it.
std::string FormatDescriptorOf(const PXKT_ImageParameters& params);
// The same without the colorimetry: what selects a conversion, as `formats --from` takes it.
std::string KeyDescriptorOf(const PXKT_ImageParameters& params);
// "YCbCr 4:2:2, 10 bits, BT.709, Packed, order "CbY0CrY1", LSB": the format alone.
std::string DescribeFormat(const PXKT_ImageParameters& params);
// "1920 x 1080, YCbCr 4:2:2, 10 bits, BT.709, Packed, order "CbY0CrY1", LSB, full range".
std::string Describe(const PXKT_ImageParameters& params);

bool SameFormat(const PXKT_ImageParameters& a, const PXKT_ImageParameters& b);

// Loads a frame file (raw frame named by its descriptor, PPM, or container); raises Failure
// with the result code and a hint, or with the library's raised error, prefixed by the path.
void LoadFrame(const std::string& path, KeySource& keys, Frame& frame);

enum class OutputKind { Bmp, Ppm, Raw, Png, Y4m };

// By the name's extension: .bmp, .ppm, .png, .y4m, and raw frames for .bin, .yuv, .binc, a
// descriptor or no extension; `type` ("bmp", "ppm", "png", "y4m", "raw" or empty) overrides
// the name. Raises UsageError for an extension it does not know.
OutputKind OutputKindOf(const std::string& path, const std::string& type);

// What SaveFrame does with a file that is already there.
enum class Existing { Note, Keep, Replace };

// What --no-clobber asks of the command's outputs.
Existing ExistingOf(const Args& args);

// Raises Failure for an existing file with Existing::Keep and prints a note on stderr with
// Existing::Note.
void CheckOutput(const std::string& path, Existing existing);

// Saves the frame and returns the name the library wrote. Raw frames get their descriptor in
// the name (an old descriptor and a .bin/.yuv ending of `path` are dropped first) and become
// containers with `encrypt`.
std::string SaveFrame(const std::string& path, OutputKind kind, bool encrypt, KeySource& keys,
                      const Frame& frame, Existing existing = Existing::Note);
std::string SaveFrame(const std::string& path, OutputKind kind, bool encrypt, KeySource& keys,
                      const PXKT_Image& image, Existing existing = Existing::Note);
// The name a raw frame saved as `path` gets.
std::string RawNameFor(const std::string& path, const PXKT_ImageParameters& params, bool encrypt);

// The text as one POSIX shell word: as it is when it holds only safe characters, else in
// single quotes.
std::string ShellWord(const std::string& text);

// PXKT_AllocImage with the buffer cleared.
int32_t AllocateCleared(const PXKT_ImageParameters& parameters, Frame& frame);

// Allocates `destination` with the parameters and converts `source` into it, with the
// three-tap filter when asked; the result code of the conversion and its time in ms.
int32_t ConvertImage(const PXKT_Image& source, const PXKT_ImageParameters& parameters,
                     bool threeTap, Frame& destination, double& milliseconds);
int32_t ConvertFrame(const Frame& source, const PXKT_ImageParameters& parameters, bool threeTap,
                     Frame& destination, double& milliseconds);

// The conversion failure as a person can act on it, e.g. the formats command to run for -4.
std::string ConversionFailureText(int32_t code, const PXKT_Image& source,
                                  const PXKT_ImageParameters& destination, bool threeTap);

// For a limited-range YCbCr frame saved raw: the remark that its name cannot say so.
std::string RangeNote(const PXKT_ImageParameters& params, OutputKind kind);

// Why a frame of these parameters cannot be handled at all, or "" when it is inside the library's
// limits.
std::string LimitsHint(const PXKT_ImageParameters& params);

// The base name of a frame file without its directory, descriptor and extension.
std::string FrameStem(const std::string& path);

}  // namespace pxkt_cli

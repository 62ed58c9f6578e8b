/*
 * Connects the command line to the library for single frames: it parses and prints descriptors,
 * loads, converts and saves, and turns result codes into messages a user can act on. A Frame owns
 * its image buffer and frees it on destruction. ParseDescriptor checks typed descriptors strictly,
 * since the library's parser skips what it does not know. LoadFrame and SaveFrame clear errno
 * before the library call and save it at once after, so that a refusal by the system can be told
 * in its own words. Wrong options raise UsageError, and other problems raise Failure.
 */
#include "frames.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "bmp_reader.h"
#include "cli.h"
#include "descriptor_tokens.h"
#include "files/file_name_descriptor.h"
#include "frame_io.h"
#include "model/image_model.h"

namespace pxkt_cli {

namespace {

// Both tables are indexed by the enum value, so their order must follow the enums.
const char* const kColorFormatNames[] = {"unknown colour format", "RGB", "YCbCr", "raw", "Y-only"};
const char* const kSamplingNames[] = {"", "4:4:4", "4:2:2", "4:2:0"};

// The array's length is deduced, so a value outside the table prints as "value 7" instead of
// reading past the end.
template <size_t N>
std::string NameOf(const char* const (&names)[N], uint32_t value) {
  return value < N ? names[value] : "value " + std::to_string(value);
}

// Compares geometry, range and colorimetry on top of what SameFormat covers. ParseDescriptor uses
// it to see whether a token changed anything.
bool SameParameters(const PXKT_ImageParameters& a, const PXKT_ImageParameters& b) {
  return a.width == b.width && a.height == b.height && a.fullRange == b.fullRange &&
         a.colorimetry == b.colorimetry && SameFormat(a, b);
}

// The descriptor parser reads each number as a signed 32-bit one.
constexpr char kNumberBeyondNames[] =
    "a number in the descriptor is 2147483648 or more, which a descriptor cannot carry";

// Whether `path`'s descriptor holds such a number: the loader then refuses the name.
bool NamesANumberBeyondDescriptors(const std::string& path) {
  // Only the exception matters; the parsed record is dropped. out_of_range must be caught before
  // std::exception, its base class, or it would not be told apart.
  try {
    PXKT_ExtractImageParams(path.c_str());
  } catch (const std::out_of_range&) {
    return true;
  } catch (const std::exception&) {
  }
  return false;
}

// The library parses file names, not bare descriptors, so the text is wrapped in a made-up name.
// An empty descriptor is allowed and yields the default record.
PXKT_ImageParameters ExtractFromName(const std::string& descriptor, const std::string& what) {
  try {
    return PXKT_ExtractImageParams(("pxkt[" + descriptor + "].bin").c_str());
  } catch (const std::out_of_range&) {
    throw UsageError(what + " " + descriptor + ": " + kNumberBeyondNames);
  } catch (const std::exception& e) {
    throw UsageError(what + " " + descriptor + ": " + e.what());
  }
}

// Names of the form stem[descriptor]: the descriptor is the last bracketed group of the last
// path component.
size_t LastComponentStart(const std::string& path) {
  // "a/b/c.bin" gives 4, and a path without a slash gives 0. For a path that ends in a slash the
  // result equals its length, meaning an empty last component.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string StripDescriptorAndExtension(std::string name, const char* const* extensions,
                                        size_t extensionCount) {
  // Repeats until nothing more comes off, as endings and descriptors can be stacked: with ".bin"
  // listed, "shot[A].bin[B].bin" becomes "shot[A].bin" after one pass and "shot" after the next.
  for (bool changed = true; changed;) {
    changed = false;
    const size_t start = LastComponentStart(name);
    for (size_t i = 0; i < extensionCount; ++i) {
      const std::string ext = extensions[i];
      // Strictly longer, so a component that is nothing but the extension, such as ".bin", keeps
      // its name.
      if (name.size() - start > ext.size() && EndsWithNoCase(name, ext)) {
        name.resize(name.size() - ext.size());
        changed = true;
        break;
      }
    }
    const size_t open = name.find_last_of('[');
    // The bracket must open within the last component: "a[b/c]" stays whole, as cutting there
    // would remove part of the directory.
    if (!name.empty() && name.back() == ']' && open != std::string::npos && open >= start) {
      name.resize(open);
      changed = true;
    }
  }
  return name;
}

// The parameters a raw frame's name carries; the default record when it carries none.
PXKT_ImageParameters NamedParameters(const std::string& path) {
  // Serves the hints in error messages, where a name that does not parse must not raise a second
  // error.
  try {
    return PXKT_ExtractImageParams(path.c_str());
  } catch (const std::exception&) {
    return PXKT_ExtractImageParams("");
  }
}

// Why the library could not write `path`: errno as the save left it, or the kind of file.
std::string WriteProblem(const std::string& path, int error) {
  // The kind of file is looked at before errno, because "not a regular file" explains a directory
  // or device better than the code left by the save.
  struct stat info;
  if (!path.empty() && stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return "not a regular file";
  }
  return error != 0 ? std::strerror(error) : "the file cannot be created or written";
}

std::string LoadHint(const std::string& path, int32_t code) {
  if (EndsWithNoCase(path, ".ppm")) {
    return code == PxktResult::kErrHasBuffer ? "; it is not a P6 or P3 PPM file the library reads"
                                             : "";
  }
  // Goes from the most specific cause to the most general: a number too large for the parser, then
  // a frame beyond the limits, then a name without a usable descriptor.
  if (code == PxktResult::kErrMismatch) {
    if (NamesANumberBeyondDescriptors(path)) return std::string("; ") + kNumberBeyondNames;
    const std::string limits = LimitsHint(NamedParameters(path));
    if (!limits.empty()) return limits;
    return "; a raw frame's name needs a descriptor such as "
           "frame[1920x1080_rgb_8bpc_Packed_RGB_LSB].bin, or give its format with --format "
           "(convert: --from)";
  }
  return "";
}

// Empty when the size fits or the library cannot tell it, so callers can append the result without
// a test.
std::string SizeHint(const PXKT_Image& source) {
  const int64_t required = PXKT_GetRequiredBufferSize(&source);
  if (required < 0 || source.size == static_cast<uint64_t>(required)) return "";
  return "; the frame holds " + std::to_string(source.size) + " bytes but its format needs " +
         std::to_string(required);
}

// RGB is left out because it needs no matrix of its own.
bool NeedsColorimetry(const PXKT_ImageParameters& p) {
  return (p.colorFormat == ColorFormat::YCbCr || p.colorFormat == ColorFormat::YOnly) &&
         p.colorimetry == Colorimetry::Unknown;
}

}  // namespace

// The words listed here are the ones ParseFrameOptions accepts; a change to one needs the other.
const char* const kFrameOptionsHelp =
    "  --colorimetry C  bt601, bt709 or bt2020: for YCbCr and Y-only frames whose name or\n"
    "                   descriptor names no colorimetry\n"
    "  --range R        full (or pc) or limited (or tv): the quantisation of the YCbCr\n"
    "                   frames; raw file names do not carry it, so they read as full\n";

FrameOptions ParseFrameOptions(const Args& args) {
  FrameOptions options;
  if (args.Has("--colorimetry")) {
    // Compared in lower case, so BT709 is accepted too, while the error message quotes the value
    // as typed.
    const std::string value = Lower(args.Value("--colorimetry"));
    if (value == "bt601") {
      options.colorimetry = Colorimetry::BT601;
    } else if (value == "bt709") {
      options.colorimetry = Colorimetry::BT709;
    } else if (value == "bt2020") {
      options.colorimetry = Colorimetry::BT2020;
    } else {
      throw UsageError("--colorimetry must be bt601, bt709 or bt2020, not '" +
                       args.Value("--colorimetry") + "'");
    }
  }
  if (args.Has("--range")) {
    const std::string value = Lower(args.Value("--range"));
    if (value == "full" || value == "pc") {
      options.fullRange = 1;
    } else if (value == "limited" || value == "tv") {
      options.fullRange = 0;
    } else {
      throw UsageError("--range must be full, limited, pc or tv, not '" + args.Value("--range") +
                       "'");
    }
  }
  // An option that was not given keeps its default, which ApplyFrameOptions must be able to tell
  // from a choice: for the range, any negative value means not given.
  return options;
}

// Colorimetry only fills a gap: a name with BT709 keeps it even under --colorimetry bt601. A given
// range, in contrast, replaces the one in the record, but for YCbCr frames only.
void ApplyFrameOptions(const FrameOptions& options, PXKT_ImageParameters& params) {
  if (NeedsColorimetry(params)) params.colorimetry = options.colorimetry;
  if (params.colorFormat == ColorFormat::YCbCr && options.fullRange >= 0) {
    params.fullRange = static_cast<uint8_t>(options.fullRange);
  }
}

void RequireColorimetry(const PXKT_ImageParameters& source, const PXKT_ImageParameters& destination,
                        const std::string& what) {
  // Only the matrix between RGB and YCbCr (or luma) needs the colorimetry.
  if ((source.colorFormat == ColorFormat::RGB) == (destination.colorFormat == ColorFormat::RGB)) {
    return;
  }
  // When both sides lack a colorimetry, the source is the one named in the message.
  const bool sourceLacks = NeedsColorimetry(source);
  if (!sourceLacks && !NeedsColorimetry(destination)) return;
  const PXKT_ImageParameters& lacking = sourceLacks ? source : destination;
  throw Failure(what + ": the " + std::string(sourceLacks ? "source" : "destination") + " " +
                FormatDescriptorOf(lacking) +
                " has no colorimetry, and converting without one gives black pixels; give "
                "--colorimetry bt709 (or bt601, bt2020), or a BT709 token in the descriptor");
}

std::string LimitsHint(const PXKT_ImageParameters& params) {
  // Without a colour format the record does not describe a frame, so its size says nothing about
  // limits. Callers take an empty result as no hint.
  if (params.colorFormat == ColorFormat::Unknown || pxkt::InsideDataModel(params)) return "";
  return "; a " + std::to_string(params.width) + "x" + std::to_string(params.height) +
         " frame of this format is beyond the library's limits (at most 4294967295 pixels and "
         "2147483647 bytes)";
}

// Zeroed fields would mean limited range, so full range is set explicitly as the starting value.
Frame::Frame() : image_{} { image_.fullRange = 1; }

// Frees the buffer whoever filled the image, so anything stored in a Frame must be memory that
// PXKT_FreeImage can release.
Frame::~Frame() { PXKT_FreeImage(&image_); }

// Checks in three stages: the shape of the text, each token by itself, then the fields left out.
// All problems raise UsageError, with `what` naming the option that held the text.
PXKT_ImageParameters ParseDescriptor(const std::string& text, const std::string& what) {
  std::string body = text;
  // Accepts the descriptor with its brackets, as copied from a file name.
  if (body.size() >= 2 && body.front() == '[' && body.back() == ']') {
    body = body.substr(1, body.size() - 2);
  }
  const std::string example = "such as 1920x1080_rgb_8bpc_Packed_RGB_LSB";
  if (body.empty()) throw UsageError(what + " needs a descriptor " + example);
  // Inner brackets would mix with the pair ExtractFromName adds and change which group the library
  // reads.
  if (body.find_first_of("[]") != std::string::npos) {
    throw UsageError(what + " " + text + ": a descriptor has no brackets inside");
  }
  body = CanonicalDescriptor(body, what == "--to");
  const PXKT_ImageParameters params = ExtractFromName(body, what);
  // The parser skips what it does not know, so a mistyped token would silently change the
  // format; each token must change the record on its own ("Unknown" names the zero values).
  const PXKT_ImageParameters defaults = ExtractFromName("", what);
  // The bound includes body.size() so that a trailing underscore yields one last empty token. For
  // "rgb_8bpc" the tokens start at 0 and 4, then begin becomes 9 and the loop ends.
  for (size_t begin = 0; begin <= body.size();) {
    size_t end = body.find('_', begin);
    if (end == std::string::npos) end = body.size();
    const std::string token = body.substr(begin, end - begin);
    begin = end + 1;
    // An empty token or one for a zero value would leave the record equal to the defaults and fail
    // the test below, so such tokens are passed over.
    if (token.empty() || token.back() == '-' ||
        (token.size() >= 7 && token.compare(token.size() - 7, 7, "Unknown") == 0)) {
      continue;
    }
    // Parsed alone, a known token such as 8bpc sets a field and differs from the defaults. A token
    // the parser skips leaves them unchanged and is refused by name.
    if (SameParameters(ExtractFromName(token, what), defaults)) {
      throw UsageError(what + " " + text + ": '" + token +
                       "' is not a descriptor token (`pxkt formats` lists the formats)");
    }
  }
  // Each field left out is named, so that the user knows what to add; a typed "Unknown"
  // stands for the zero value on purpose (raw_10bpc_Packed_TalvikRaw_Unknown).
  const bool unknownTyped = ("_" + body + "_").find("_Unknown_") != std::string::npos;
  // The library writes packing 0 as an empty token ("yuv420_8bpc__YCbCr_LSB").
  const bool packingLeftEmpty = body.find("__") != std::string::npos;
  std::vector<std::string> missing;
  if (params.colorFormat == ColorFormat::Unknown) {
    missing.push_back("colour format (rgb, yuv444, yuv422, yuv420, raw or y-only)");
  }
  if (params.bitsPerComponent == 0) missing.push_back("depth (such as 8bpc or 10bpc)");
  // A typed Unknown may stand for any of these three fields, so none of them is demanded then.
  // Colour format and depth stay required in any case.
  if (!unknownTyped) {
    if (params.packing == Packing::Unknown && !packingLeftEmpty) {
      missing.push_back("packing (Packed or Planar)");
    }
    if (params.order == PixelOrder::Unknown) {
      missing.push_back("component order (such as RGB, YCbCr, CbY0CrY1 or QVARX)");
    }
    if (params.alignment == Alignment::Unknown) missing.push_back("alignment (LSB or MSB)");
  }
  if (!missing.empty()) {
    std::string fields;
    for (size_t i = 0; i < missing.size(); ++i) {
      // Builds the list as a sentence: two gaps read "names no A and no B", three read "names no
      // A, no B and no C".
      fields += (i == 0 ? "" : i + 1 == missing.size() ? " and no " : ", no ") + missing[i];
    }
    throw UsageError(what + " " + text + " names no " + fields + "; give one " + example +
                     " (`pxkt formats --tokens` lists the tokens)");
  }
  return params;
}

std::string DescriptorOf(const PXKT_ImageParameters& params) {
  return Typable(pxkt::DescriptorBody(params));
}

std::string FormatDescriptorOf(const PXKT_ImageParameters& params) {
  return Typable(pxkt::FormatDescriptorBody(params));
}

// Clears the colorimetry on a copy, so that the `pxkt formats --from` hints name the pixel layout
// without it.
std::string KeyDescriptorOf(const PXKT_ImageParameters& params) {
  PXKT_ImageParameters key = params;
  key.colorimetry = Colorimetry::Unknown;
  return FormatDescriptorOf(key);
}

// Leaves out sampling, colorimetry and packing when they are unset, but prints order and alignment
// even then. Values outside the name tables appear as numbers through NameOf.
std::string DescribeFormat(const PXKT_ImageParameters& p) {
  std::string text = NameOf(kColorFormatNames, p.colorFormat);
  if ((p.colorFormat == ColorFormat::RGB || p.colorFormat == ColorFormat::YCbCr) &&
      p.sampling != Sampling::Unspecified) {
    text += " " + NameOf(kSamplingNames, p.sampling);
  }
  text += ", " + std::to_string(p.bitsPerComponent) + " bits";
  if (p.colorimetry != Colorimetry::Unknown) {
    text += ", " + NameOf(kColorimetryLongNames, p.colorimetry);
  }
  if (p.packing != Packing::Unknown) text += ", " + NameOf(kPackingLongNames, p.packing);
  text += ", order \"" + NameOf(kPixelOrderNames, p.order) + "\"";
  return text + ", alignment " + NameOf(kAlignmentNames, p.alignment);
}

std::string Describe(const PXKT_ImageParameters& p) {
  return std::to_string(p.width) + " x " + std::to_string(p.height) + ", " + DescribeFormat(p) +
         (p.fullRange != 0 ? ", full range" : ", limited range");
}

// Covers the layout of the samples only. Geometry, range and colorimetry are left out, so callers
// that depend on them compare them separately, as InLayout does for colorimetry.
bool SameFormat(const PXKT_ImageParameters& a, const PXKT_ImageParameters& b) {
  return a.bitsPerComponent == b.bitsPerComponent && a.colorFormat == b.colorFormat &&
         a.sampling == b.sampling && a.packing == b.packing && a.order == b.order &&
         a.alignment == b.alignment;
}

void LoadFrame(const std::string& path, KeySource& keys, Frame& frame) {
  if (EndsWithNoCase(path, ".bmp")) {
    LoadBmp(path, frame);
    return;
  }
  // The key is asked for before the file is opened, so a missing key is reported first.
  if (IsContainerName(path)) keys.Require("reading the container " + path);
  std::string problem;
  // Opened only to get the system's reason and to turn away anything but a regular file; the
  // library then opens the path itself.
  const int probe = OpenRegularFile(path, problem);
  if (probe < 0) throw Failure("cannot open " + path + ": " + problem);
  close(probe);
  int32_t rc = 0;
  // The library call may leave errno alone on success or on its own errors, so it starts at zero;
  // a value found afterwards came from this load.
  errno = 0;
  try {
    rc = PXKT_LoadFromFile(path.c_str(), frame.get());
  } catch (const std::exception& e) {
    throw Failure(path + ": " + e.what());
  }
  // Kept at once, since the calls that follow may overwrite errno.
  const int loadError = errno;
  // A read that the system refused (a directory, an I/O error) says so in its own words.
  if (rc == PxktResult::kErrHasBuffer && loadError != 0 && !EndsWithNoCase(path, ".ppm")) {
    throw Failure("cannot read " + path + ": " + std::strerror(loadError));
  }
  // By now errno has nothing better to say, so the code is explained with a hint drawn from the
  // file name.
  if (rc < 0) throw Failure(path + ": " + CodeText(rc) + LoadHint(path, rc));
}

// An explicit type wins over the name; without one the extension decides, and a name without an
// extension means raw. An unknown extension is an error rather than a silent raw file.
OutputKind OutputKindOf(const std::string& path, const std::string& type) {
  static const std::pair<const char*, OutputKind> kKinds[] = {{"bmp", OutputKind::Bmp},
                                                              {"ppm", OutputKind::Ppm},
                                                              {"png", OutputKind::Png},
                                                              {"y4m", OutputKind::Y4m},
                                                              {"raw", OutputKind::Raw}};
  for (const auto& [name, kind] : kKinds) {
    if (type == name) return kind;
  }
  if (!type.empty()) {
    throw UsageError("--type must be bmp, ppm, png, y4m or raw, not '" + type + "'");
  }
  const std::string name = path.substr(LastComponentStart(path));
  const size_t dot = name.find_last_of('.');
  const size_t close = name.find_last_of(']');
  // A leading dot as in ".hidden" starts a name, not an extension, and a dot before the last "]"
  // belongs to the descriptor, as in "clip[4x4_BT.709]".
  if (dot == std::string::npos || dot == 0 || (close != std::string::npos && dot < close)) {
    return OutputKind::Raw;
  }
  const std::string extension = name.substr(dot + 1);
  for (const auto& [known, kind] : kKinds) {
    // The same ending and the same length together make a comparison without case: "PNG" matches,
    // "xpng" does not.
    if (EndsWithNoCase(extension, known) && extension.size() == std::strlen(known)) return kind;
  }
  for (const char* raw : {"bin", "yuv", "binc"}) {
    if (EndsWithNoCase(extension, raw) && extension.size() == std::strlen(raw)) {
      return OutputKind::Raw;
    }
  }
  throw UsageError("unable to choose an output format for '" + path + "': ." + extension +
                   " is none of .png, .y4m, .ppm, .bmp, .bin, .yuv or .binc (--type sets it)");
}

namespace {

// The base name a raw save hands the library: `path` without an old descriptor or raw ending,
// and "frame" where nothing of the name is left.
std::string RawTarget(const std::string& path) {
  static const char* const kRawEndings[] = {".binc", ".bin", ".yuv"};
  std::string target = StripDescriptorAndExtension(path, kRawEndings, std::size(kRawEndings));
  // "out/[x].bin" loses its ending and its descriptor and leaves "out/", which becomes
  // "out/frame".
  if (target.size() == LastComponentStart(target)) target += "frame";
  return target;
}

}  // namespace

std::string RawNameFor(const std::string& path, const PXKT_ImageParameters& params, bool encrypt) {
  // SaveFrame checks and reports this name, while the library is given RawTarget's, so the two
  // must lead to the same file.
  std::string written = PXKT_GenerateFileName(RawTarget(path).c_str(), &params);
  if (encrypt) {
    const size_t dot = written.find_last_of('.');
    // Cuts the ending to make way for ".binc", but only at a dot in the last component, so a dot
    // in a directory name is left alone.
    if (dot != std::string::npos && dot >= LastComponentStart(written)) written.resize(dot);
    written += ".binc";
  }
  return written;
}

Existing ExistingOf(const Args& args) {
  return args.Has("--no-clobber") ? Existing::Keep : Existing::Note;
}

// Must run before the output is opened for writing. Keep raises Failure, Replace says nothing, and
// the default leaves a note on standard error, away from frame data on standard output.
void CheckOutput(const std::string& path, Existing existing) {
  if (existing == Existing::Replace || access(path.c_str(), F_OK) != 0) return;
  if (existing == Existing::Keep) {
    throw Failure(path + " exists; --no-clobber keeps it, so nothing was written");
  }
  std::fprintf(stderr, "pxkt: note: replacing the existing file %s\n", path.c_str());
}

std::string SaveFrame(const std::string& path, OutputKind kind, bool encrypt, KeySource& keys,
                      const Frame& frame, Existing existing) {
  return SaveFrame(path, kind, encrypt, keys, *frame.get(), existing);
}

std::string SaveFrame(const std::string& path, OutputKind kind, bool encrypt, KeySource& keys,
                      const PXKT_Image& image, Existing existing) {
  // SaveFrames writes these two kinds itself, so this does not come back here. The rate is a fixed
  // 25:1, as a single frame brings none.
  if (kind == OutputKind::Png || kind == OutputKind::Y4m) {
    if (encrypt) throw UsageError("--encrypt writes raw frames only, not PNG or y4m files");
    return SaveFrames(path, kind, false, false, keys, {image}, "25:1", existing);
  }
  if (encrypt && kind != OutputKind::Raw) {
    throw UsageError("--encrypt writes raw frames only, not BMP or PPM files");
  }
  if (kind != OutputKind::Raw) {
    // BMP and PPM files hold RGB, so a copy marked as RGB stands for the destination in the
    // colorimetry check. An image that is RGB already passes.
    PXKT_ImageParameters rgb = image;
    rgb.colorFormat = ColorFormat::RGB;
    RequireColorimetry(image, rgb, "cannot save " + path);
  }
  if (encrypt) keys.Require("--encrypt");
  // `target` is what the library receives and `written` the name it ends up using; they differ
  // where an ending or a descriptor is added.
  std::string target = path;
  std::string written = path;
  uint32_t fileType = FileType::FileTypeRaw;
  if (kind == OutputKind::Bmp) {
    fileType = FileType::FileTypeBmp;
    // The BMP writer appends ".bmp" unless the name holds it in lower case.
    if (path.size() < 4 || path.find(".bmp") == std::string::npos) written += ".bmp";
  } else if (kind == OutputKind::Ppm) {
    fileType = FileType::FileTypePpm;
    // Any case of the ending counts here, unlike for BMP: "shot.PPM" keeps its name, while
    // "shot.BMP" is expected as "shot.BMP.bmp".
    if (!EndsWithNoCase(path, ".ppm")) written += ".ppm";
  } else {
    target = RawTarget(path);
    written = RawNameFor(path, image, encrypt);
  }
  // Needs the final name, so it waits until the branches above have settled it, and it precedes
  // the save, which would replace the file.
  CheckOutput(written, existing);
  int32_t rc = 0;
  int error = 0;
  try {
    errno = 0;
    rc = PXKT_SaveToFile(target.c_str(), &image, fileType, encrypt ? 1 : 0);
    // Saved before anything else runs, because building a message can change errno.
    error = errno;
  } catch (const std::exception& e) {
    throw Failure("cannot save " + path + ": " + e.what());
  }
  // A write the system refused is told in the system's own words.
  if (rc == PxktResult::kErrHasBuffer) {
    throw Failure("cannot save " + written + ": " + WriteProblem(written, error));
  }
  if (rc < 0) {
    std::string hint;
    // Each code gets the hint that fits it; for the remaining ones a wrong buffer size is the
    // likely cause, and SizeHint stays empty when the size is right.
    if (rc == PxktResult::kErrNotRegistered) {
      hint = "; nothing converts this format to RGB for the picture file; `pxkt formats --from " +
             KeyDescriptorOf(image) + "` lists what is";
    } else if (rc == PxktResult::kErrUnsupported && kind == OutputKind::Raw) {
      hint = "; the library has no descriptor for this format";
    } else {
      hint = SizeHint(image);
    }
    throw Failure("cannot save " + (written.empty() ? path : written) + ": " + CodeText(rc) + hint);
  }
  // The "QVATX Hi" names hold a blank: quoted, the name pastes back as one word.
  return written.find(' ') != std::string::npos ? ShellWord(written) : written;
}

std::string ShellWord(const std::string& text) {
  // Text made only of these characters needs no quotes. Empty text does, or the word would vanish
  // from the command line.
  if (!text.empty() && text.find_first_not_of(
                           "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/-") ==
                           std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
  // quote added and the string reopened: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

int32_t AllocateCleared(const PXKT_ImageParameters& parameters, Frame& frame) {
  // The library's code is returned as it is, and the buffer is cleared only after a successful
  // allocation of more than zero bytes.
  const int32_t rc = PXKT_AllocImage(&parameters, frame.get());
  // Bytes a converter leaves alone (padding, unused fields) are written as zeros, not as
  // whatever the allocator returned.
  if (rc == PxktResult::kOk && frame->size != 0) std::memset(frame->data, 0, frame->size);
  return rc;
}

int32_t ConvertFrame(const Frame& source, const PXKT_ImageParameters& parameters, bool threeTap,
                     Frame& destination, double& milliseconds) {
  return ConvertImage(*source.get(), parameters, threeTap, destination, milliseconds);
}

int32_t ConvertImage(const PXKT_Image& source, const PXKT_ImageParameters& parameters,
                     bool threeTap, Frame& destination, double& milliseconds) {
  const int32_t allocated = AllocateCleared(parameters, destination);
  // On this path `milliseconds` is not set, so callers must look at the result first.
  if (allocated != PxktResult::kOk) return allocated;
  // The clock starts after allocation and clearing, so the time covers the conversion alone. A
  // steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  const int32_t rc = threeTap ? PXKT_Convert_3Tap(&source, destination.get())
                              : PXKT_Convert(&source, destination.get());
  milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return rc;
}

// Looks for a missing converter first, then a wrong buffer size, then the reasons for a mismatch,
// and falls back to the plain text of the code.
std::string ConversionFailureText(int32_t code, const PXKT_Image& source,
                                  const PXKT_ImageParameters& destination, bool threeTap) {
  if (code == PxktResult::kErrNotRegistered) {
    if (threeTap) {
      return "-4: nothing is registered for this format pair; --3tap converts planar "
             "YCbCr 4:4:4 to planar YCbCr 4:2:2 or 4:2:0 only";
    }
    return "-4: nothing is registered for this format pair; `pxkt formats --from " +
           KeyDescriptorOf(source) + "` lists what is";
  }
  const std::string text = CodeText(code);
  const std::string size = SizeHint(source);
  // A source of the wrong size is reported ahead of geometry and colorimetry, whatever the code
  // was.
  if (!size.empty()) return text + size;
  if (code == PxktResult::kErrMismatch) {
    if (source.width != destination.width || source.height != destination.height) {
      return text + "; the geometries differ (" + std::to_string(source.width) + "x" +
             std::to_string(source.height) + " and " + std::to_string(destination.width) + "x" +
             std::to_string(destination.height) + "): conversions do not scale";
    }
    // Only YCbCr sides are tested, and only when the colour formats differ, since a conversion
    // within YCbCr needs no matrix to RGB.
    const bool sourceLacks =
        source.colorFormat == ColorFormat::YCbCr && source.colorimetry == Colorimetry::Unknown;
    const bool destinationLacks = destination.colorFormat == ColorFormat::YCbCr &&
                                  destination.colorimetry == Colorimetry::Unknown;
    if (source.colorFormat != destination.colorFormat && (sourceLacks || destinationLacks)) {
      return text +
             "; between RGB and YCbCr the YCbCr descriptor needs a colorimetry such as "
             "BT709";
    }
  }
  return text;
}

// Empty unless all three conditions hold, so the text can be added to a report without a test.
std::string RangeNote(const PXKT_ImageParameters& params, OutputKind kind) {
  if (kind != OutputKind::Raw || params.colorFormat != ColorFormat::YCbCr ||
      params.fullRange != 0) {
    return "";
  }
  return "; limited range, which a raw file name cannot carry: read it with --range limited";
}

std::string FrameStem(const std::string& path) {
  std::string name = path.substr(LastComponentStart(path));
  // A dot inside the descriptor ("BT.709") is not the extension's.
  const size_t dot = name.find_last_of('.');
  // "clip[4x4_BT.709].bin" has its last dot after the bracket and loses ".bin". In
  // "clip[4x4_BT.709]" the last dot is inside, so the name is left whole for the next step.
  const size_t close = name.find_last_of(']');
  if (dot != std::string::npos && dot > 0 && (close == std::string::npos || dot > close)) {
    name.resize(dot);
  }
  // With no extensions listed, this takes off only bracketed groups at the end. A name that was
  // all descriptor comes back empty and becomes "frame".
  name = StripDescriptorAndExtension(name, nullptr, 0);
  return name.empty() ? "frame" : name;
}

}  // namespace pxkt_cli

// Frame files beyond the library's own: sequences of frames in one file, PNG pictures,
// y4m streams, standard input and output, and raw frames under plain names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli.h"
#include "frames.h"

namespace pxkt_cli {

// The frames of one file, back to back in one buffer. A file whose size is no whole number of
// frames holds one frame of its whole size, so that conversions report the size they miss.
struct FrameSet {
  Frame whole;  // the parameters of one frame; data and size cover every frame
  uint64_t frameBytes = 0;
  uint32_t count = 1;
  uint64_t leftover = 0;      // bytes after the last whole frame of a multi-frame file
  std::string kind = "raw";   // raw, container, ppm, bmp, y4m or png
  std::string name;           // the path, or "standard input", for messages
  std::string rate = "25:1";  // the frame rate a y4m stream is written with

  PXKT_Image View(uint32_t index) const;
};

// What a reading command was told about its input beyond the file name.
struct InputOptions {
  std::string format;        // a descriptor for a name that carries none, or for "-"
  std::string formatOption;  // the option that gave it
  FrameOptions frame;        // --colorimetry and --range
};

InputOptions InputOptionsOf(const Args& args, const std::string& formatOption);

// Loads every frame of a raw frame, container, PPM, PNG or y4m file, or of standard input
// for "-"; raises Failure with the reason.
void LoadFrames(const std::string& path, const InputOptions& options, KeySource& keys,
                FrameSet& frames);

// One frame of a file: the one --frame picks, else the first.
void LoadOneFrame(const Args& args, const std::string& path, const InputOptions& options,
                  KeySource& keys, Frame& frame);

// A copy of frame `index` of the set, with a buffer of its own.
void CopyFrame(const FrameSet& frames, uint32_t index, Frame& frame);

// Frames [first, end) picked by --frame N or --frames A:B; `all` when neither is given picks
// every frame, otherwise only the first. Raises UsageError or Failure.
struct FrameRange {
  uint32_t first = 0;
  uint32_t end = 1;
};
FrameRange SelectFrames(const Args& args, const FrameSet& frames, bool all);
// Refuses a multi-frame file whose size has bytes after its last frame.
void RequireWholeFrames(const std::string& path, const FrameSet& frames);

// The layout a y4m stream carries for a frame of these parameters (planar YCbCr LSB of the
// frame's sampling, or 4:4:4 for RGB, at the nearest depth y4m holds).
PXKT_ImageParameters Y4mLayoutFor(const PXKT_ImageParameters& params, uint32_t colorimetry);
// The packed "RGB" LSB picture PNG holds: 8 bits up to 8-bit frames, 16 above.
PXKT_ImageParameters PngLayoutFor(const PXKT_ImageParameters& params);

// "; read it back with --format D": what a raw frame under a plain name needs to be read.
std::string ReadBackHint(const PXKT_ImageParameters& params);

// Writes `images` (one frame each) as OUT: "-" is standard output; several frames go to one
// raw file or y4m stream, or to numbered pictures. Returns what was written, for the report.
std::string SaveFrames(const std::string& out, OutputKind kind, bool encrypt, bool plainName,
                       KeySource& keys, const std::vector<PXKT_Image>& images,
                       const std::string& rate, Existing existing = Existing::Note);

}  // namespace pxkt_cli

// pxkt compare: per-channel mismatch counts of two frames with a tolerance.
#include <cstdio>
#include <string>

#include "commands.h"
#include "frame_io.h"
#include "frames.h"

namespace pxkt_cli {

namespace {

constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

int RunCompare(const Args& args) {
  const uint32_t tolerance =
      args.Has("--tolerance") ? ParseUnsigned(args.Value("--tolerance"), "--tolerance") : 0;
  KeySource keys(args.Value("--key-file"));
  const InputOptions input = InputOptionsOf(args, "format");
  FrameSet firstSet, secondSet;
  LoadFrames(args.positionals[0], input, keys, firstSet);
  LoadFrames(args.positionals[1], input, keys, secondSet);
  const PXKT_Image firstView = firstSet.View(SelectFrames(args, firstSet, false).first);
  const PXKT_Image secondView = secondSet.View(SelectFrames(args, secondSet, false).first);
  const PXKT_Image* first = &firstView;
  const PXKT_Image* second = &secondView;

  CompareInfo info{};
  info.tolerance = tolerance;
  const int32_t rc = PXKT_CompareImages(first, second, &info);
  if (rc != PxktResult::kOk) {
    std::string hint;
    if (rc == PxktResult::kErrMismatch) {
      hint = "; the frames need the same geometry, sampling and packing";
    } else if (rc == PxktResult::kErrNotRegistered) {
      hint =
          "; frames are compared as packed RGB, packed YCbCr 4:4:4, CbY0CrY1 4:2:2 or planar "
          "4:2:0 (LSB); convert them first with `pxkt convert`";
    }
    throw Failure("cannot compare: " + CodeText(rc) + hint);
  }
  const bool ycbcr = first->colorFormat == ColorFormat::YCbCr;
  std::printf("tolerance           %u\n", info.tolerance);
  std::printf("samples over it     %s %u, %s %u, %s %u (%u in all)\n", ycbcr ? "Cr" : "R",
              info.rCrMismatches, ycbcr ? "Y" : "G", info.gYMismatches, ycbcr ? "Cb" : "B",
              info.bCbMismatches, info.totalMismatches);
  std::printf("pixels over it      %u\n", info.mismatchedPixels);
  std::printf("largest difference  %u\n", info.maxDifference);
  if (info.totalMismatches != 0) {
    std::printf("the frames differ\n");
    return kExitDiffer;
  }
  std::printf("the frames match within the tolerance\n");
  return kExitOk;
}

}  // namespace

Command CompareCommand() {
  Command c;
  c.name = "compare";
  c.usage = "pxkt compare A B [--tolerance N] [--format DESCRIPTOR] [--frame N] [--key-file FILE]";
  c.summary = "count the samples in which two frames differ by more than a tolerance";
  c.help =
      "Compares frame B with frame A channel by channel, reading both with A's layout, each\n"
      "at its own depth (values are compared at the smaller one). Prints the samples over\n"
      "the tolerance per channel, the pixels affected and the largest difference seen.\n\n"
      "Options:\n"
      "  --tolerance N    the largest difference that still counts as equal (default 0)\n"
      "  --format DESCRIPTOR  the format of raw files whose names carry none\n"
      "  --frame N        the frame of each sequence to compare (default 0)\n" +
      std::string(kKeyFileHelp) +
      "\nExit status 0 when every sample is within the tolerance, 1 when any is over it,\n"
      "2 when the frames could not be compared.\n";
  c.options.valued = {"--tolerance", "--key-file", "--format", "--frame"};
  c.options.minPositionals = 2;
  c.options.maxPositionals = 2;
  c.run = RunCompare;
  c.failureExit = kExitTrouble;
  return c;
}

}  // namespace pxkt_cli

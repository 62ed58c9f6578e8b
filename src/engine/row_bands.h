// Runs a whole-frame conversion routine over horizontal bands of lines on the worker pool.
#pragma once

#include <cstdint>
#include <functional>

#include "pxkt.h"

namespace pxkt {

using BandFunction = std::function<int32_t(const PXKT_Image&, PXKT_Image&)>;

struct BandLayout {
  uint32_t tasks;
  uint32_t linesPerBand;
};

// When nonzero, row-band runs started from this thread use this many tasks instead of two per
// hardware thread (benchmarks and tests compare single-band with banded runs through it).
uint32_t& RowBandTaskOverride();

// Task count and band height for `height` lines; taskCount 0 asks the hardware (two bands per
// hardware thread, at most one per line or line pair).
BandLayout PlanRowBands(uint32_t height, bool evenBands, uint32_t taskCount);

// L: source bytes per line; P: destination bytes per pixel. Returns 0 when every band returned
// 0, else -5. taskCount 0 uses two tasks per hardware thread.
int32_t RunInRowBands(const BandFunction& band, const PXKT_Image& source, PXKT_Image& destination,
                      uint32_t lineBytes, uint32_t pixelBytes, bool evenBands,
                      uint32_t taskCount = 0);

// The bands RunInLineBands cuts `height` lines into: as PlanRowBands cuts them (whole line pairs
// with `evenBands`); one band for heights past 32 bits (counts of blocks, not lines) and, unless
// RowBandTaskOverride chooses the count, for frames of fewer than 32 lines.
BandLayout PlanLineBands(uint64_t height, bool evenBands);

// Calls lines(context, first, count) over the bands of `plan` on the worker pool. Bands must
// write disjoint lines: they run in no order.
void RunLineBands(uint64_t height, const BandLayout& plan,
                  void (*lines)(const void* context, uint64_t first, uint64_t count),
                  const void* context);

// Calls lines(first, count) over bands of `height` lines. One band runs on the calling thread
// through a direct call, so that its loops compile as they would without bands (through the
// pool's function pointer the compiler no longer sees what a byte store cannot alias).
template <typename Lines>
void RunInLineBands(uint64_t height, bool evenBands, const Lines& lines) {
  if (height == 0) return;
  const BandLayout plan = PlanLineBands(height, evenBands);
  if (plan.tasks <= 1) {
    lines(uint64_t{0}, height);
    return;
  }
  RunLineBands(
      height, plan,
      [](const void* context, uint64_t first, uint64_t count) {
        (*static_cast<const Lines*>(context))(first, count);
      },
      &lines);
}

// RunInLineBands over a walk of a frame's pixels in order: pixels(first, count) gets the pixels
// of whole lines of `width` pixels.
template <typename Pixels>
void RunInPixelBands(uint64_t width, uint64_t height, const Pixels& pixels) {
  RunInLineBands(height, false,
                 [&](uint64_t line, uint64_t lines) { pixels(line * width, lines * width); });
}

// RunInLineBands over `total` items shared out evenly over `height` lines, for walks whose items
// (groups, pixel pairs) need not end with a line: items(first, count) gets each band's share.
template <typename Items>
void RunInShareBands(uint64_t total, uint64_t height, const Items& items) {
  if (total == 0) return;
  if (height == 0 || height > UINT32_MAX) {
    items(uint64_t{0}, total);
    return;
  }
  // total % height * line stays below height * height, inside 64 bits.
  const auto before = [&](uint64_t line) {
    return total / height * line + total % height * line / height;
  };
  RunInLineBands(height, false, [&](uint64_t line, uint64_t lines) {
    const uint64_t first = before(line), end = before(line + lines);
    if (end > first) items(first, end - first);
  });
}

}  // namespace pxkt

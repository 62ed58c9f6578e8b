// Row kernels of the busiest conversions, chosen once per process from what the processor
// supports. The table starts from the C rows (fast_kernels_c.cpp), one per entry with the entry's
// signature, and a processor check replaces the entries it has faster rows for. A kernel converts
// the bulk of a run and returns how many units it took (a faster row whole blocks only); the
// caller converts the rest with its plain per-unit code, which stays the reference for every
// byte.
#pragma once

#include <cstdint>

#include "convert/common/colour_blocks.h"
#include "convert/common/fixed_point_lanes.h"
#include "convert/common/ycbcr8_lanes.h"

namespace pxkt {

struct FastKernels {
  // 8-byte "QVARX" 4:2:2 groups to 8-bit RGB through the top byte of each word; unit: one pair.
  uint64_t (*QVARX422ToRGB8)(const uint8_t* groups, uint8_t* rgb, uint64_t pairs,
                             const FixedPointLanes& k) = nullptr;
  // One row of 4-byte "QVARX" 4:2:0 groups C, Y0, Y1, X with the same groups of its Cb and Cr
  // rows, to 8-bit RGB; unit: one pair. Reads whole groups of all three rows.
  uint64_t (*QVARX420ToRGB8)(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                             uint8_t* rgb, uint64_t pairs, const FixedPointLanes& k) = nullptr;
  // 4-byte "QVARX" 4:4:4 pixels Cb, Y, Cr, X to 8-bit RGB; unit: one pixel.
  uint64_t (*QVARX444ToRGB8)(const uint8_t* pixels, uint8_t* rgb, uint64_t count,
                             const FixedPointLanes& k) = nullptr;
  // The same from 6-byte groups of three MSB-aligned words, through their high bytes; each reads 4
  // bytes past the last group of each row it converts.
  uint64_t (*QVARX420WordsToRGB8)(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                                  uint8_t* rgb, uint64_t pairs, const FixedPointLanes& k) = nullptr;
  uint64_t (*QVARX444WordsToRGB8)(const uint8_t* pixels, uint8_t* rgb, uint64_t count,
                                  const FixedPointLanes& k) = nullptr;
  // One line of raw "QVARX" groups (three sample bytes and a byte of low bits) to grey 8-bit
  // RGB, each sample byte three times; unit: one sample.
  uint64_t (*RawQVARXToGrey8)(const uint8_t* groups, uint8_t* rgb, uint64_t samples) = nullptr;
  // Bytes to grey 8-bit RGB, each byte three times; unit: one byte.
  uint64_t (*BytesToGrey8)(const uint8_t* in, uint8_t* rgb, uint64_t count) = nullptr;

  // YCbCrToRgbPixel at 8 bits through the lanes. These may stop early, before a block that holds
  // a lane exception; RunKernel then converts that block the plain way and goes on.
  // 8-bit "CbY0CrY1" pairs to 8-bit RGB; unit: one pair.
  uint64_t (*CbY0CrY1ToRGB8)(const uint8_t* pairs, uint8_t* rgb, uint64_t count,
                             const YCbCrToRgb8Lanes& k) = nullptr;
  // One row of 8-bit planar 4:2:0: its luma and its row pair's Cb and Cr; unit: one pair.
  uint64_t (*Planar420ToRGB8)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* rgb,
                              uint64_t pairs, const YCbCrToRgb8Lanes& k) = nullptr;
  // Packed 8-bit "YCbCr" 4:4:4 (Y, Cb, Cr bytes) to 8-bit RGB; unit: one pixel. Reads 4 bytes past
  // the pixels it converts.
  uint64_t (*YCbCr444ToRGB8)(const uint8_t* pixels, uint8_t* rgb, uint64_t count,
                             const YCbCrToRgb8Lanes& k) = nullptr;
  // Planar 8-bit 4:4:4 to 8-bit RGB; unit: one pixel.
  uint64_t (*Planar444ToRGB8)(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* rgb,
                              uint64_t count, const YCbCrToRgb8Lanes& k) = nullptr;

  // RgbToYCbCrPixel at 8 bits on packed 8-bit RGB (3 bytes a pixel); each reads 4 bytes past the
  // pixels it converts.
  // One row to planar 4:2:0: luma, and the chroma of the odd pixels when `cb` is not null; unit:
  // one pair.
  uint64_t (*RGB8ToPlanar420)(const uint8_t* rgb, uint8_t* y, uint8_t* cb, uint8_t* cr,
                              uint64_t pairs, const RgbToYCbCr8Lanes& k) = nullptr;
  // One row to "CbY0CrY1" bytes, each pair's chroma from its even pixel; unit: one pair.
  uint64_t (*RGB8ToCbY0CrY1)(const uint8_t* rgb, uint8_t* out, uint64_t pairs,
                             const RgbToYCbCr8Lanes& k) = nullptr;
  // One row to 4:4:4: packed Y, Cb, Cr bytes at `y` when `cb` is null, else three planes; unit:
  // one pixel.
  uint64_t (*RGB8ToYCbCr444)(const uint8_t* rgb, uint8_t* y, uint8_t* cb, uint8_t* cr,
                             uint64_t pixels, const RgbToYCbCr8Lanes& k) = nullptr;

  // RescaleDepth upwards from bytes to 16-bit words with the given factor; unit: one value.
  uint64_t (*BytesToScaledWords)(const uint8_t* in, uint8_t* out, uint64_t count,
                                 float factor) = nullptr;

  // The colour matrices at any depth on blocks of 16-bit values (colour_blocks.h); unit: one
  // pixel. Only for valid forms.
  YCbCrToRgbBlockRow YCbCrToRgbBlock = nullptr;
  // The first on pixel pairs that share their chroma (4:2:2 and 4:2:0); unit: one pair.
  YCbCrPairsToRgbBlockRow YCbCrPairsToRgbBlock = nullptr;
  RgbToYCbCrBlockRow RgbToYCbCrBlock = nullptr;

  // 8-bit planar chroma: [1 2 1] / 4 around each even column of `row`, its first sample repeated at
  // the left edge, and when `below` is not null the mean of that and the same of `below` (4:2:0);
  // unit: one output, from two columns of each row.
  uint64_t (*ThreeTapChroma8)(const uint8_t* row, const uint8_t* below, uint8_t* out,
                              uint64_t outputs) = nullptr;

  // The luma of RgbToYCbCrBlockForm from packed RGB bytes (3 a pixel, values of any byte-stored
  // depth), each stored as its low eight bits; unit: one pixel. Reads 4 bytes past the pixels it
  // converts.
  uint64_t (*RGBBytesToLumaBytes)(const uint8_t* rgb, uint8_t* y, uint64_t count,
                                  const RgbToYCbCrBlockForm& k) = nullptr;
  // The same luma as little-endian 16-bit words.
  uint64_t (*RGBBytesToLumaWords)(const uint8_t* rgb, uint8_t* y, uint64_t count,
                                  const RgbToYCbCrBlockForm& k) = nullptr;
};

// How many of `units` units of `unitBytes` bytes a kernel that reads 4 bytes past its last unit
// may take from a run with `available` bytes left in the buffer.
inline uint64_t UnitsWithSlack(uint64_t available, uint64_t unitBytes, uint64_t units) {
  const uint64_t fit = available >= 4 ? (available - 4) / unitBytes : 0;
  return fit < units ? fit : units;
}

// Converts units [0, count) with `kernel(first, count)`, which returns how many leading units it
// took, and `plain(unit)` for the rest: the kernel's tail and any block it stopped before.
template <typename Kernel, typename Plain>
void RunKernel(uint64_t count, uint64_t block, Kernel kernel, Plain plain) {
  uint64_t i = 0;
  while (i < count) {
    i += kernel(i, count - i);
    const uint64_t stop = count - i < block ? count : i + block;
    for (; i < stop; ++i) plain(i);
  }
}

// The kernels of this process; all empty while the fast paths are switched off.
const FastKernels& ActiveFastKernels();

// The C rows, every entry filled.
FastKernels CFastKernels();

// The C rows with the AVX2 rows in their place, for processors that have them.
FastKernels Avx2FastKernels();

// "_C" or "_Avx2": which row the active table holds for the entry the registrations name
// `kernel` ("QVARX422ToRGB8Row"), "" for a table set for testing, null when the active table has
// no row for it (fast paths off) or no entry has that name.
const char* ActiveRowSuffix(const char* kernel);

// Testing hook, not part of the library interface: while the fast paths are on, the active table
// is `table` (for example the C rows alone) instead of the processor's; null goes back. The table
// outlives its use. Not for use while conversions run.
void SetFastKernelsForTesting(const FastKernels* table);

}  // namespace pxkt

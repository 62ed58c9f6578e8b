/*
 * Turns frames whose pixels hold Cb, Y, Cr into packed RGB along one of two routes, picked by the
 * destination depth. Eight-bit output goes through RunFixedPoint, which hands row bands to
 * FixedPointBand for integer arithmetic. Deeper output goes through FloatingPoint, which prefers
 * the block matrices and otherwise converts pixel by pixel. A Reader type carries the source
 * layout through both routes. The entry point checks colorimetry for the first and the destination
 * buffer for the second; taskCount reaches the fixed-point route alone.
 */
#include "convert/ycbcr444/qvarx444_to_rgb.h"

#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_blocks.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/fixed_point_lanes.h"
#include "convert/common/fixed_point_ycbcr.h"
#include "convert/common/storage.h"
#include "convert/ycbcr444/frame_walk.h"
#include "convert/ycbcr444/qvarx444_samples.h"
#include "engine/row_bands.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

constexpr uint32_t kRgb8PixelBytes = 3;

// floor(bytes * 3 / 4) without the product wrapping.
uint64_t ThreeQuarters(uint64_t bytes) { return bytes / 4 * 3 + bytes % 4 * 3 / 4; }

// Converts every whole pixel of the band's source lines; each pixel uses its own chroma. A fast
// kernel takes the bulk.
template <typename Reader>
int32_t FixedPointBand(const FixedPointCoefficients& k, const FixedPointLanes& lanes,
                       const PXKT_Image& source, PXKT_Image& destination) {
  // Three output bytes per 4-byte or 6-byte pixel make three quarters or half of the source size.
  // Stray bytes count here: 10 source bytes ask for 7, though the two whole pixels in them write
  // 6.
  const uint64_t needed = Reader::kPixelBytes == 4 ? ThreeQuarters(source.size) : source.size / 2;
  if (destination.size < needed) return PxktResult::kErrFailed;
  const uint64_t pixels = source.data == nullptr ? 0 : source.size / Reader::kPixelBytes;
  if (!Covers(destination, ExtentOf(pixels, kRgb8PixelBytes))) return PxktResult::kErrFailed;
  uint64_t i = 0;
  if constexpr (Reader::kPixelBytes == 4) {
    // The kernel returns how many leading pixels it has converted, and the loop below resumes at
    // that index; without a kernel it starts at 0.
    if (const auto kernel = ActiveFastKernels().QVARX444ToRGB8) {
      i = kernel(source.data, destination.data, pixels, lanes);
    }
  } else if (const auto kernel = ActiveFastKernels().QVARX444WordsToRGB8) {
    i = kernel(source.data, destination.data, UnitsWithSlack(source.size, 6, pixels), lanes);
  }
  for (; i < pixels; ++i) {
    const CbYCrSample v = Reader::Read(source.data + i * Reader::kPixelBytes);
    FixedPointPixel(k, MakeFixedPointChroma(k, v.cb, v.cr), v.y,
                    destination.data + i * kRgb8PixelBytes);
  }
  return PxktResult::kOk;
}

template <typename Reader>
int32_t RunFixedPoint(const PXKT_Image& source, PXKT_Image& destination, uint32_t taskCount) {
  // The tables start at colorimetry 1, so value 1 reads entry 0. The caller must have passed
  // IsValidColorimetry first, since 0 would index outside the table.
  const FixedPointCoefficients& k = kFixedPointCoefficients[source.colorimetry - 1];
  const FixedPointLanes& lanes = kFixedPointLanes[source.colorimetry - 1];
  const BandFunction band = [&k, &lanes](const PXKT_Image& s, PXKT_Image& d) {
    return FixedPointBand<Reader>(k, lanes, s, d);
  };
  // The band executor counts line lengths in 32 bits; longer rows are outside the frame model.
  const uint64_t lineBytes = uint64_t{Reader::kPixelBytes} * source.width;
  // At four bytes a pixel the widest accepted row is 1,073,741,823 pixels; without this test the
  // cast below would cut a longer length short.
  if (lineBytes > UINT32_MAX) return PxktResult::kErrFailed;
  return RunInRowBands(band, source, destination, static_cast<uint32_t>(lineBytes),
                       kRgb8PixelBytes, false, taskCount);
}

// The pixels' Cb, Y, Cr units into a block walk's Y, Cb and Cr arrays.
template <typename S, uint32_t kUnits>
struct CbYCrUnits {
  const uint8_t* data;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* y, uint16_t* cb,
                                 uint16_t* cr) const {
    // The arrays are passed in the order of the units in memory, cb before y, unlike this method's
    // own parameters. The step is 4 bytes for byte groups, whose fourth byte is skipped, and 6 for
    // word triples.
    GatherInterleaved<S, kUnits>(data + kUnits * sizeof(S) * first, n, cb, y, cr);
  }
};

// The 10-bit values of whole groups, as DecodeGroup10 gives them: each group one word, split by
// shifts, so that the loop vectorises.
struct CbYCrGroups10 {
  const uint8_t* data;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* __restrict y,
                                 uint16_t* __restrict cb, uint16_t* __restrict cr) const {
    const uint8_t* const p = data + QVARX444Group10::kPixelBytes * first;
    uint64_t i = 0;
    for (; i + kWalkChunk <= n; i += kWalkChunk) {
      for (uint64_t j = 0; j < kWalkChunk; ++j) {
        const uint32_t w = static_cast<uint32_t>(p[4 * (i + j)]) |
                           (static_cast<uint32_t>(p[4 * (i + j) + 1]) << 8) |
                           (static_cast<uint32_t>(p[4 * (i + j) + 2]) << 16) |
                           (static_cast<uint32_t>(p[4 * (i + j) + 3]) << 24);
        // The fourth byte holds the low bits, two per sample from the bottom up: Cb, Y, Cr. Bytes
        // 0x80, 0x40, 0xC0, 0x1B give Cb 515, Y 258 and Cr 769; its top two bits are ignored.
        cb[i + j] = static_cast<uint16_t>(((w & 0xFFu) << 2) | ((w >> 24) & 3u));
        y[i + j] = static_cast<uint16_t>((((w >> 8) & 0xFFu) << 2) | ((w >> 26) & 3u));
        cr[i + j] = static_cast<uint16_t>((((w >> 16) & 0xFFu) << 2) | ((w >> 28) & 3u));
      }
    }
    // Groups left after the last full chunk. Both loops must decode alike, or a pixel's value
    // would depend on where its run ends.
    for (; i < n; ++i) {
      const Group10 v = DecodeGroup10(p + QVARX444Group10::kPixelBytes * i);
      cb[i] = static_cast<uint16_t>(v.c0);
      y[i] = static_cast<uint16_t>(v.c1);
      cr[i] = static_cast<uint16_t>(v.c2);
    }
  }
};

// The block walk's source that reads what Reader reads.
template <typename Reader>
struct BlockSourceOf;
template <>
struct BlockSourceOf<QVARX444Bytes> {
  using type = CbYCrUnits<uint8_t, 4>;
};
template <>
struct BlockSourceOf<QVARX444Group10> {
  using type = CbYCrGroups10;
};
// QVARX444HighBytes has no entry because it serves the fixed-point route alone; FloatingPoint on
// it would not compile.
template <>
struct BlockSourceOf<QVARX444Words> {
  using type = CbYCrUnits<uint16_t, 3>;
};

template <typename Reader>
int32_t FloatingPoint(const PXKT_Image& source, PXKT_Image& destination, int workingBits) {
  const uint64_t pixels = PixelCount(source);
  // Checks the source alone; the caller has already tested that the destination holds three words
  // per pixel.
  if (!Covers(source, ExtentOf(pixels, Reader::kPixelBytes))) return PxktResult::kErrMismatch;
  const int destinationBits = destination.bitsPerComponent;
  const bool fullRange = source.fullRange != 0;
  if (const YCbCrToRgbBlocks blocks(source.colorimetry, workingBits, destinationBits, fullRange);
      blocks) {
    if (pixels == 0) return PxktResult::kOk;
    const typename BlockSourceOf<Reader>::type in{source.data};
    const InterleavedDestination<uint16_t, 3> out{destination.data};
    const uint64_t width = source.width;
    RunInLineBands(source.height, false, [&](uint64_t line, uint64_t lines) {
      RunColourBlocks(blocks, line * width, lines * width, in, out);
    });
    return PxktResult::kOk;
  }
  // Tables at a working depth of 8 bits, the hoisted forms above it.
  const YCbCrToRgbRows<uint8_t> convert(source.colorimetry, workingBits, destinationBits,
                                        fullRange);
  for (uint64_t i = 0; i < pixels; ++i) {
    const CbYCrSample v = Reader::Read(source.data + i * Reader::kPixelBytes);
    const Rgb c = convert(v.y, v.cb, v.cr);
    uint8_t* out = destination.data + 6 * i;
    StoreLe16(out, static_cast<uint32_t>(c.r));
    StoreLe16(out + 2, static_cast<uint32_t>(c.g));
    StoreLe16(out + 4, static_cast<uint32_t>(c.b));
  }
  return PxktResult::kOk;
}

}  // namespace

int32_t ConvertQVARX444ToRGBInBands(const PXKT_Image& source, PXKT_Image& destination,
                                    uint32_t taskCount) {
  const uint32_t sourceBits = source.bitsPerComponent;
  if (destination.bitsPerComponent == 8) {
    if (!IsValidColorimetry(source.colorimetry)) return PxktResult::kErrNotRegistered;
    // Ten-bit groups lose their two low bits on this route: a Cb of 515 is read as 128.
    if (sourceBits <= 10) return RunFixedPoint<QVARX444Bytes>(source, destination, taskCount);
    return RunFixedPoint<QVARX444HighBytes>(source, destination, taskCount);
  }
  // The floating path always writes words, whatever the destination's size rule says.
  const uint64_t pixels = PixelCount(source);
  if (destination.size < RequiredBufferSize(destination) ||
      !Covers(destination, ExtentOf(pixels, 3, sizeof(uint16_t)))) {
    return PxktResult::kErrMismatch;
  }
  if (sourceBits <= 8) return FloatingPoint<QVARX444Bytes>(source, destination, 8);
  if (sourceBits <= 10) return FloatingPoint<QVARX444Group10>(source, destination, 10);
  // Samples of 12 bits sit at the top of their words, so 0xABC arrives as 0xABC0 and is converted
  // as a 16-bit value.
  return FloatingPoint<QVARX444Words>(source, destination, 16);
}

int32_t ConvertQVARX444ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  return ConvertQVARX444ToRGBInBands(source, destination, 0);
}

}  // namespace pxkt

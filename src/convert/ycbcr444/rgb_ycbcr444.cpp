#include "convert/ycbcr444/rgb_ycbcr444.h"

#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_blocks.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/rgb_byte_runs.h"
#include "convert/common/storage.h"
#include "convert/common/ycbcr8_lanes.h"
#include "convert/ycbcr444/frame_walk.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

uint32_t RgbUnitsPerPixel(const PXKT_ImageParameters& p) {
  return p.order == PixelOrder::RGBA ? 4 : 3;
}

// The matrix runs at the source's effective depth; its clamped result is then rescaled.
struct ToRgb {
  uint32_t colorimetry;
  int workingBits;
  int destinationBits;
  bool fullRange;
};

ToRgb MakeToRgb(const PXKT_Image& source, const PXKT_Image& destination) {
  return {source.colorimetry, static_cast<int>(EffectiveDepth(source)),
          static_cast<int>(destination.bitsPerComponent), source.fullRange != 0};
}

// RGB is rescaled to the destination depth first; the matrix runs at that depth.
struct ToYCbCr {
  uint32_t colorimetry;
  int sourceBits;
  int destinationBits;
  bool fullRange;
};

ToYCbCr MakeToYCbCr(const PXKT_Image& source, const PXKT_Image& destination) {
  return {destination.colorimetry, static_cast<int>(EffectiveDepth(source)),
          static_cast<int>(destination.bitsPerComponent), destination.fullRange != 0};
}

// The lanes of YCbCrToRgbPixel at 8 bits when the walk is 8-bit to 8-bit and a kernel exists.
template <typename S, typename D>
const YCbCrToRgb8Lanes* InverseLanes(const ToRgb& convert, bool kernel) {
  if (!kernel || sizeof(S) != 1 || sizeof(D) != 1 || convert.workingBits != 8 ||
      convert.destinationBits != 8) {
    return nullptr;
  }
  return YCbCrToRgb8LanesFor(convert.colorimetry, convert.fullRange);
}

// The whole frame through the block kernel, in bands of lines, `source` reading each run's Y, Cb
// and Cr; false when no block kernel is active or the matrix is not valid, which leaves the frame
// to the per-pixel code.
template <typename D, typename Source>
bool RgbFromBlocks(const ToRgb& convert, const PXKT_Image& frame, uint32_t destinationUnits,
                   uint8_t* out, const Source& source) {
  const YCbCrToRgbBlocks blocks(convert.colorimetry, convert.workingBits, convert.destinationBits,
                                convert.fullRange);
  if (!blocks) return false;
  if (PixelCount(frame) == 0) return true;
  const uint64_t width = frame.width;
  const auto bands = [&](const auto& destination) {
    RunInLineBands(frame.height, false, [&](uint64_t line, uint64_t lines) {
      RunColourBlocks(blocks, line * width, lines * width, source, destination);
    });
  };
  if (destinationUnits == 4) {
    bands(InterleavedDestination<D, 4>{out});
  } else {
    bands(InterleavedDestination<D, 3>{out});
  }
  return true;
}

// The 8-bit lane kernel over the frame in bands of whole lines; `kernel(at, count)` converts
// pixels [at, at + count) and returns how many it did, `pixel(i)` converts pixel i.
template <typename Pixel, typename Kernel>
void LaneKernelInBands(const PXKT_Image& frame, const Pixel& pixel, const Kernel& kernel) {
  const uint64_t width = frame.width;
  RunInLineBands(frame.height, false, [&](uint64_t line, uint64_t lines) {
    const uint64_t start = line * width;
    RunKernel(
        lines * width, 32,
        [&](uint64_t first, uint64_t count) { return kernel(start + first, count); },
        [&](uint64_t i) { pixel(start + i); });
  });
}

template <typename S, typename D>
void PackedToRgb(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels) {
  const ToRgb convert = MakeToRgb(source, destination);
  const auto kernel = ActiveFastKernels().YCbCr444ToRGB8;
  const YCbCrToRgb8Lanes* lanes = InverseLanes<S, D>(convert, kernel != nullptr);
  if (lanes == nullptr && RgbFromBlocks<D>(convert, source, 3, destination.data,
                                           InterleavedSource<S, 3>{source.data})) {
    return;
  }
  const YCbCrToRgbRows<S> rows(convert.colorimetry, convert.workingBits, convert.destinationBits,
                               convert.fullRange);
  // The addresses as values: a byte store may alias anything read through a reference.
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  const auto pixel = [&rows, in, out](uint64_t i) {
    const uint64_t at = 3 * i;
    const Rgb c = rows(LoadUnit<S>(in, at), LoadUnit<S>(in, at + 1), LoadUnit<S>(in, at + 2));
    StoreUnit<D>(out, at, c.r);
    StoreUnit<D>(out, at + 1, c.g);
    StoreUnit<D>(out, at + 2, c.b);
  };
  if (lanes != nullptr) {
    LaneKernelInBands(source, pixel, [&](uint64_t at, uint64_t count) {
      const uint64_t n = UnitsWithSlack(source.size - 3 * at, 3, count);
      return kernel(source.data + 3 * at, destination.data + 3 * at, n, *lanes);
    });
    return;
  }
  for (uint64_t i = 0; i < pixels; ++i) pixel(i);
}

template <typename S, typename D>
void PlanarToRgb(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels,
                 uint32_t destinationUnits) {
  const ToRgb convert = MakeToRgb(source, destination);
  const auto kernel = ActiveFastKernels().Planar444ToRGB8;
  const YCbCrToRgb8Lanes* lanes = InverseLanes<S, D>(convert, kernel != nullptr);
  const bool byteLanes = lanes != nullptr && destinationUnits == 3;
  if (!byteLanes && RgbFromBlocks<D>(convert, source, destinationUnits, destination.data,
                                     PlanarSource<S>{source.data, pixels})) {
    return;
  }
  const YCbCrToRgbRows<S> rows(convert.colorimetry, convert.workingBits, convert.destinationBits,
                               convert.fullRange);
  // The addresses as values: a byte store may alias anything read through a reference.
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  const auto pixel = [&rows, in, out, pixels, destinationUnits](uint64_t i) {
    const Rgb c =
        rows(LoadUnit<S>(in, i), LoadUnit<S>(in, pixels + i), LoadUnit<S>(in, 2 * pixels + i));
    const uint64_t at = destinationUnits * i;
    StoreUnit<D>(out, at, c.r);
    StoreUnit<D>(out, at + 1, c.g);
    StoreUnit<D>(out, at + 2, c.b);
    if (destinationUnits == 4) StoreUnit<D>(out, at + 3, kUnitAllOnes<D>);
  };
  if (byteLanes) {
    LaneKernelInBands(source, pixel, [&](uint64_t at, uint64_t count) {
      return kernel(in + at, in + pixels + at, in + 2 * pixels + at, destination.data + 3 * at,
                    count, *lanes);
    });
    return;
  }
  for (uint64_t i = 0; i < pixels; ++i) pixel(i);
}

// Walks a row-strided RGB source and hands each pixel's Y, Cb, Cr with its index to `store`.
// `fast(row, index, available)` may convert the first pixels of each row and returns how many;
// `available` counts the buffer's bytes from the row's start. With `banded` the lines go in bands
// on the worker pool.
template <typename S, typename Store, typename Fast>
void WalkRgbRows(const PXKT_Image& source, const ToYCbCr& forward, bool banded, Store store,
                 Fast fast) {
  const RgbToYCbCrRows<S> convert(forward.colorimetry, forward.sourceBits, forward.destinationBits,
                                  forward.fullRange);
  const uint64_t stride = RowStride(source);
  const uint32_t units = RgbUnitsPerPixel(source);
  // Held as values: the stores may alias the record.
  const uint32_t width = source.width;
  const uint8_t* const data = source.data;
  const uint64_t size = source.size;
  const auto lines = [&](uint64_t first, uint64_t count) {
    uint64_t index = first * width;
    for (uint64_t y = first; y < first + count; ++y) {
      const uint8_t* row = data + y * stride;
      uint32_t x = static_cast<uint32_t>(fast(row, index, size - y * stride));
      index += x;
      for (; x < width; ++x, ++index) {
        const uint64_t at = static_cast<uint64_t>(units) * x;
        store(index,
              convert(LoadUnit<S>(row, at), LoadUnit<S>(row, at + 1), LoadUnit<S>(row, at + 2)));
      }
    }
  };
  if (banded) {
    RunInLineBands(source.height, false, lines);
  } else {
    lines(0, source.height);
  }
}

// Lines [line, line + lines) of a kUnits-unit RGB source through the block kernel; lines laid
// end to end are one run. Pixel indices count from the frame's first pixel.
template <typename S, uint32_t kUnits, typename Destination>
void RgbLinesInBlocks(const PXKT_Image& source, const RgbToYCbCrBlocks& blocks, uint64_t line,
                      uint64_t lines, const Destination& destination) {
  const uint64_t stride = RowStride(source);
  const uint64_t width = source.width;
  if (stride == width * kUnits * sizeof(S)) {
    const InterleavedSource<S, kUnits> run{source.data + line * stride, line * width};
    RunColourBlocks(blocks, line * width, lines * width, run, destination);
    return;
  }
  for (uint64_t y = line; y < line + lines; ++y) {
    const InterleavedSource<S, kUnits> run{source.data + y * stride, y * width};
    RunColourBlocks(blocks, y * width, width, run, destination);
  }
}

// The whole frame through the block kernel, in bands of lines; false when no block kernel is
// active or the matrix is not valid, which leaves the frame to the per-pixel walk.
template <typename S, typename Destination>
bool YCbCrFromBlocks(const PXKT_Image& source, const ToYCbCr& forward,
                     const Destination& destination) {
  const RgbToYCbCrBlocks blocks(forward.colorimetry, forward.sourceBits, forward.destinationBits,
                                forward.fullRange);
  if (!blocks) return false;
  if (PixelCount(source) == 0) return true;
  const bool four = RgbUnitsPerPixel(source) == 4;
  RunInLineBands(source.height, false, [&](uint64_t line, uint64_t lines) {
    if (four) {
      RgbLinesInBlocks<S, 4>(source, blocks, line, lines, destination);
    } else {
      RgbLinesInBlocks<S, 3>(source, blocks, line, lines, destination);
    }
  });
  return true;
}

// RGB of any depth to 8-bit YCbCr, packed or in three planes of `pixels` units, through rescaled
// byte runs and the 8-bit lane kernel; false when the depths or the matrix have no such kernel.
// Runs with a component beyond the source depth take the block kernel.
template <typename S, typename D>
bool YCbCr8FromByteRuns(const PXKT_Image& source, const ToYCbCr& forward, bool planes, uint8_t* out,
                        uint64_t pixels) {
  if (sizeof(D) != 1 || forward.destinationBits != 8) return false;
  const FastKernels& kernels = ActiveFastKernels();
  if (kernels.RGB8ToYCbCr444 == nullptr) return false;
  const RgbToYCbCr8Lanes* lanes = RgbToYCbCr8LanesFor(forward.colorimetry, forward.fullRange);
  const RgbByteRescale<S> rescale(forward.sourceBits);
  if (lanes == nullptr || !rescale.valid()) return false;
  // Runs beyond the source depth take the block kernel.
  const RgbToYCbCrBlocks blocks(forward.colorimetry, forward.sourceBits, forward.destinationBits,
                                forward.fullRange);
  if (!blocks) return false;
  const uint64_t stride = RowStride(source);
  const uint32_t units = RgbUnitsPerPixel(source);
  const uint64_t width = source.width;
  const uint8_t* const data = source.data;
  RunInLineBands(source.height, false, [&](uint64_t first, uint64_t count) {
    ByteRun scratch;
    for (uint64_t y = first; y < first + count; ++y) {
      const uint8_t* const row = data + y * stride;
      const uint64_t base = y * width;
      RunRescaledRgb(
          rescale, units, row, width, scratch,
          [&](uint64_t x, uint64_t n, uint64_t padded) {
            // A whole run straight into the frame; a shorter one through the scratch output.
            const uint64_t index = base + x;
            const bool direct = n == padded;
            uint8_t* const y0 = direct ? out + (planes ? index : 3 * index) : scratch.out;
            uint8_t* const cb = !planes ? nullptr : direct ? out + pixels + index : y0 + kByteRun;
            uint8_t* const cr = !planes  ? nullptr
                                : direct ? out + 2 * pixels + index
                                         : cb + kByteRun;
            BytesTo444(kernels, *lanes, scratch.rgb, y0, cb, cr, padded);
            if (direct) return;
            if (planes) {
              std::memcpy(out + index, y0, n);
              std::memcpy(out + pixels + index, cb, n);
              std::memcpy(out + 2 * pixels + index, cr, n);
            } else {
              std::memcpy(out + 3 * index, y0, 3 * n);
            }
          },
          [&](uint64_t x, uint64_t n) {
            const auto run = [&](const auto& in) {
              if (planes) {
                RunColourBlocks(blocks, base + x, n, in, PlanarDestination<D>{out, pixels});
              } else {
                RunColourBlocks(blocks, base + x, n, in, InterleavedDestination<D, 3>{out});
              }
            };
            if (units == 4) {
              run(InterleavedSource<S, 4>{row, base});
            } else {
              run(InterleavedSource<S, 3>{row, base});
            }
          });
    }
  });
  return true;
}

// The forward lanes when the walk is 8-bit "RGB" to 8-bit YCbCr and a kernel exists.
template <typename S, typename D>
const RgbToYCbCr8Lanes* ForwardLanes(const PXKT_Image& source, const ToYCbCr& convert,
                                     bool kernel) {
  if (!kernel || sizeof(S) != 1 || sizeof(D) != 1 || convert.sourceBits != 8 ||
      convert.destinationBits != 8 || RgbUnitsPerPixel(source) != 3) {
    return nullptr;
  }
  return RgbToYCbCr8LanesFor(convert.colorimetry, convert.fullRange);
}

bool RgbRowsFit(const PXKT_Image& source) {
  return StridedRowsFit(source,
                        UnitBytes(static_cast<uint64_t>(source.width) * RgbUnitsPerPixel(source),
                                  source.bitsPerComponent));
}

}  // namespace

int32_t ConvertYCbCr444ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  if (source.size != RequiredBufferSize(source) ||
      destination.size != RequiredBufferSize(destination)) {
    return PxktResult::kErrMismatch;
  }
  const uint64_t pixels = PixelCount(source);
  if (!Covers(source, UnitBytes(ExtentOf(pixels, 3), source.bitsPerComponent)) ||
      !Covers(destination, UnitBytes(ExtentOf(pixels, 3), destination.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    PackedToRgb<typename decltype(s)::type, typename decltype(d)::type>(source, destination,
                                                                        pixels);
  });
  return PxktResult::kOk;
}

int32_t ConvertPlanar444ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  if (IsOdd(source.width) || IsOdd(source.height)) return PxktResult::kErrMismatch;
  const uint64_t pixels = PixelCount(source);
  const uint32_t destinationUnits = RgbUnitsPerPixel(destination);
  if (!Covers(source, UnitBytes(ExtentOf(pixels, 3), source.bitsPerComponent)) ||
      !Covers(destination,
              UnitBytes(ExtentOf(pixels, destinationUnits), destination.bitsPerComponent))) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    PlanarToRgb<typename decltype(s)::type, typename decltype(d)::type>(source, destination, pixels,
                                                                        destinationUnits);
  });
  return PxktResult::kOk;
}

int32_t ConvertRGBToYCbCr444(const PXKT_Image& source, PXKT_Image& destination) {
  if (!Covers(destination, UnitBytes(FrameExtent(source, 3), destination.bitsPerComponent))) {
    return PxktResult::kErrFailed;
  }
  if (!RgbRowsFit(source)) return PxktResult::kErrFailed;
  const ToYCbCr convert = MakeToYCbCr(source, destination);
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    const auto kernel = ActiveFastKernels().RGB8ToYCbCr444;
    const RgbToYCbCr8Lanes* lanes = ForwardLanes<S, D>(source, convert, kernel != nullptr);
    uint8_t* const out = destination.data;
    if (lanes == nullptr &&
        (YCbCr8FromByteRuns<S, D>(source, convert, false, out, PixelCount(source)) ||
         YCbCrFromBlocks<S>(source, convert, InterleavedDestination<D, 3>{out}))) {
      return;
    }
    WalkRgbRows<S>(
        source, convert, lanes != nullptr,
        [out](uint64_t i, const YCbCr& c) {
          StoreUnit<D>(out, 3 * i, c.y);
          StoreUnit<D>(out, 3 * i + 1, c.cb);
          StoreUnit<D>(out, 3 * i + 2, c.cr);
        },
        [&](const uint8_t* row, uint64_t index, uint64_t available) -> uint64_t {
          if (lanes == nullptr) return 0;
          const uint64_t n = UnitsWithSlack(available, 3, source.width);
          return kernel(row, destination.data + 3 * index, nullptr, nullptr, n, *lanes);
        });
  });
  return PxktResult::kOk;
}

int32_t ConvertRGBToPlanar444(const PXKT_Image& source, PXKT_Image& destination) {
  if (IsOdd(source.width) || IsOdd(source.height)) return PxktResult::kErrMismatch;
  const uint64_t pixels = PixelCount(source);
  if (!Covers(destination, UnitBytes(ExtentOf(pixels, 3), destination.bitsPerComponent)) ||
      !RgbRowsFit(source)) {
    return PxktResult::kErrMismatch;
  }
  const ToYCbCr convert = MakeToYCbCr(source, destination);
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    const auto kernel = ActiveFastKernels().RGB8ToYCbCr444;
    const RgbToYCbCr8Lanes* lanes = ForwardLanes<S, D>(source, convert, kernel != nullptr);
    uint8_t* const out = destination.data;
    if (lanes == nullptr &&
        (YCbCr8FromByteRuns<S, D>(source, convert, true, out, pixels) ||
         YCbCrFromBlocks<S>(source, convert, PlanarDestination<D>{out, pixels}))) {
      return;
    }
    WalkRgbRows<S>(
        source, convert, lanes != nullptr,
        [out, pixels](uint64_t i, const YCbCr& c) {
          StoreUnit<D>(out, i, c.y);
          StoreUnit<D>(out, pixels + i, c.cb);
          StoreUnit<D>(out, 2 * pixels + i, c.cr);
        },
        [&](const uint8_t* row, uint64_t index, uint64_t available) -> uint64_t {
          if (lanes == nullptr) return 0;
          const uint64_t n = UnitsWithSlack(available, 3, source.width);
          return kernel(row, out + index, out + pixels + index, out + 2 * pixels + index, n,
                        *lanes);
        });
  });
  return PxktResult::kOk;
}

}  // namespace pxkt

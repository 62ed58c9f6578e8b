// Packed RGB to and from planar YCbCr 4:2:0, through the shared colour arithmetic.
#include <type_traits>

#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/lane_rescale.h"
#include "convert/common/rgb_byte_runs.h"
#include "convert/common/storage.h"
#include "convert/common/ycbcr8_lanes.h"
#include "convert/ycbcr420/ycbcr420_converters.h"
#include "convert/ycbcr420/ycbcr420_layout.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// Converts packed RGB or RGBA frames to planar YCbCr 4:2:0 and back. Each entry point checks
// geometry and buffer extents, then lets DispatchStorage pick the storage types of both depths and
// runs one template, which relies on those checks. Inside, rows go through an 8-bit lane kernel, a
// block kernel or plain pixel code, chosen by depths, component count and the kernels at hand.
// Luma is stored for each pixel, chroma once per 2x2 block: taken from the bottom-right pixel on
// the way in, repeated over all four pixels on the way out.
bool HasOddGeometry(const PXKT_Image& image) {
  return (image.width & 1u) != 0 || (image.height & 1u) != 0;
}

// Every order other than RGBA counts as three components.
uint32_t RgbComponents(uint32_t order) { return order == PixelOrder::RGBA ? 4 : 3; }

// One row of RGB to its luma, and on an odd row to the chroma of each pair's odd pixel, through
// the block kernel.
template <typename S, typename D, uint32_t Components>
void RGBRowToPlanar420Blocks(const RgbToYCbCrBlocks& blocks, const uint8_t* row, uint8_t* luma,
                             uint8_t* cb, uint8_t* cr, uint64_t width) {
  ColourBlockArrays rgb, oddRgb, ycc;
  // A null cb marks an even row, which yields luma only; cr is not tested, so callers must pass
  // both pointers or neither.
  if (cb == nullptr) {
    uint16_t y[kColourBlock];
    for (uint64_t x = 0; x < width; x += kColourBlock) {
      const uint64_t n = width - x < kColourBlock ? width - x : kColourBlock;
      GatherInterleaved<S, Components>(row + x * Components * sizeof(S), n, rgb.a, rgb.b, rgb.c);
      blocks.Luma(rgb, y, n);
      ScatterPlane<D>(luma + x * sizeof(D), n, y);
    }
    return;
  }
  uint16_t evenLuma[kColourBlockPairs];
  // The width must be even: halving would drop a last odd pixel and leave its luma unwritten.
  // ConvertRGBToPlanar420 rejects such frames.
  const uint64_t pairs = width / 2;
  for (uint64_t k = 0; k < pairs; k += kColourBlockPairs) {
    const uint64_t n = pairs - k < kColourBlockPairs ? pairs - k : kColourBlockPairs;
    // Pair k starts at pixel 2k, so source and luma offsets step by 2k while the chroma offsets
    // step by k. Even pixels land in rgb, odd ones in oddRgb.
    GatherInterleavedPairs<S, Components>(row + 2 * k * Components * sizeof(S), n, rgb, oddRgb);
    blocks.Luma(rgb, evenLuma, n);
    // Only the odd pixels need the full conversion, as their Cb and Cr stand for the whole block;
    // ycc.a holds their luma, interleaved with evenLuma below.
    blocks(oddRgb, ycc, n);
    ScatterPlanePairs<D>(luma + 2 * k * sizeof(D), n, evenLuma, ycc.a);
    ScatterPlane<D>(cb + k * sizeof(D), n, ycc.b);
    ScatterPlane<D>(cr + k * sizeof(D), n, ycc.c);
  }
}

// Tries the paths in a fixed order: rescaled byte runs, block kernel, then row by row with the
// 8-bit lane kernel if there is one and pixel code for the rest. Needs even sides, a stride that
// holds a whole row and a destination that covers all three planes.
template <typename S, typename D>
void RGBToPlanar420(const PXKT_Image& source, PXKT_Image& destination, uint64_t strideBytes,
                    uint32_t components) {
  const uint32_t width = source.width;
  const uint32_t height = source.height;
  const int fromBits = source.bitsPerComponent;
  const int toBits = destination.bitsPerComponent;
  // The plane offsets count units, not bytes, so paths that can write 16-bit units multiply them
  // by sizeof(D).
  const Planar420Planes planes = Planar420Layout(width, height);
  const uint64_t chromaWidth = width / 2;
  const RgbToYCbCrRows<S> convert(destination.colorimetry, fromBits, toBits,
                                  destination.fullRange != 0);
  // 8-bit "RGB" to 8-bit planes: the lane kernel takes the bulk of each row.
  const auto kernel = ActiveFastKernels().RGB8ToPlanar420;
  // Byte storage alone is not enough, both depths must be exactly 8. RGBA is left out because this
  // kernel is fed pixels of three bytes, six to a pair.
  const RgbToYCbCr8Lanes* lanes =
      kernel != nullptr && sizeof(S) == 1 && sizeof(D) == 1 && fromBits == 8 && toBits == 8 &&
              components == 3
          ? RgbToYCbCr8LanesFor(destination.colorimetry, destination.fullRange != 0)
          : nullptr;
  // The depth pairs the lane kernel serves never take the block kernel.
  const bool laneDepths =
      sizeof(S) == 1 && sizeof(D) == 1 && fromBits == 8 && toBits == 8 && components == 3;
  const RgbToYCbCrBlocks blocks(destination.colorimetry, fromBits, toBits,
                                destination.fullRange != 0);
  // Other depths to 8-bit planes: rescaled byte runs through the same lane kernel, the runs
  // beyond the source depth through the block kernel.
  const RgbByteRescale<S> rescale(fromBits);
  // The destination must be 8 bits deep because the kernel's bytes are stored as they come, with
  // no second rescale. Plain 8-bit RGB is excluded since it needs no rescaled copy and has its own
  // path below.
  const RgbToYCbCr8Lanes* runLanes =
      ActiveFastKernels().RGB8ToPlanar420 != nullptr && sizeof(D) == 1 && toBits == 8 &&
              !laneDepths && blocks && rescale.valid()
          ? RgbToYCbCr8LanesFor(destination.colorimetry, destination.fullRange != 0)
          : nullptr;
  if (runLanes != nullptr) {
    const FastKernels& kernels = ActiveFastKernels();
    RunInLineBands(height, true, [&](uint64_t first, uint64_t rows) {
      // Declared inside the band's body, so that bands running at the same time never share a
      // buffer.
      ByteRun scratch;
      for (uint64_t y = first; y < first + rows; ++y) {
        const bool odd = (y & 1u) != 0;
        // Both rows of a pair map to chroma row y / 2, but only the odd one writes it. With width
        // 8, row 3 puts luma at 24 and chroma 4 samples into each plane. Units are bytes here, so
        // no sizeof(D) is needed.
        const uint64_t chroma = (y / 2) * chromaWidth;
        uint8_t* const luma = destination.data + y * width;
        uint8_t* const cb = odd ? destination.data + planes.cbOffset + chroma : nullptr;
        uint8_t* const cr = odd ? destination.data + planes.crOffset + chroma : nullptr;
        const uint8_t* row = source.data + y * strideBytes;
        RunRescaledRgb(
            rescale, components, row, width, scratch,
            [&](uint64_t x, uint64_t n, uint64_t padded) {
              // When padded is larger than n, the kernel writes more pixels than the run holds.
              // Direct output could then spill into the next row or plane, so it goes to scratch
              // and only n lumas and n / 2 chroma samples are copied out.
              const bool direct = n == padded;
              uint8_t* const ly = direct ? luma + x : scratch.out;
              // Scratch output is split in three: luma at 0, Cb at kByteRun, Cr at 2 * kByteRun.
              // The x / 2 offsets rely on runs starting at an even pixel.
              uint8_t* const lb = !odd ? nullptr : direct ? cb + x / 2 : scratch.out + kByteRun;
              uint8_t* const lr = !odd ? nullptr : direct ? cr + x / 2 : scratch.out + 2 * kByteRun;
              BytesToPairPlanes(kernels, *runLanes, scratch.rgb, ly, lb, lr, padded);
              if (direct) return;
              std::memcpy(luma + x, ly, n);
              if (!odd) return;
              std::memcpy(cb + x / 2, lb, n / 2);
              std::memcpy(cr + x / 2, lr, n / 2);
            },
            [&](uint64_t x, uint64_t n) {
              // This run is converted from the original source units, not from the rescaled bytes
              // in scratch.
              const uint8_t* in = row + x * components * sizeof(S);
              uint8_t* const rb = odd ? cb + x / 2 : nullptr;
              uint8_t* const rr = odd ? cr + x / 2 : nullptr;
              // The component count is known only at run time, while the row function takes it as
              // a template constant, hence the two calls.
              if (components == 4) {
                RGBRowToPlanar420Blocks<S, D, 4>(blocks, in, luma + x, rb, rr, n);
              } else {
                RGBRowToPlanar420Blocks<S, D, 3>(blocks, in, luma + x, rb, rr, n);
              }
            });
      }
    });
    return;
  }
  if (blocks && !laneDepths) {
    // Each chroma row is written by one odd row alone, so no two rows write the same bytes,
    // whichever bands they fall in.
    RunInLineBands(height, true, [&](uint64_t first, uint64_t rows) {
      for (uint64_t y = first; y < first + rows; ++y) {
        // A block's chroma is its bottom-right pixel's: the odd rows write the chroma row.
        const bool odd = (y & 1u) != 0;
        const uint64_t chroma = (y / 2) * chromaWidth * sizeof(D);
        uint8_t* const cb = odd ? destination.data + planes.cbOffset * sizeof(D) + chroma : nullptr;
        uint8_t* const cr = odd ? destination.data + planes.crOffset * sizeof(D) + chroma : nullptr;
        uint8_t* const luma = destination.data + y * width * sizeof(D);
        const uint8_t* row = source.data + y * strideBytes;
        if (components == 4) {
          RGBRowToPlanar420Blocks<S, D, 4>(blocks, row, luma, cb, cr, width);
        } else {
          RGBRowToPlanar420Blocks<S, D, 3>(blocks, row, luma, cb, cr, width);
        }
      }
    });
    return;
  }
  // The rows are independent: with the lane kernel they run in bands on the worker pool.
  const auto convertRow = [&](uint32_t y) {
    // The source row is found through the stride, as its rows may be padded; the destination
    // planes are tightly packed and use the width.
    const uint8_t* row = source.data + y * strideBytes;
    uint32_t x = 0;
    if (lanes != nullptr) {
      const uint64_t chroma = (y / 2) * chromaWidth;
      const bool odd = (y & 1u) != 0;
      // The pair count is limited by the source bytes left from this row to the buffer's end, at 6
      // bytes a pair, as well as by the row's width. The kernel may so be offered less than a full
      // row; the pixel loop does the rest.
      const uint64_t pairs = UnitsWithSlack(source.size - y * strideBytes, 6, chromaWidth);
      // The kernel returns the pairs it finished, and twice that is the first pixel left over. If
      // it does 4 pairs of a row 10 pixels wide, x becomes 8 and the loop converts pixels 8 and 9.
      x = static_cast<uint32_t>(
          2 * kernel(row, destination.data + static_cast<uint64_t>(y) * width,
                     odd ? destination.data + planes.cbOffset + chroma : nullptr,
                     odd ? destination.data + planes.crOffset + chroma : nullptr, pairs, *lanes));
    }
    // The address as a value: a byte store may alias the record.
    uint8_t* const yc = destination.data;
    // Counts source units within the row and must advance together with x; for RGBA the step of 4
    // passes over the alpha.
    uint64_t in = static_cast<uint64_t>(x) * components;
    for (; x < width; ++x, in += components) {
      // A block's chroma is its bottom-right pixel's; the other three need their luma alone.
      const bool last = (x & 1u) != 0 && (y & 1u) != 0;
      const uint32_t r = LoadUnit<S>(row, in), g = LoadUnit<S>(row, in + 1),
                     b = LoadUnit<S>(row, in + 2);
      if (!last) {
        StoreUnit<D>(yc, static_cast<uint64_t>(y) * width + x,
                     static_cast<uint32_t>(convert.Luma(r, g, b)));
        continue;
      }
      const YCbCr v = convert(r, g, b);
      StoreUnit<D>(yc, static_cast<uint64_t>(y) * width + x, v.y);
      // With width 6, pixel (3, 3) gives 1 * 3 + 1 = 4, the second sample of the second chroma
      // row.
      const uint64_t c = (y / 2) * chromaWidth + x / 2;
      StoreUnit<D>(yc, planes.cbOffset + c, v.cb);
      StoreUnit<D>(yc, planes.crOffset + c, v.cr);
    }
  };
  if (lanes != nullptr) {
    RunInLineBands(height, true, [&](uint64_t first, uint64_t rows) {
      for (uint64_t y = first; y < first + rows; ++y) convertRow(static_cast<uint32_t>(y));
    });
    return;
  }
  for (uint32_t y = 0; y < height; ++y) convertRow(y);
}

// Both rows of a pair, and both pixels within a pair, read the same chroma sample. The block
// kernel is tried first, then the lane kernel, then the pixel loop; all of them need an even
// width.
template <typename S, typename D>
void Planar420ToRGB(const PXKT_Image& source, PXKT_Image& destination, uint32_t components) {
  const uint32_t width = source.width;
  const uint32_t height = source.height;
  // The working depth comes from EffectiveDepth, not from bitsPerComponent, so byte storage does
  // not by itself mean that depth is 8.
  const int depth = static_cast<int>(EffectiveDepth(source));
  const int toBits = destination.bitsPerComponent;
  const Planar420Planes planes = Planar420Layout(width, height);
  const uint64_t chromaWidth = width / 2;
  const YCbCrToRgbRows<S> convert(source.colorimetry, depth, toBits, source.fullRange != 0);
  const uint8_t* const source8 = source.data;
  uint8_t* const rgb8 = destination.data;
  // 8-bit planes at a working depth of 8 bits to "RGB": the lane kernel takes the bulk of each
  // row, at another destination depth or with alpha through a byte buffer and the depth's
  // rescale table.
  const auto kernel = ActiveFastKernels().Planar420ToRGB8;
  // True when the kernel's bytes are already the final pixels, so it can write straight to the
  // destination.
  const bool inPlace = toBits == 8 && components == 3;
  const ByteRescale rescale(toBits);
  // Null either because no rescale is needed or because none exists for toBits; the choice of
  // lanes below tells the two apart through inPlace.
  const ByteRescale* const table = inPlace || rescale.table == nullptr ? nullptr : &rescale;
  const YCbCrToRgb8Lanes* const exactLanes =
      sizeof(S) == 1 && depth == 8 ? YCbCrToRgb8LanesFor(source.colorimetry, source.fullRange != 0)
                                   : nullptr;
  // Kept apart from exactLanes on purpose: a frame of the lane depths that has no usable kernel or
  // table must go to the pixel loop, not to the block kernel.
  const YCbCrToRgb8Lanes* lanes =
      kernel != nullptr && (inPlace || table != nullptr) ? exactLanes : nullptr;
  // The frames the lane kernel serves never take the block kernel.
  const bool laneDepths = exactLanes != nullptr;
  const YCbCrPairsToRgbBlocks blocks(source.colorimetry, depth, toBits, source.fullRange != 0);
  if (blocks && !laneDepths) {
    // Row by row: each row's pairs with its row pair's chroma.
    const auto bands = [&](auto units) {
      // The count travels as a type, so that it can serve as a template argument inside the
      // generic lambda.
      constexpr uint32_t kUnits = decltype(units)::value;
      RunInLineBands(height, true, [&](uint64_t first, uint64_t rows) {
        for (uint64_t y = first; y < first + rows; ++y) {
          const uint64_t row = y * width;
          const uint64_t chroma = (y / 2) * chromaWidth;
          const PlanarPairSource<S> in{source.data + row * sizeof(S),
                                       source.data + (planes.cbOffset + chroma) * sizeof(S),
                                       source.data + (planes.crOffset + chroma) * sizeof(S)};
          const InterleavedDestination<D, kUnits> out{destination.data + row * kUnits * sizeof(D)};
          RunColourBlocks(blocks, 0, width, in, out);
        }
      });
    };
    if (components == 4) {
      bands(std::integral_constant<uint32_t, 4>{});
    } else {
      bands(std::integral_constant<uint32_t, 3>{});
    }
    return;
  }
  if (lanes != nullptr) {
    // The lane kernel takes each row's bulk, in bands of rows on the worker pool; the pairs it
    // leaves take the pixel code at 8 bits.
    const YCbCrToRgbRows<uint8_t> convert8(source.colorimetry, 8, 8, source.fullRange != 0);
    // Converts n pairs of row y, starting at pair k. The planes are indexed from k + p but rgb
    // only from p, because rgb already points at the output of pair k; each pair fills 6 bytes.
    const auto lanesRun = [&](uint64_t y, uint64_t k, uint64_t n, uint8_t* rgb) {
      const uint64_t row = y * width;
      const uint64_t chromaRow = (y / 2) * chromaWidth + k;
      RunKernel(
          n, 16,
          [&](uint64_t p, uint64_t m) {
            return kernel(source.data + row + 2 * (k + p),
                          source.data + planes.cbOffset + chromaRow + p,
                          source.data + planes.crOffset + chromaRow + p, rgb + 6 * p, m, *lanes);
          },
          [&](uint64_t p) {
            const uint8_t* const in = source8;
            const uint64_t at = row + 2 * (k + p);
            Rgb a, b;
            // Works at 8 bits on both sides whatever the destination depth, so these pairs match
            // the kernel's bytes and share the rescale that follows.
            convert8.Pair(LoadUnit<uint8_t>(in, at), LoadUnit<uint8_t>(in, at + 1),
                          LoadUnit<uint8_t>(in, planes.cbOffset + chromaRow + p),
                          LoadUnit<uint8_t>(in, planes.crOffset + chromaRow + p), a, b);
            StoreRgbPairBytes(a, b, rgb + 6 * p);
          });
    };
    RunInLineBands(height, true, [&](uint64_t first, uint64_t rows) {
      for (uint64_t y = first; y < first + rows; ++y) {
        // A null table can only mean in-place output here, since lanes would otherwise be null and
        // this branch not taken.
        LaneRowRescaled<D>(table, components, chromaWidth,
                           destination.data + y * width * components * sizeof(D),
                           [&](uint64_t k, uint64_t n, uint8_t* rgb) { lanesRun(y, k, n, rgb); });
      }
    });
    return;
  }
  for (uint32_t y = 0; y < height; ++y) {
    // The width is even: pairs of pixels share their chroma.
    const uint8_t* const in = source8;
    uint8_t* const rgb = rgb8;
    const uint64_t row = static_cast<uint64_t>(y) * width;
    // Rows 2 and 3 both start at chroma row 1, which for width 6 is 3 samples into the plane.
    const uint64_t cbRow = planes.cbOffset + (y / 2) * chromaWidth;
    const uint64_t crRow = planes.crOffset + (y / 2) * chromaWidth;
    for (uint64_t k = 0; k < chromaWidth; ++k) {
      Rgb a, b;
      convert.Pair(LoadUnit<S>(in, row + 2 * k), LoadUnit<S>(in, row + 2 * k + 1),
                   LoadUnit<S>(in, cbRow + k), LoadUnit<S>(in, crRow + k), a, b);
      // Counted in destination units: with width 4 and RGBA, pair 1 of row 1 starts at (4 + 2) * 4
      // = 24.
      uint64_t out = (row + 2 * k) * components;
      for (const Rgb& p : {a, b}) {
        StoreUnit<D>(rgb, out, static_cast<uint32_t>(p.r));
        StoreUnit<D>(rgb, out + 1, static_cast<uint32_t>(p.g));
        StoreUnit<D>(rgb, out + 2, static_cast<uint32_t>(p.b));
        // The planes carry no alpha, so the fourth unit is filled with a constant.
        if (components == 4) StoreUnit<D>(rgb, out + 3, kUnitAllOnes<D>);
        out += components;
      }
    }
  }
}

}  // namespace

int32_t ConvertRGBToPlanar420(const PXKT_Image& source, PXKT_Image& destination) {
  if (HasOddGeometry(source)) return PxktResult::kErrMismatch;
  // Must come before the stride is computed, which divides by the height. An empty frame succeeds
  // without its buffers being looked at.
  if (source.width == 0 || source.height == 0) return PxktResult::kOk;
  const uint32_t components = RgbComponents(source.order);
  // The source may pad its rows: the stride comes from its size, and must hold a whole row.
  const uint64_t strideBytes = source.size / source.height;
  const uint64_t rowBytes =
      uint64_t{source.width} * components * StorageBytes(source.bitsPerComponent);
  const Extent destinationBytes = Planar420Layout(source.width, source.height).units *
                                  StorageBytes(destination.bitsPerComponent);
  // The source needs its own null test, as only the destination goes through Covers here.
  if (source.data == nullptr || strideBytes < rowBytes || !Covers(destination, destinationBytes)) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    RGBToPlanar420<S, D>(source, destination, strideBytes, components);
  });
  return PxktResult::kOk;
}

// Unlike the other direction, neither side may pad its rows: all offsets follow from the source's
// width and height.
int32_t ConvertPlanar420ToRGB(const PXKT_Image& source, PXKT_Image& destination) {
  if (HasOddGeometry(source)) return PxktResult::kErrMismatch;
  const uint32_t components = RgbComponents(destination.order);
  const Extent sourceBytes =
      Planar420Layout(source.width, source.height).units * StorageBytes(source.bitsPerComponent);
  // Sized from the source geometry, because that is what the conversion loops walk.
  const Extent destinationBytes =
      FrameExtent(source, components, StorageBytes(destination.bitsPerComponent));
  if (!Covers(source, sourceBytes) || !Covers(destination, destinationBytes)) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    Planar420ToRGB<S, D>(source, destination, components);
  });
  return PxktResult::kOk;
}

}  // namespace pxkt

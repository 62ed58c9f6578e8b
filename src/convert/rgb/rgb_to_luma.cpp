#include "convert/rgb/rgb_to_luma.h"

#include "convert/common/colour_block_walk.h"
#include "convert/common/colour_blocks.h"
#include "convert/common/colour_rows.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/rgb_byte_runs.h"
#include "convert/common/storage.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// Pixels [first, first + n) of the frame's `pixels` to luma: byte RGB through the byte rows,
// straight from the frame to the frame, word RGB through the block walk.
template <typename S, typename D>
void LumaRun(const RgbToYCbCrBlocks& blocks, const PXKT_Image& source, PXKT_Image& destination,
             uint64_t pixels, uint64_t first, uint64_t n) {
  if constexpr (sizeof(S) == 1) {
    const FastKernels& kernels = ActiveFastKernels();
    const auto row = sizeof(D) == 1 ? kernels.RGBBytesToLumaBytes : kernels.RGBBytesToLumaWords;
    if (row != nullptr) {
      const uint8_t* const in = source.data + 3 * first;
      // The row reads 4 bytes past its pixels: those of the frame's pixels.
      const uint64_t fit = UnitsWithSlack(3 * (pixels - first), 3, n);
      for (uint64_t i = row(in, destination.data + sizeof(D) * first, fit, blocks.form); i < n;
           ++i) {
        StoreUnit<D>(destination.data, first + i,
                     blocks.form.Luma(in[3 * i], in[3 * i + 1], in[3 * i + 2]));
      }
      return;
    }
  }
  RunColourBlocks(blocks, first, n, InterleavedSource<S, 3>{source.data},
                  LumaDestination<D>{destination.data}, false);
}

// 8-bit luma from RGB of any depth through rescaled byte runs and the 8-bit lane kernel; false
// when the depths or the matrix have no such kernel. Runs with a component beyond the source
// depth take the block kernel.
template <typename S, typename D>
bool LumaFromByteRuns(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels,
                      const RgbToYCbCrBlocks& blocks) {
  if (sizeof(D) != 1 || destination.bitsPerComponent != 8 || !blocks) return false;
  const FastKernels& kernels = ActiveFastKernels();
  if (kernels.RGB8ToPlanar420 == nullptr) return false;
  const RgbToYCbCr8Lanes* lanes =
      RgbToYCbCr8LanesFor(destination.colorimetry, destination.fullRange != 0);
  const RgbByteRescale<S> rescale(source.bitsPerComponent);
  if (lanes == nullptr || !rescale.valid()) return false;
  if (pixels == 0) return true;
  const uint8_t* const data = source.data;
  uint8_t* const out = destination.data;
  const uint64_t width = source.width;
  // The frame's pixels follow one another across rows: a band is one run of them.
  RunInLineBands(source.height, false, [&](uint64_t line, uint64_t lines) {
    ByteRun scratch;
    const uint64_t first = line * width;
    RunRescaledRgb(
        rescale, 3, data + 3 * sizeof(S) * first, lines * width, scratch,
        [&](uint64_t x, uint64_t n, uint64_t padded) {
          const bool direct = n == padded;
          uint8_t* const y = direct ? out + first + x : scratch.out;
          BytesToPairPlanes(kernels, *lanes, scratch.rgb, y, nullptr, nullptr, padded);
          if (!direct) std::memcpy(out + first + x, y, n);
        },
        [&](uint64_t x, uint64_t n) {
          LumaRun<S, D>(blocks, source, destination, pixels, first + x, n);
        });
  });
  return true;
}

template <typename S, typename D>
void LumaPlane(const PXKT_Image& source, PXKT_Image& destination, uint64_t pixels) {
  const int from = source.bitsPerComponent;
  const int to = destination.bitsPerComponent;
  const bool fullRange = destination.fullRange != 0;
  if (const RgbToYCbCrBlocks blocks(destination.colorimetry, from, to, fullRange); blocks) {
    if (LumaFromByteRuns<S, D>(source, destination, pixels, blocks)) return;
    if (pixels == 0) return;
    const uint64_t width = source.width;
    RunInLineBands(source.height, false, [&](uint64_t line, uint64_t lines) {
      LumaRun<S, D>(blocks, source, destination, pixels, line * width, lines * width);
    });
    return;
  }
  const RgbToYCbCrRows<S> convert(destination.colorimetry, from, to, fullRange);
  // The addresses as values: a byte store may alias the records.
  const uint8_t* const in = source.data;
  uint8_t* const out = destination.data;
  for (uint64_t i = 0; i < pixels; ++i) {
    const int32_t y = convert.Luma(LoadUnit<S>(in, 3 * i), LoadUnit<S>(in, 3 * i + 1),
                                   LoadUnit<S>(in, 3 * i + 2));
    StoreUnit<D>(out, i, static_cast<uint32_t>(y));
  }
}

}  // namespace

int32_t ConvertRGBToLuma(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t pixels = PixelCount(source);
  if (!Covers(source, ExtentOf(pixels, 3, StorageBytes(source.bitsPerComponent))) ||
      !Covers(destination, ExtentOf(pixels, StorageBytes(destination.bitsPerComponent)))) {
    return PxktResult::kErrMismatch;
  }
  DispatchStorage(source.bitsPerComponent, destination.bitsPerComponent, [&](auto s, auto d) {
    using S = typename decltype(s)::type;
    using D = typename decltype(d)::type;
    LumaPlane<S, D>(source, destination, pixels);
  });
  return PxktResult::kOk;
}

}  // namespace pxkt

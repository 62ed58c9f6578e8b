/*
 * Compares two frames sample by sample and adds the differences to the caller's CompareInfo. Each
 * comparer checks its arguments and buffer sizes, lets WithStorage pick a storage type for each
 * frame, then walks the layout and passes sample pairs to a SampleComparison, which scales them to
 * a common depth and tracks the largest difference. The comparer itself counts channels and
 * pixels, and Finish must come last because it derives the total from the channel counters. The
 * first frame's dimensions govern the walk over both buffers.
 */
#include "inspect/comparers.h"

#include "convert/common/storage.h"
#include "layout/extent.h"
#include "layout/planes.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// Compares sample pairs at the smaller of the two depths and keeps the record's counters.
class SampleComparison {
 public:
  SampleComparison(const PXKT_Image& first, const PXKT_Image& second, CompareInfo& info)
      : info_(info) {
    // One of the two shifts is always 0. For 10-bit against 8-bit, m is 8 and the shifts are 2 and
    // 0, so 1023 becomes 255 and equals an 8-bit 255. The tolerance and maxDifference are
    // therefore in steps of the smaller depth.
    const uint32_t m = first.bitsPerComponent < second.bitsPerComponent ? first.bitsPerComponent
                                                                        : second.bitsPerComponent;
    firstShift_ = first.bitsPerComponent - m;
    secondShift_ = second.bitsPerComponent - m;
  }

  // True when the pair differs by more than the tolerance.
  bool Mismatch(uint32_t a, uint32_t b) {
    a = Down(a, firstShift_);
    b = Down(b, secondShift_);
    const uint32_t d = a > b ? a - b : b - a;
    // The maximum is raised even for differences within the tolerance, so calling this has an
    // effect beyond its result. Callers store each result in a bool before combining them, since
    // calling it inside an || chain would skip samples.
    if (d > info_.maxDifference) info_.maxDifference = d;
    return d > info_.tolerance;
  }

  CompareInfo& info() { return info_; }

  void Finish() {
    // The total is recomputed rather than added to, so it stays right when the same record
    // collects several frames. It counts samples, while mismatchedPixels counts pixels and is left
    // out.
    info_.totalMismatches = info_.bCbMismatches + info_.rCrMismatches + info_.gYMismatches;
  }

 private:
  // A 16-bit value shifted right; shifting out every bit leaves 0.
  static uint32_t Down(uint32_t v, uint32_t shift) {
    return shift >= 16 ? 0 : (v & 0xFFFFu) >> shift;
  }

  CompareInfo& info_;
  uint32_t firstShift_ = 0;
  uint32_t secondShift_ = 0;
};

bool CoversUnits(const PXKT_Image& image, Extent units) {
  return Covers(image, units * StorageBytes(image.bitsPerComponent));
}

// Walks the two frames with the storage types their own depths select.
template <typename Fn>
void WithStorage(const PXKT_Image& first, const PXKT_Image& second, Fn&& fn) {
  DispatchStorage(first.bitsPerComponent, second.bitsPerComponent, fn);
}

}  // namespace

int32_t CompareRGB(const PXKT_Image& first, const PXKT_Image& second, CompareInfo* info) {
  if (info == nullptr) return PxktResult::kErrNullArgument;
  const uint32_t w = first.width, h = first.height;
  SampleComparison compare(first, second, *info);
  // An empty frame counts as equal, but the total is still refreshed. Returning here also keeps
  // the divisions by h below from dividing by zero.
  if (h == 0 || w == 0) {
    compare.Finish();
    return PxktResult::kOk;
  }
  // Each frame keeps its own line stride, so padded lines compare correctly.
  const uint64_t firstStride = first.size / h, secondStride = second.size / h;
  // A fourth unit in the second frame is stepped over and never compared. The first frame is
  // always read as three units per pixel.
  const uint32_t secondUnits = second.order == PixelOrder::RGBA ? 4 : 3;
  const uint64_t firstLine = uint64_t{w} * 3 * StorageBytes(first.bitsPerComponent);
  const uint64_t secondLine = uint64_t{w} * secondUnits * StorageBytes(second.bitsPerComponent);
  // The stride is the size divided by the height, rounded down, so h strides never exceed the
  // buffer. Five 8-bit pixels need 15 bytes; a 64-byte buffer of 4 lines gives a stride of 16, and
  // the spare byte of each line is skipped. A stride shorter than a line is refused before any
  // counter changes.
  if (firstStride < firstLine || secondStride < secondLine || !Covers(first, firstLine) ||
      !Covers(second, secondLine)) {
    return PxktResult::kErrMismatch;
  }
  WithStorage(first, second, [&](auto a, auto b) {
    using A = typename decltype(a)::type;
    using B = typename decltype(b)::type;
    CompareInfo& out = compare.info();
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* lineA = first.data + y * firstStride;
      const uint8_t* lineB = second.data + y * secondStride;
      for (uint64_t x = 0; x < w; ++x) {
        const bool r =
            compare.Mismatch(LoadUnit<A>(lineA, 3 * x), LoadUnit<B>(lineB, secondUnits * x));
        const bool g = compare.Mismatch(LoadUnit<A>(lineA, 3 * x + 1),
                                        LoadUnit<B>(lineB, secondUnits * x + 1));
        const bool bl = compare.Mismatch(LoadUnit<A>(lineA, 3 * x + 2),
                                         LoadUnit<B>(lineB, secondUnits * x + 2));
        out.rCrMismatches += r;
        out.gYMismatches += g;
        out.bCbMismatches += bl;
        // The three results are joined, so a pixel counts once however many of its channels
        // differ.
        out.mismatchedPixels += r || g || bl;
      }
    }
  });
  compare.Finish();
  return PxktResult::kOk;
}

int32_t CompareYCbCr444Packed(const PXKT_Image& first, const PXKT_Image& second,
                              CompareInfo* info) {
  if (info == nullptr) return PxktResult::kErrNullArgument;
  const uint64_t n = PixelCount(first);
  // Both frames must hold three units for each pixel of the first, each at its own storage width.
  // Lines are taken as dense here, with no stride as in CompareRGB.
  if (!CoversUnits(first, Extent{n} * 3) || !CoversUnits(second, Extent{n} * 3)) {
    return PxktResult::kErrMismatch;
  }
  SampleComparison compare(first, second, *info);
  WithStorage(first, second, [&](auto a, auto b) {
    using A = typename decltype(a)::type;
    using B = typename decltype(b)::type;
    CompareInfo& out = compare.info();
    for (uint64_t i = 0; i < 3 * n; i += 3) {
      const bool y = compare.Mismatch(LoadUnit<A>(first.data, i), LoadUnit<B>(second.data, i));
      const bool cb =
          compare.Mismatch(LoadUnit<A>(first.data, i + 1), LoadUnit<B>(second.data, i + 1));
      const bool cr =
          compare.Mismatch(LoadUnit<A>(first.data, i + 2), LoadUnit<B>(second.data, i + 2));
      out.gYMismatches += y;
      out.bCbMismatches += cb;
      out.rCrMismatches += cr;
      out.mismatchedPixels += y || cb || cr;
    }
  });
  compare.Finish();
  return PxktResult::kOk;
}

// Pixel pairs [Cb, Y0, Cr, Y1]; a chroma mismatch counts for both pixels of the pair.
int32_t CompareCbY0CrY1(const PXKT_Image& first, const PXKT_Image& second, CompareInfo* info) {
  if (info == nullptr) return PxktResult::kErrNullArgument;
  const uint64_t n = PixelCount(first);
  // With an odd count the last pair would be read past the checked extent: 3 pixels cover 6 units,
  // but the step at i = 4 reads units 4 to 7.
  if (n % 2 != 0) return PxktResult::kErrMismatch;
  if (!CoversUnits(first, Extent{n} * 2) || !CoversUnits(second, Extent{n} * 2)) {
    return PxktResult::kErrMismatch;
  }
  SampleComparison compare(first, second, *info);
  WithStorage(first, second, [&](auto a, auto b) {
    using A = typename decltype(a)::type;
    using B = typename decltype(b)::type;
    CompareInfo& out = compare.info();
    for (uint64_t i = 0; i < 2 * n; i += 4) {
      const bool cb = compare.Mismatch(LoadUnit<A>(first.data, i), LoadUnit<B>(second.data, i));
      const bool y0 =
          compare.Mismatch(LoadUnit<A>(first.data, i + 1), LoadUnit<B>(second.data, i + 1));
      const bool cr =
          compare.Mismatch(LoadUnit<A>(first.data, i + 2), LoadUnit<B>(second.data, i + 2));
      const bool y1 =
          compare.Mismatch(LoadUnit<A>(first.data, i + 3), LoadUnit<B>(second.data, i + 3));
      out.bCbMismatches += cb;
      out.gYMismatches += y0;
      out.rCrMismatches += cr;
      out.gYMismatches += y1;
      // Each pixel joins its own luma with the shared chroma. If only Cb differs, bCbMismatches
      // grows by 1 and mismatchedPixels by 2.
      out.mismatchedPixels += (y0 || cb || cr);
      out.mismatchedPixels += (y1 || cb || cr);
    }
  });
  compare.Finish();
  return PxktResult::kOk;
}

// Each chroma pair with its 2 x 2 luma block; a chroma mismatch counts for all four pixels.
int32_t CompareYCbCr420Planar(const PXKT_Image& first, const PXKT_Image& second,
                              CompareInfo* info) {
  if (info == nullptr) return PxktResult::kErrNullArgument;
  const uint32_t w = first.width, h = first.height;
  // The walk reaches luma only through 2 x 2 blocks, so both dimensions must be even.
  if (w % 2 != 0 || h % 2 != 0) return PxktResult::kErrMismatch;
  const uint64_t n = PixelCount(first);
  const uint64_t quarter = ChromaPlaneUnits(Sampling::Sampling420, n);
  if (!CoversUnits(first, Extent{n} + 2 * quarter) ||
      !CoversUnits(second, Extent{n} + 2 * quarter)) {
    return PxktResult::kErrMismatch;
  }
  SampleComparison compare(first, second, *info);
  WithStorage(first, second, [&](auto a, auto b) {
    using A = typename decltype(a)::type;
    using B = typename decltype(b)::type;
    CompareInfo& out = compare.info();
    const auto mismatch = [&](uint64_t unit) {
      return compare.Mismatch(LoadUnit<A>(first.data, unit), LoadUnit<B>(second.data, unit));
    };
    const uint64_t chromaPerLine = w / 2;
    for (uint64_t k = 0; k < quarter; ++k) {
      // The Cb plane starts right after the n luma units, and the Cr plane follows it.
      const bool cb = mismatch(n + k);
      const bool cr = mismatch(n + quarter + k);
      out.bCbMismatches += cb;
      out.rCrMismatches += cr;
      const bool chroma = cb || cr;
      if (chroma) out.mismatchedPixels += 4;
      // Turns a chroma index into the top left luma unit of its block. With w = 4 there are 2
      // chroma units per line, so k = 3 gives 2 * 1 * 4 + 2 * 1 = 10, and the block is units 10,
      // 11, 14 and 15.
      const uint64_t top = 2 * (k / chromaPerLine) * w + 2 * (k % chromaPerLine);
      for (uint64_t luma : {top + w, top + w + 1, top, top + 1}) {
        if (mismatch(luma)) {
          ++out.gYMismatches;
          // A chroma mismatch has already counted all four pixels, so luma adds a pixel only when
          // the chroma matched; otherwise it would be counted twice.
          if (!chroma) ++out.mismatchedPixels;
        }
      }
    }
  });
  compare.Finish();
  return PxktResult::kOk;
}

}  // namespace pxkt

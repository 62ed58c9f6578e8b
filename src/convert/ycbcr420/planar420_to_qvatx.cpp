// Planar 4:2:0 frames to the two-buffer transmit layout: per pixel pair C, Y0, Y1 in the places
// of B, G, R of the RGB split, C being Cb on even rows and Cr on odd rows.
#include "convert/common/qvatx_lanes.h"
#include "convert/common/storage.h"
#include "convert/ycbcr420/ycbcr420_converters.h"
#include "convert/ycbcr420/ycbcr420_layout.h"
#include "convert/ycbcr422/pair_runs.h"
#include "engine/fast_paths.h"
#include "layout/group_codecs.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// An 8-bit sample is the high byte of its 16-bit value, so its "QVATX Lo" part is all zeros,
// as for 8-bit RGB frames.
template <typename S>
uint32_t Value16(const uint8_t* base, uint64_t unit) {
  return LoadUnit<S>(base, unit) << (16 - kUnitBits<S>);
}

template <QVATXPart Part, typename S>
void SplitPairs(const PXKT_Image& source, PXKT_Image& destination, uint64_t pairs) {
  constexpr uint64_t kOutBytes = QVATXPartBytes(Part);
  const uint64_t pairsPerRow = source.width / 2;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  uint64_t cb = planes.cbOffset;
  uint64_t cr = planes.crOffset;
  uint8_t* out = destination.data;
  for (uint64_t k = 0; k < pairs; ++k, out += kOutBytes) {
    // Each chroma row is used once: by the even row for Cb, by the odd row for Cr.
    const bool evenRow = ((k / pairsPerRow) & 1u) == 0;
    const uint32_t c = Value16<S>(source.data, evenRow ? cb++ : cr++);
    const uint32_t y0 = Value16<S>(source.data, 2 * k);
    const uint32_t y1 = Value16<S>(source.data, 2 * k + 1);
    EncodeQVATX<Part>(y1, y0, c, out);
  }
}

// The encoders on eight pairs a step, from the 16-bit values lifted by `Lift`. Returns the pairs
// done.
template <QVATXPart Part, uint32_t Lift>
uint64_t EncodeRun(const uint16_t* c, const uint16_t* y, uint64_t n, uint8_t* out) {
  uint64_t i = 0;
#if defined(__SSE2__)
  constexpr uint64_t kOutBytes = QVATXPartBytes(Part);
  const auto low = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
  for (; i + 8 <= n; i += 8) {
    const __m128i cv =
        _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)), Lift);
    const __m128i ya =
        _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * i)), Lift);
    const __m128i yb =
        _mm_slli_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 2 * i + 8)), Lift);
    const __m128i y0 = _mm_packs_epi32(low(ya), low(yb));
    const __m128i y1 = _mm_packs_epi32(_mm_srai_epi32(ya, 16), _mm_srai_epi32(yb, 16));
    // B = C, G = Y0, R = Y1.
    StoreQVATXLanes<Part>(y1, y0, cv, out + kOutBytes * i);
  }
#endif
  return i;
}

// The same walk a row at a time, with the fast paths on: each row's lumas and its chroma row
// loaded a block at a time, encoded from the arrays, rows in bands.
template <QVATXPart Part, typename S>
bool SplitRows(const PXKT_Image& source, PXKT_Image& destination, uint64_t pairs) {
  constexpr uint64_t kOutBytes = QVATXPartBytes(Part);
  constexpr uint32_t kLift = 16 - kUnitBits<S>;
  const uint64_t pairsPerRow = source.width / 2;
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  return RunQVARX420GroupRuns(pairs, pairsPerRow, planes.cbOffset, planes.crOffset,
                              [&](uint64_t group, uint64_t chroma, uint64_t n) {
                                uint16_t c[kPairRun], y[2 * kPairRun];
                                LoadUnits<S>(source.data, 2 * group, y, 2 * n);
                                LoadUnits<S>(source.data, chroma, c, n);
                                uint8_t* out = destination.data + kOutBytes * group;
                                uint64_t i = EncodeRun<Part, kLift>(c, y, n, out);
                                for (out += kOutBytes * i; i < n; ++i, out += kOutBytes) {
                                  const uint32_t cv = static_cast<uint32_t>(c[i]) << kLift;
                                  const uint32_t y0 = static_cast<uint32_t>(y[2 * i]) << kLift;
                                  const uint32_t y1 = static_cast<uint32_t>(y[2 * i + 1]) << kLift;
                                  EncodeQVATX<Part>(y1, y0, cv, out);
                                }
                              });
}

template <QVATXPart Part>
int32_t SplitPlanar420(const PXKT_Image& source, PXKT_Image& destination) {
  const uint64_t unitBytes = StorageBytes(source.bitsPerComponent);
  const uint64_t pairs = source.size / (3 * unitBytes);
  if (pairs == 0) return PxktResult::kOk;
  const uint64_t pairsPerRow = source.width / 2;
  if (pairsPerRow == 0) return PxktResult::kErrMismatch;
  // The walk reads the Y plane and the chroma samples it consumes; both must be in the buffer.
  const Planar420Planes planes = Planar420Layout(source.width, source.height);
  const Extent units = Planar420WalkUnits(pairs, pairsPerRow, planes);
  const uint32_t outBytes = QVATXPartBytes(Part);
  if (!Covers(source, units * unitBytes) || !Covers(destination, ExtentOf(pairs, outBytes))) {
    return PxktResult::kErrMismatch;
  }
  if (FastPathsEnabled()) {
    const bool done = unitBytes == 1 ? SplitRows<Part, uint8_t>(source, destination, pairs)
                                     : SplitRows<Part, uint16_t>(source, destination, pairs);
    if (done) return PxktResult::kOk;
  }
  if (unitBytes == 1) {
    SplitPairs<Part, uint8_t>(source, destination, pairs);
  } else {
    SplitPairs<Part, uint16_t>(source, destination, pairs);
  }
  return PxktResult::kOk;
}

}  // namespace

int32_t Planar420ToQVATXHi(const PXKT_Image& source, PXKT_Image& destination) {
  return SplitPlanar420<QVATXPart::Hi>(source, destination);
}

int32_t Planar420ToQVATXLo(const PXKT_Image& source, PXKT_Image& destination) {
  return SplitPlanar420<QVATXPart::Lo>(source, destination);
}

}  // namespace pxkt

// The per-pixel colour arithmetic with everything that does not change along a frame worked out
// once per conversion: RescaleDepth with its depth pair fixed, and the two matrices for one
// colorimetry, range and depth. A byte component takes 256 values, so for byte storage each
// component's terms come from tables of those 256 results, built by the very operations the
// formulas apply; the remaining adds, divisions and roundings run as the formulas order them, so
// every result is the plain function's. With the fast paths switched off these call the plain
// functions, so the registry-wide fast-versus-plain comparison covers the tables.
#pragma once

#include <cstdint>

#include "convert/common/colour_arithmetic.h"
#include "convert/common/rescale_tables.h"
#include "engine/fast_paths.h"

// The per-pixel members are always inlined into the loops that call them, so their results stay
// in registers.
#if defined(__GNUC__)
#define PXKT_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define PXKT_ALWAYS_INLINE inline
#endif

namespace pxkt {

// RescaleDepth(v, from, to) with the depths fixed: the same branches, taken once.
class DepthRescale {
 public:
  DepthRescale(int fromBits, int toBits) {
    if (fromBits <= 0 || toBits <= 0 || fromBits > 16 || toBits > 16 || fromBits == toBits) return;
    if (fromBits < toBits) {
      mode_ = kUp;
      factor_ = detail::Factors().factor[fromBits][toBits];
    } else {
      mode_ = kDown;
      shift_ = fromBits - toBits;
    }
  }

  PXKT_ALWAYS_INLINE uint32_t operator()(uint32_t v) const {
    // A value and the factor are not negative, so the rounding needs no sign.
    if (mode_ == kUp)
      return static_cast<uint32_t>(RoundNonNegative(static_cast<float>(v) * factor_));
    return mode_ == kDown ? v >> shift_ : v;
  }

  bool up() const { return mode_ == kUp; }
  bool down() const { return mode_ == kDown; }
  float factor() const { return factor_; }
  int shift() const { return shift_; }

 private:
  enum Mode { kSame, kUp, kDown };
  Mode mode_ = kSame;
  float factor_ = 1.0f;
  int shift_ = 0;
};

// RescaleDepth on values read from storage S: byte values through the library's table of their
// 256 results, word values by DepthRescale; the plain function while the fast paths are off.
template <typename S>
class UnitRescale {
 public:
  UnitRescale(int fromBits, int toBits)
      : rescale_(fromBits, toBits),
        from_(fromBits),
        to_(toBits),
        fast_(FastPathsEnabled()),
        table_(sizeof(S) == 1 && fast_ ? RescaleTable8(fromBits, toBits) : nullptr) {}

  PXKT_ALWAYS_INLINE uint32_t operator()(uint32_t v) const {
    if (sizeof(S) == 1 && table_ != nullptr && v < 256) return table_[v];
    if (fast_) return rescale_(v);
    return Plain(v);
  }

 private:
  uint32_t Plain(uint32_t v) const { return RescaleDepth(v, from_, to_); }

  DepthRescale rescale_;
  int from_, to_;
  bool fast_;
  const uint32_t* table_;
};

// YCbCrToRgbPixel at `workingBits`, each component then rescaled to `toBits`. S is the source
// storage unit: byte sources take their terms from tables.
template <typename S>
class YCbCrToRgbRows {
 public:
  YCbCrToRgbRows(uint32_t colorimetry, int workingBits, int toBits, bool fullRange)
      : form_(colorimetry, workingBits, fullRange),
        rescale_(workingBits, toBits),
        colorimetry_(colorimetry),
        workingBits_(workingBits),
        toBits_(toBits),
        fullRange_(fullRange),
        fast_(FastPathsEnabled() && form_.valid()),
        tables_(fast_ && sizeof(S) == 1 && workingBits <= 8) {
    if (!tables_) return;
    for (int32_t v = 0; v < 256; ++v) {
      const double c = form_.ChromaOffset(v);
      luma_[v] = form_.LumaTerm(v);
      crRed_[v] = form_.CrRed(c);
      crGreen_[v] = form_.CrGreen(c);
      cbGreen_[v] = form_.CbGreen(c);
      cbBlue_[v] = form_.CbBlue(c);
      // The matrix clamps to the working depth's range, at most 255 here.
      out_[v] = static_cast<uint16_t>(rescale_(static_cast<uint32_t>(v)));
    }
  }

  // Inlined into the pixel loops: returned out of line, the three values went through the stack
  // and the wider reload stalled on the narrower stores.
  PXKT_ALWAYS_INLINE Rgb operator()(uint32_t y, uint32_t cb, uint32_t cr) const {
    // Word sources never have the tables, so their loops hold no reads of them.
    if constexpr (sizeof(S) == 1) {
      if (tables_ && ((y | cb | cr) >> 8) == 0) {
        const double ypd = luma_[y];
        const Rgb c = form_.Combine(ypd, crRed_[cr], crGreen_[cr], cbGreen_[cb], cbBlue_[cb]);
        return {out_[c.r], out_[c.g], out_[c.b]};
      }
    }
    return Computed(y, cb, cr);
  }

  // Two pixels sharing their chroma, as two calls of operator() give them; the chroma's terms
  // are looked up once.
  PXKT_ALWAYS_INLINE void Pair(uint32_t y0, uint32_t y1, uint32_t cb, uint32_t cr, Rgb& first,
                               Rgb& second) const {
    if constexpr (sizeof(S) == 1) {
      if (tables_ && ((y0 | y1 | cb | cr) >> 8) == 0) {
        const double crR = crRed_[cr], crG = crGreen_[cr], cbG = cbGreen_[cb], cbB = cbBlue_[cb];
        const Rgb a = form_.Combine(luma_[y0], crR, crG, cbG, cbB);
        const Rgb b = form_.Combine(luma_[y1], crR, crG, cbG, cbB);
        first = {out_[a.r], out_[a.g], out_[a.b]};
        second = {out_[b.r], out_[b.g], out_[b.b]};
        return;
      }
    }
    first = Computed(y0, cb, cr);
    second = Computed(y1, cb, cr);
  }

 private:
  // The hoisted forms, the whole path of word sources: inlined as well.
  PXKT_ALWAYS_INLINE Rgb Computed(uint32_t y, uint32_t cb, uint32_t cr) const {
    if (fast_) {
      const Rgb c =
          form_(static_cast<int32_t>(y), static_cast<int32_t>(cb), static_cast<int32_t>(cr));
      return {static_cast<int32_t>(rescale_(static_cast<uint32_t>(c.r))),
              static_cast<int32_t>(rescale_(static_cast<uint32_t>(c.g))),
              static_cast<int32_t>(rescale_(static_cast<uint32_t>(c.b)))};
    }
    return Plain(y, cb, cr);
  }

  Rgb Plain(uint32_t y, uint32_t cb, uint32_t cr) const {
    const Rgb c = YCbCrToRgbPixel(static_cast<int32_t>(y), static_cast<int32_t>(cb),
                                  static_cast<int32_t>(cr), colorimetry_, workingBits_, fullRange_);
    return {static_cast<int32_t>(RescaleDepth(c.r, workingBits_, toBits_)),
            static_cast<int32_t>(RescaleDepth(c.g, workingBits_, toBits_)),
            static_cast<int32_t>(RescaleDepth(c.b, workingBits_, toBits_))};
  }

  YCbCrToRgbForm form_;
  DepthRescale rescale_;
  uint32_t colorimetry_;
  int workingBits_, toBits_;
  bool fullRange_, fast_, tables_;
  double luma_[256], crRed_[256], crGreen_[256], cbGreen_[256], cbBlue_[256];
  uint16_t out_[256] = {};  // set with the tables; zeroed so that no path reads it unset
};

// Each component rescaled from `fromBits` to `toBits`, then RgbToYCbCrPixel at `toBits`. S is the
// source storage unit: byte sources take the rescaled values and the matrix products from tables.
template <typename S>
class RgbToYCbCrRows {
 public:
  RgbToYCbCrRows(uint32_t colorimetry, int fromBits, int toBits, bool fullRange)
      : form_(colorimetry, toBits, fullRange),
        rescale_(fromBits, toBits),
        colorimetry_(colorimetry),
        fromBits_(fromBits),
        toBits_(toBits),
        fullRange_(fullRange),
        fast_(FastPathsEnabled() && form_.valid()),
        tables_(fast_ && sizeof(S) == 1) {
    if (!tables_) return;
    const ColorimetryCoefficients& k = form_.coefficients();
    const detail::LimitedForward& f = form_.limited();
    for (uint32_t v = 0; v < 256; ++v) {
      const int32_t c = static_cast<int32_t>(rescale_(v));
      const float cf = static_cast<float>(c);
      Terms& t = terms_[v];
      t.value = c;
      t.r = c * k.kr;
      t.g = c * k.kg;
      t.b = c * k.kb;
      t.yR = cf * f.kr;
      t.yG = f.kg * cf;
      t.yB = cf * f.kb;
      t.cbR = f.cbR * cf;
      t.cbG = f.cbG * cf;
      t.cbB = cf * 0.5f;
      t.crR = cf * 0.5f;
      t.crG = f.crG * cf;
      t.crB = f.crB * cf;
    }
  }

  PXKT_ALWAYS_INLINE YCbCr operator()(uint32_t r, uint32_t g, uint32_t b) const {
    if (tables_ && ((r | g | b) >> 8) == 0) {
      const Terms &tr = terms_[r], &tg = terms_[g], &tb = terms_[b];
      if (form_.fullRange()) return form_.FullOf(tg.g, tr.r, tb.b, tr.value, tb.value);
      return form_.LimitedOf(tg.yG, tr.yR, tb.yB, tg.cbG, tr.cbR, tb.cbB, tg.crG, tr.crR, tb.crB);
    }
    return Computed(r, g, b);
  }

  // The luma alone, as operator() gives it.
  PXKT_ALWAYS_INLINE int32_t Luma(uint32_t r, uint32_t g, uint32_t b) const {
    if (tables_ && ((r | g | b) >> 8) == 0) {
      const Terms &tr = terms_[r], &tg = terms_[g], &tb = terms_[b];
      if (form_.fullRange()) return form_.FullLumaOf(tg.g, tr.r, tb.b);
      return form_.LimitedLumaOf(tg.yG, tr.yR, tb.yB);
    }
    if (fast_) {
      return form_.Luma(static_cast<int32_t>(rescale_(r)), static_cast<int32_t>(rescale_(g)),
                        static_cast<int32_t>(rescale_(b)));
    }
    return (*this)(r, g, b).y;
  }

 private:
  PXKT_ALWAYS_INLINE YCbCr Computed(uint32_t r, uint32_t g, uint32_t b) const {
    if (fast_) {
      return form_(static_cast<int32_t>(rescale_(r)), static_cast<int32_t>(rescale_(g)),
                   static_cast<int32_t>(rescale_(b)));
    }
    return Plain(r, g, b);
  }

  YCbCr Plain(uint32_t r, uint32_t g, uint32_t b) const {
    return RgbToYCbCrPixel(static_cast<int32_t>(RescaleDepth(r, fromBits_, toBits_)),
                           static_cast<int32_t>(RescaleDepth(g, fromBits_, toBits_)),
                           static_cast<int32_t>(RescaleDepth(b, fromBits_, toBits_)), colorimetry_,
                           toBits_, fullRange_);
  }

  // One component value's rescaled value and its products in both matrices.
  struct Terms {
    int32_t value;
    double r, g, b;
    float yR, yG, yB, cbR, cbG, cbB, crR, crG, crB;
  };

  RgbToYCbCrForm form_;
  DepthRescale rescale_;
  uint32_t colorimetry_;
  int fromBits_, toBits_;
  bool fullRange_, fast_, tables_;
  Terms terms_[256];
};

}  // namespace pxkt

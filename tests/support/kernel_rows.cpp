/*
 * Describes the kernel function table entry by entry, so that generic code can size planes, pick a
 * variant and call any table through one interface. BuildRows fills each KernelRow with
 * capture-free lambdas and template instances, and a variant number indexes the same static list
 * that supplied its name. CRows holds the one reference copy that IsCEntry compares with and the
 * counting rows forward to. A row's position, its CountEntry index and its slot in Calls must
 * agree, since RowCalls works by number alone. The lists and rows are built on first use and kept.
 */
#include "support/kernel_rows.h"

#include <array>
#include <atomic>
#include <type_traits>
#include <utility>

#include "convert/common/colour_arithmetic.h"
#include "convert/common/colour_blocks.h"
#include "convert/common/fixed_point_lanes.h"
#include "convert/common/ycbcr8_lanes.h"
#include "layout/group_codecs.h"

namespace pxkt_test {

namespace {

using pxkt::FastKernels;

// Must grow with the table. Comparing sizes counts the entries because they are all function
// pointers: 21 of them, indexed 0 to 20, and a 22nd stops the build here.
constexpr size_t kEntries = 21;
static_assert(sizeof(FastKernels) == kEntries * sizeof(void (*)()),
              "every kernel table entry needs its row here");

// The index is not checked and must be below kEntries. The array is local to the function, so it
// exists whenever the first caller gets here.
std::atomic<uint64_t>& Calls(size_t entry) {
  static std::array<std::atomic<uint64_t>, kEntries> calls{};
  return calls[entry];
}

// A copy taken once, so that the pointers IsCEntry compares and the counting rows call stay the
// same for the whole run.
const FastKernels& CRows() {
  static const FastKernels c = pxkt::CFastKernels();
  return c;
}

// A C row that counts its calls, for entry I at member M.
template <typename F>
struct Counted;
// Splits an entry's function pointer type into result and arguments, so that Call has exactly that
// type and can be stored in the table.
template <typename R, typename... A>
struct Counted<R (*)(A...)> {
  template <R (*FastKernels::*M)(A...), size_t I>
  static R Call(A... a) {
    // Relaxed order is enough: the count orders no other data, and the addition is still atomic,
    // so rows running in parallel lose no call.
    Calls(I).fetch_add(1, std::memory_order_relaxed);
    // Goes to CRows() rather than to the table being run, which may hold this very function and
    // would then recurse without end.
    return (CRows().*M)(a...);
  }
};

template <auto M, size_t I>
void CountEntry(FastKernels& table) {
  using F = std::remove_reference_t<decltype(std::declval<FastKernels&>().*M)>;
  // decltype of the member access is a reference to the pointer, so F strips it first; otherwise
  // it would not match the specialisation of Counted.
  table.*M = &Counted<F>::template Call<M, I>;
}

// Compares addresses, not behaviour: a counting row forwards to the C row but is a different
// function, so the answer for it is false.
template <auto M>
bool IsCEntry(const FastKernels& table) {
  return table.*M == CRows().*M;
}

// Slack is added once for the row, not for each unit: Per<6, 4> gives 100 bytes for 16 units.
template <uint64_t Bytes, uint64_t Slack = 0>
uint64_t Per(uint64_t units) {
  return Bytes * units + Slack;
}

// Whole "QVARX" groups of three samples: a raw line of that many samples.
uint64_t RawGroups(uint64_t samples) {
  // The cast keeps only the low 32 bits, so the sample count must stay below 2^32.
  return pxkt::RawQVARXLineBytes(static_cast<uint32_t>(samples), 10);
}

// The lanes a call can run with, named as a variant.
template <typename L>
struct Choice {
  std::string name;
  // Not owned, and must stay valid as long as the static list that keeps it.
  const L* lanes;
};

std::string RangeName(uint32_t colorimetry, bool full) {
  return "colorimetry " + std::to_string(colorimetry) + (full ? ", full range" : ", limited range");
}

const std::vector<Choice<pxkt::FixedPointLanes>>& FixedChoices() {
  static const std::vector<Choice<pxkt::FixedPointLanes>> choices = [] {
    std::vector<Choice<pxkt::FixedPointLanes>> c;
    // Colorimetries count from 1 and the table from 0, so variant v runs colorimetry v + 1.
    for (uint32_t i = 1; i <= 3; ++i)
      c.push_back({"colorimetry " + std::to_string(i), &pxkt::kFixedPointLanes[i - 1]});
    return c;
  }();
  return choices;
}

const std::vector<Choice<pxkt::YCbCrToRgb8Lanes>>& InverseChoices() {
  static const std::vector<Choice<pxkt::YCbCrToRgb8Lanes>> choices = [] {
    std::vector<Choice<pxkt::YCbCrToRgb8Lanes>> c;
    for (uint32_t i = 1; i <= 3; ++i) {
      for (bool full : {false, true}) {
        // A combination without lanes is left out and later ones move up, so a position has to be
        // looked up in this list, not worked out from colorimetry and range.
        if (const auto* lanes = pxkt::YCbCrToRgb8LanesFor(i, full))
          c.push_back({RangeName(i, full), lanes});
      }
    }
    return c;
  }();
  return choices;
}

// Each forward lane set twice: with and without the second output form (chroma planes for
// 4:2:0, three planes rather than packed bytes for 4:4:4).
const std::vector<Choice<pxkt::RgbToYCbCr8Lanes>>& ForwardChoices() {
  static const std::vector<Choice<pxkt::RgbToYCbCr8Lanes>> choices = [] {
    std::vector<Choice<pxkt::RgbToYCbCr8Lanes>> c;
    for (uint32_t i = 1; i <= 3; ++i) {
      for (bool full : {false, true}) {
        // Skips missing lanes as InverseChoices does. Each set is stored once here; rows with two
        // output forms double the names, not the lanes, and reach their set at v / 2.
        if (const auto* lanes = pxkt::RgbToYCbCr8LanesFor(i, full))
          c.push_back({RangeName(i, full), lanes});
      }
    }
    return c;
  }();
  return choices;
}

struct Widening {
  int from, to;
};
// The order fixes the variant numbers of BytesToScaledWordsRow, whose names and factors both go by
// position here.
constexpr Widening kWidenings[] = {{6, 10}, {6, 12}, {6, 16}, {8, 10}, {8, 12}, {8, 16}};

// The colour block forms: both ranges of each colorimetry at depth pairs that widen, narrow
// and keep the depth, with the 1- to 3-bit depths whose luma offset is a fraction and the 1- to
// 16-bit widening whose products pass 2^31.
struct DepthPair {
  int from, to;
};
constexpr DepthPair kBlockDepths[] = {{8, 8},  {10, 10}, {16, 16}, {6, 16}, {8, 10},  {8, 12},
                                      {8, 16}, {10, 16}, {12, 16}, {16, 8}, {16, 10}, {12, 8},
                                      {10, 6}, {16, 6},  {1, 16},  {2, 16}, {3, 8},   {16, 1}};

template <typename Form>
struct BlockChoice {
  std::string name;
  Form form;
};

template <typename Form>
const std::vector<BlockChoice<Form>>& BlockChoices() {
  // One list for each Form type. Depths vary fastest, then range, then colorimetry, which gives 3
  // * 2 * 18 = 108 forms; colorimetry 2, full range, 6 to 16 bits sits at (2 + 1) * 18 + 3 = 57.
  static const std::vector<BlockChoice<Form>> choices = [] {
    std::vector<BlockChoice<Form>> c;
    for (uint32_t i = 1; i <= 3; ++i) {
      for (bool full : {false, true}) {
        for (const DepthPair& d : kBlockDepths) {
          c.push_back({RangeName(i, full) + ", " + std::to_string(d.from) + " to " +
                           std::to_string(d.to) + " bits",
                       Form(i, d.from, d.to, full)});
        }
      }
    }
    return c;
  }();
  return choices;
}

// The result is only usable from a 2-byte aligned start, which is why the rows that call this set
// their alignment to 2.
uint16_t* Words(uint8_t* p) { return reinterpret_cast<uint16_t*>(p); }
const uint16_t* Words(const uint8_t* p) { return reinterpret_cast<const uint16_t*>(p); }

// The variants' names, or each name twice with `a` and `b` when a variant runs two ways.
template <typename Choices>
std::vector<std::string> Names(const Choices& choices, const char* a = nullptr,
                               const char* b = nullptr) {
  std::vector<std::string> names;
  for (const auto& c : choices) {
    if (a == nullptr) {
      names.push_back(c.name);
    } else {
      // The two ways sit side by side, so variant v is choice v / 2, run the `a` way when v is
      // even: v = 5 is choice 2 with `b`. `b` must be given whenever `a` is, as a null pointer
      // cannot be appended to a string.
      names.push_back(c.name + ", " + a);
      names.push_back(c.name + ", " + b);
    }
  }
  return names;
}

template <typename Form>
std::vector<std::string> BlockNames(const char* a = nullptr, const char* b = nullptr) {
  return Names(BlockChoices<Form>(), a, b);
}

// The initialisers go by position: name, block, stopsAtExceptions, inputs, outputs, variants,
// call, isC and count, then written and alignment where a row needs them. Rows must stay in the
// order of their CountEntry numbers. The lambdas capture nothing, because they are stored as plain
// function pointers; what a call needs comes from the static lists through v.
std::vector<KernelRow> BuildRows() {
  using T = const FastKernels&;
  using P = const RowPlanes&;
  std::vector<std::string> widenings;
  for (const Widening& w : kWidenings)
    widenings.push_back(std::to_string(w.from) + " to " + std::to_string(w.to) + " bits");
  const auto fixed = Names(FixedChoices());
  const auto inverse = Names(InverseChoices());
  return {
      {"QVARX422ToRGB8Row",
       16,
       false,
       {&Per<8>},
       {&Per<6>},
       fixed,
       [](T t, P p, uint64_t n, size_t v) {
         // What a unit is differs by row. Here it is 8 bytes in and 6 out, two RGB8 pixels, so a
         // block of 16 units turns 128 bytes into 96; in the 4:4:4 rows it is one pixel of 3 bytes
         // and the block is 32.
         return t.QVARX422ToRGB8(p.in[0], p.out[0], n, *FixedChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::QVARX422ToRGB8>,
       &CountEntry<&FastKernels::QVARX422ToRGB8, 0>},
      {"QVARX420ToRGB8Row",
       16,
       false,
       {&Per<4>, &Per<4>, &Per<4>},
       {&Per<6>},
       fixed,
       [](T t, P p, uint64_t n, size_t v) {
         return t.QVARX420ToRGB8(p.in[0], p.in[1], p.in[2], p.out[0], n, *FixedChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::QVARX420ToRGB8>,
       &CountEntry<&FastKernels::QVARX420ToRGB8, 1>},
      {"QVARX444ToRGB8Row",
       32,
       false,
       {&Per<4>},
       {&Per<3>},
       fixed,
       [](T t, P p, uint64_t n, size_t v) {
         return t.QVARX444ToRGB8(p.in[0], p.out[0], n, *FixedChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::QVARX444ToRGB8>,
       &CountEntry<&FastKernels::QVARX444ToRGB8, 2>},
      {"QVARX420WordsToRGB8Row",
       16,
       false,
       {&Per<6, 4>, &Per<6, 4>, &Per<6, 4>},
       {&Per<6>},
       fixed,
       [](T t, P p, uint64_t n, size_t v) {
         // The word forms take 6 bytes a unit plus 4 at the end of each input row, so 16 units
         // need 100 bytes in each of the three planes.
         return t.QVARX420WordsToRGB8(p.in[0], p.in[1], p.in[2], p.out[0], n,
                                      *FixedChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::QVARX420WordsToRGB8>,
       &CountEntry<&FastKernels::QVARX420WordsToRGB8, 3>},
      {"QVARX444WordsToRGB8Row",
       32,
       false,
       {&Per<6, 4>},
       {&Per<3>},
       fixed,
       [](T t, P p, uint64_t n, size_t v) {
         return t.QVARX444WordsToRGB8(p.in[0], p.out[0], n, *FixedChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::QVARX444WordsToRGB8>,
       &CountEntry<&FastKernels::QVARX444WordsToRGB8, 4>},
      {"RawQVARXToGrey8Row",
       48,
       false,
       {&RawGroups},
       {&Per<3>},
       {"sample bytes"},
       [](T t, P p, uint64_t n, size_t) { return t.RawQVARXToGrey8(p.in[0], p.out[0], n); },
       &IsCEntry<&FastKernels::RawQVARXToGrey8>,
       &CountEntry<&FastKernels::RawQVARXToGrey8, 5>},
      {"CbY0CrY1ToRGB8Row",
       16,
       true,
       {&Per<4>},
       {&Per<6>},
       inverse,
       [](T t, P p, uint64_t n, size_t v) {
         // This row and the next three set stopsAtExceptions, so a caller cannot assume that one
         // call finished all n units.
         return t.CbY0CrY1ToRGB8(p.in[0], p.out[0], n, *InverseChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::CbY0CrY1ToRGB8>,
       &CountEntry<&FastKernels::CbY0CrY1ToRGB8, 6>},
      {"Planar420ToRGB8Row",
       16,
       true,
       {&Per<2>, &Per<1>, &Per<1>},
       {&Per<6>},
       inverse,
       [](T t, P p, uint64_t n, size_t v) {
         return t.Planar420ToRGB8(p.in[0], p.in[1], p.in[2], p.out[0], n,
                                  *InverseChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::Planar420ToRGB8>,
       &CountEntry<&FastKernels::Planar420ToRGB8, 7>},
      {"YCbCr444ToRGB8Row",
       32,
       true,
       {&Per<3, 4>},
       {&Per<3>},
       inverse,
       [](T t, P p, uint64_t n, size_t v) {
         return t.YCbCr444ToRGB8(p.in[0], p.out[0], n, *InverseChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::YCbCr444ToRGB8>,
       &CountEntry<&FastKernels::YCbCr444ToRGB8, 8>},
      {"Planar444ToRGB8Row",
       32,
       true,
       {&Per<1>, &Per<1>, &Per<1>},
       {&Per<3>},
       inverse,
       [](T t, P p, uint64_t n, size_t v) {
         return t.Planar444ToRGB8(p.in[0], p.in[1], p.in[2], p.out[0], n,
                                  *InverseChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::Planar444ToRGB8>,
       &CountEntry<&FastKernels::Planar444ToRGB8, 9>},
      {"RGB8ToPlanar420Row",
       16,
       false,
       {&Per<6, 4>},
       {&Per<2>, &Per<1>, &Per<1>},
       Names(ForwardChoices(), "luma and chroma", "luma only"),
       [](T t, P p, uint64_t n, size_t v) {
         const bool chroma = v % 2 == 0;
         // Null chroma pointers ask for the luma-only form, so odd variants leave out[1] and
         // out[2] alone.
         return t.RGB8ToPlanar420(p.in[0], p.out[0], chroma ? p.out[1] : nullptr,
                                  chroma ? p.out[2] : nullptr, n, *ForwardChoices()[v / 2].lanes);
       },
       &IsCEntry<&FastKernels::RGB8ToPlanar420>,
       &CountEntry<&FastKernels::RGB8ToPlanar420, 10>,
       [](size_t v, size_t plane, uint64_t n) -> uint64_t {
         // `outputs` sizes the planes for the fuller form, so the luma-only variants need their
         // own count. For 16 units, v = 0 gives 32, 16 and 16 bytes and v = 1 gives 32, 0 and 0.
         return plane == 0 ? 2 * n : (v % 2 == 0 ? n : 0);
       }},
      {"RGB8ToCbY0CrY1Row",
       16,
       false,
       {&Per<6, 4>},
       {&Per<4>},
       Names(ForwardChoices()),
       [](T t, P p, uint64_t n, size_t v) {
         // There is one output form here, so v indexes the lanes directly, without halving.
         return t.RGB8ToCbY0CrY1(p.in[0], p.out[0], n, *ForwardChoices()[v].lanes);
       },
       &IsCEntry<&FastKernels::RGB8ToCbY0CrY1>,
       &CountEntry<&FastKernels::RGB8ToCbY0CrY1, 11>},
      {"RGB8ToYCbCr444Row",
       32,
       false,
       {&Per<3, 4>},
       {&Per<3>, &Per<1>, &Per<1>},
       Names(ForwardChoices(), "three planes", "packed"),
       [](T t, P p, uint64_t n, size_t v) {
         const bool planes = v % 2 == 0;
         // Null second and third planes ask for packed bytes in out[0], which is why that plane is
         // sized at 3 bytes a unit.
         return t.RGB8ToYCbCr444(p.in[0], p.out[0], planes ? p.out[1] : nullptr,
                                 planes ? p.out[2] : nullptr, n, *ForwardChoices()[v / 2].lanes);
       },
       &IsCEntry<&FastKernels::RGB8ToYCbCr444>,
       &CountEntry<&FastKernels::RGB8ToYCbCr444, 12>,
       [](size_t v, size_t plane, uint64_t n) -> uint64_t {
         // With three planes only the first third of out[0] is written. For 32 units, even
         // variants give 32 bytes in each plane and odd ones 96, 0 and 0.
         if (v % 2 == 0) return n;
         return plane == 0 ? 3 * n : 0;
       }},
      {"BytesToScaledWordsRow",
       16,
       false,
       {&Per<1>},
       {&Per<2>},
       widenings,
       [](T t, P p, uint64_t n, size_t v) {
         const Widening& w = kWidenings[v];
         // The factor is looked up by source and target depth, so a new widening needs an entry in
         // that table as well.
         return t.BytesToScaledWords(p.in[0], p.out[0], n,
                                     pxkt::detail::Factors().factor[w.from][w.to]);
       },
       &IsCEntry<&FastKernels::BytesToScaledWords>,
       &CountEntry<&FastKernels::BytesToScaledWords, 13>},
      {"YCbCrToRgbBlockRow",
       8,
       false,
       {&Per<2>, &Per<2>, &Per<2>},
       {&Per<2>, &Per<2>, &Per<2>},
       BlockNames<pxkt::YCbCrToRgbBlockForm>(),
       [](T t, P p, uint64_t n, size_t v) {
         // The nullptr after the counter stands in the place of `written`, so that the 2 lands on
         // alignment; without it the 2 would be taken for the function pointer.
         return t.YCbCrToRgbBlock(Words(p.in[0]), Words(p.in[1]), Words(p.in[2]), Words(p.out[0]),
                                  Words(p.out[1]), Words(p.out[2]), n,
                                  BlockChoices<pxkt::YCbCrToRgbBlockForm>()[v].form);
       },
       &IsCEntry<&FastKernels::YCbCrToRgbBlock>,
       &CountEntry<&FastKernels::YCbCrToRgbBlock, 14>,
       nullptr,
       2},
      {"RgbToYCbCrBlockRow",
       8,
       false,
       {&Per<2>, &Per<2>, &Per<2>},
       {&Per<2>, &Per<2>, &Per<2>},
       BlockNames<pxkt::RgbToYCbCrBlockForm>("luma and chroma", "luma only"),
       [](T t, P p, uint64_t n, size_t v) {
         const bool chroma = v % 2 == 0;
         // v / 2 picks the form because the names were doubled; v itself would run past the end of
         // the list for the later variants.
         return t.RgbToYCbCrBlock(Words(p.in[0]), Words(p.in[1]), Words(p.in[2]), Words(p.out[0]),
                                  chroma ? Words(p.out[1]) : nullptr,
                                  chroma ? Words(p.out[2]) : nullptr, n,
                                  BlockChoices<pxkt::RgbToYCbCrBlockForm>()[v / 2].form);
       },
       &IsCEntry<&FastKernels::RgbToYCbCrBlock>,
       &CountEntry<&FastKernels::RgbToYCbCrBlock, 15>,
       [](size_t v, size_t plane, uint64_t n) -> uint64_t {
         // The condition groups as (plane == 0 || v % 2 == 0), so luma is counted in both ways and
         // chroma in even variants only: 8 units give 16 bytes a plane, or none.
         return plane == 0 || v % 2 == 0 ? 2 * n : 0;
       },
       2},
      // A unit is a pair: two luma values and one of each chroma in, two of each component out.
      {"YCbCrPairsToRgbBlockRow",
       8,
       false,
       {&Per<4>, &Per<2>, &Per<2>},
       {&Per<4>, &Per<4>, &Per<4>},
       BlockNames<pxkt::YCbCrToRgbBlockForm>(),
       [](T t, P p, uint64_t n, size_t v) {
         // With pairs as units, a block of 8 reads 32 bytes of luma and 16 of each chroma, and
         // writes 32 bytes, or 16 values, to each output plane.
         return t.YCbCrPairsToRgbBlock(Words(p.in[0]), Words(p.in[1]), Words(p.in[2]),
                                       Words(p.out[0]), Words(p.out[1]), Words(p.out[2]), n,
                                       BlockChoices<pxkt::YCbCrToRgbBlockForm>()[v].form);
       },
       &IsCEntry<&FastKernels::YCbCrPairsToRgbBlock>,
       &CountEntry<&FastKernels::YCbCrPairsToRgbBlock, 16>,
       nullptr,
       2},
      {"ThreeTapChroma8Row",
       32,
       false,
       {&Per<2>, &Per<2>},
       {&Per<1>},
       {"4:2:0 row pair", "4:2:2 row"},
       [](T t, P p, uint64_t n, size_t v) {
         // A null second row selects the 4:2:2 form. The inputs are sized for two rows in both
         // variants, and variant 1 leaves the second unused.
         return t.ThreeTapChroma8(p.in[0], v == 0 ? p.in[1] : nullptr, p.out[0], n);
       },
       &IsCEntry<&FastKernels::ThreeTapChroma8>,
       &CountEntry<&FastKernels::ThreeTapChroma8, 17>},
      {"BytesToGrey8Row",
       48,
       false,
       {&Per<1>},
       {&Per<3>},
       {"bytes"},
       [](T t, P p, uint64_t n, size_t) { return t.BytesToGrey8(p.in[0], p.out[0], n); },
       &IsCEntry<&FastKernels::BytesToGrey8>,
       &CountEntry<&FastKernels::BytesToGrey8, 18>},
      {"RGBBytesToLumaBytesRow",
       8,
       false,
       {&Per<3, 4>},
       {&Per<1>},
       BlockNames<pxkt::RgbToYCbCrBlockForm>(),
       [](T t, P p, uint64_t n, size_t v) {
         // Uses the same form list as RgbToYCbCrBlockRow but with undoubled names, so variant v
         // here matches variants 2v and 2v + 1 there.
         return t.RGBBytesToLumaBytes(p.in[0], p.out[0], n,
                                      BlockChoices<pxkt::RgbToYCbCrBlockForm>()[v].form);
       },
       &IsCEntry<&FastKernels::RGBBytesToLumaBytes>,
       &CountEntry<&FastKernels::RGBBytesToLumaBytes, 19>},
      {"RGBBytesToLumaWordsRow",
       8,
       false,
       {&Per<3, 4>},
       {&Per<2>},
       BlockNames<pxkt::RgbToYCbCrBlockForm>(),
       [](T t, P p, uint64_t n, size_t v) {
         // The output holds 2 bytes a unit but is passed as a byte pointer, so this row keeps the
         // default alignment of 1 and may be tried at odd starts.
         return t.RGBBytesToLumaWords(p.in[0], p.out[0], n,
                                      BlockChoices<pxkt::RgbToYCbCrBlockForm>()[v].form);
       },
       &IsCEntry<&FastKernels::RGBBytesToLumaWords>,
       &CountEntry<&FastKernels::RGBBytesToLumaWords, 20>},
  };
}

}  // namespace

const std::vector<KernelRow>& KernelRows() {
  // Built once and not changed afterwards, so references to the rows stay good for the whole run.
  static const std::vector<KernelRow> rows = BuildRows();
  return rows;
}

uint64_t RowCalls(size_t entry) { return Calls(entry).load(std::memory_order_relaxed); }

void ResetRowCalls() {
  // The counters are cleared one after another, not as a whole, so reset them while no counting
  // row is running.
  for (size_t i = 0; i < kEntries; ++i) Calls(i).store(0, std::memory_order_relaxed);
}

FastKernels CountingCRows() {
  // Works on a copy, so the reference table keeps its plain C rows. The counters are shared by all
  // tables made here, and a reset clears them for each of them.
  FastKernels table = CRows();
  for (const KernelRow& row : KernelRows()) row.count(table);
  return table;
}

void FillRows(uint8_t* data, size_t bytes, uint32_t seed) {
  // The seed reaches only the low 32 bits, so the upper half of the constant stays and the state
  // cannot start at zero, from which the xorshift steps below would give nothing but zeros.
  uint64_t s = 0x9E3779B97F4A7C15ull ^ seed;
  for (size_t i = 0; i < bytes; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // One full step for each byte, so with the same seed a shorter fill is the start of a longer
    // one.
    data[i] = static_cast<uint8_t>(s >> 24);
  }
}

}  // namespace pxkt_test

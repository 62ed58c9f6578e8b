/*
 * Picks the table of row kernels that conversions run and tells which set a row came from. The
 * processor's table is built once and kept; a testing override, held in an atomic pointer,
 * replaces it while set, and switched-off fast paths win over both with a table of null entries.
 * The name lookup compares the active table's row pointers with the C and processor tables, so it
 * reports the choice in force at the call.
 */
#include "convert/common/fast_kernels.h"

#include <atomic>
#include <cstring>
#include <iterator>

#include "engine/fast_paths.h"

namespace pxkt {

namespace {

template <auto Entry>
bool SameRow(const FastKernels& a, const FastKernels& b) {
  return a.*Entry == b.*Entry;
}

template <auto Entry>
bool HasRow(const FastKernels& table) {
  return table.*Entry != nullptr;
}

// Each entry under the name the registrations give it.
struct NamedEntry {
  const char* name;
  bool (*same)(const FastKernels&, const FastKernels&);
  bool (*has)(const FastKernels&);
};

// clang-format off
#define PXKT_ENTRY(entry) {#entry "Row", &SameRow<&FastKernels::entry>, &HasRow<&FastKernels::entry>}
// clang-format on

constexpr NamedEntry kNamedEntries[] = {
    PXKT_ENTRY(QVARX422ToRGB8),       PXKT_ENTRY(QVARX420ToRGB8),
    PXKT_ENTRY(QVARX444ToRGB8),       PXKT_ENTRY(QVARX420WordsToRGB8),
    PXKT_ENTRY(QVARX444WordsToRGB8),  PXKT_ENTRY(RawQVARXToGrey8),
    PXKT_ENTRY(CbY0CrY1ToRGB8),       PXKT_ENTRY(Planar420ToRGB8),
    PXKT_ENTRY(YCbCr444ToRGB8),       PXKT_ENTRY(Planar444ToRGB8),
    PXKT_ENTRY(RGB8ToPlanar420),      PXKT_ENTRY(RGB8ToCbY0CrY1),
    PXKT_ENTRY(RGB8ToYCbCr444),       PXKT_ENTRY(BytesToScaledWords),
    PXKT_ENTRY(YCbCrToRgbBlock),      PXKT_ENTRY(RgbToYCbCrBlock),
    PXKT_ENTRY(YCbCrPairsToRgbBlock), PXKT_ENTRY(ThreeTapChroma8),
    PXKT_ENTRY(BytesToGrey8),         PXKT_ENTRY(RGBBytesToLumaBytes),
    PXKT_ENTRY(RGBBytesToLumaWords),
};

#undef PXKT_ENTRY

// A new entry of FastKernels needs its name here too.
static_assert(sizeof(FastKernels) == std::size(kNamedEntries) * sizeof(void (*)()),
              "every FastKernels entry has a name in kNamedEntries");

std::atomic<const FastKernels*>& Override() {
  // Null means no override. Only the pointer is kept, so the table remains the caller's.
  static std::atomic<const FastKernels*> table{nullptr};
  return table;
}

// The table this processor runs: the AVX2 rows where it has them, else the C rows.
const FastKernels& ProcessorKernels() {
  static const FastKernels best = CpuHasAvx2() ? Avx2FastKernels() : CFastKernels();
  return best;
}

}  // namespace

const FastKernels& ActiveFastKernels() {
  // Each entry is null by its default initializer, so an entry needs a null test before it is
  // called.
  static const FastKernels none{};
  const FastKernels& best = ProcessorKernels();
  if (!FastPathsEnabled()) return none;
  // Acquire pairs with the release store in SetFastKernelsForTesting, so what was written to the
  // table before that store is visible here.
  const FastKernels* table = Override().load(std::memory_order_acquire);
  return table != nullptr ? *table : best;
}

const char* ActiveRowSuffix(const char* kernel) {
  static const FastKernels c = CFastKernels();
  const FastKernels& avx2 = ProcessorKernels();
  if (kernel == nullptr) return nullptr;
  const FastKernels& active = ActiveFastKernels();
  for (const NamedEntry& e : kNamedEntries) {
    if (std::strcmp(e.name, kernel) != 0) continue;
    if (!e.has(active)) return nullptr;
    // The C table is compared first: an entry the processor's table shares with it, as all do
    // without AVX2, gives "_C" and not "_Avx2".
    if (e.same(active, c)) return "_C";
    if (e.same(active, avx2)) return "_Avx2";
    // Reached only through an override whose row is in neither table.
    return "";
  }
  return nullptr;
}

void SetFastKernelsForTesting(const FastKernels* table) {
  Override().store(table, std::memory_order_release);
}

}  // namespace pxkt

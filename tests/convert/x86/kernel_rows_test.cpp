// Each entry of this processor's kernel table against its C row, called alone on the same random
// rows: lengths around and between whole blocks, planes starting off any alignment, guard bytes
// around every plane. And each registration's kernel name against the rows its converter
// really calls, so the keys a kernel serves come from the registrations alone.
#include "support/kernel_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "convert/common/fast_kernels.h"
#include "convert/x86/fast_path_compare.h"
#include "engine/converter_registry.h"
#include "engine/fast_paths.h"
#include "support/frame.h"
#include "support/guarded_buffer.h"

namespace pxkt_test {
namespace {

// The planes of one call: inputs shared by both rows, an output set for each, all guarded.
struct RowCall {
  std::vector<GuardedBuffer> in, out;
  std::vector<std::vector<uint8_t>> before;  // the outputs' starting bytes

  RowCall(const KernelRow& row, uint64_t units, size_t misalign, uint32_t seed) {
    for (size_t i = 0; i < row.inputs.size(); ++i) {
      in.emplace_back(row.inputs[i](units), row.Misalign((misalign + 5 * i) % 32));
      FillRows(in.back().data(), in.back().size(), seed + static_cast<uint32_t>(i));
    }
    for (size_t i = 0; i < row.outputs.size(); ++i) {
      out.emplace_back(row.outputs[i](units), row.Misalign((misalign + 3 * i + 1) % 32));
      FillRows(out.back().data(), out.back().size(), seed + 100 + static_cast<uint32_t>(i));
      before.push_back(out.back().Bytes());
    }
  }

  uint64_t Run(const KernelRow& row, const pxkt::FastKernels& table, uint64_t units,
               size_t variant) {
    RowPlanes p;
    for (size_t i = 0; i < in.size(); ++i) p.in[i] = in[i].data();
    for (size_t i = 0; i < out.size(); ++i) p.out[i] = out[i].data();
    return row.call(table, p, units, variant);
  }

  // True when no output byte from the `done` units' bytes on has changed, guards included.
  bool UntouchedPast(const KernelRow& row, size_t variant, uint64_t done) const {
    for (size_t i = 0; i < out.size(); ++i) {
      const uint64_t written = row.Written(variant, i, done);
      const std::vector<uint8_t> now = out[i].Bytes();
      for (uint64_t b = written; b < now.size(); ++b) {
        if (now[b] != before[i][b]) return false;
      }
      if (!out[i].GuardsIntact()) return false;
    }
    return true;
  }
};

const pxkt::FastKernels& BestRows() {
  static const pxkt::FastKernels best =
      pxkt::CpuHasAvx2() ? pxkt::Avx2FastKernels() : pxkt::CFastKernels();
  return best;
}

TEST(KernelRows, EveryEntryMatchesItsCRow) {
  // The table is a struct of function pointers: one row here for each of them.
  ASSERT_EQ(KernelRows().size(), sizeof(pxkt::FastKernels) / sizeof(void (*)()))
      << "a kernel table entry without its row in tests/support/kernel_rows.cpp";
  const pxkt::FastKernels c = pxkt::CFastKernels();
  const uint64_t lengths[] = {0, 1, 7, 15, 16, 17, 31, 32, 33, 47, 48, 49, 95, 97, 161, 509, 1027};
  uint32_t seed = 1;
  for (const KernelRow& row : KernelRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.isC(c));
    for (size_t variant = 0; variant < row.variants.size(); ++variant) {
      SCOPED_TRACE(row.variants[variant]);
      for (uint64_t units : lengths) {
        for (size_t misalign : {size_t{0}, size_t{1}, size_t{3}, size_t{7}}) {
          SCOPED_TRACE(testing::Message() << units << " units, misalign " << misalign);
          RowCall reference(row, units, misalign, seed);
          RowCall fast(row, units, misalign, seed);
          ++seed;
          const uint64_t doneC = reference.Run(row, c, units, variant);
          const uint64_t done = fast.Run(row, BestRows(), units, variant);
          // The C row takes every unit, or stops at the first one without an exact lane form.
          EXPECT_TRUE(doneC == units || (row.stopsAtExceptions && doneC < units)) << doneC;
          // A faster row takes whole blocks, all of them unless one holds such a unit.
          if (!row.isC(BestRows())) {
            EXPECT_EQ(done % row.block, 0u) << done;
            const uint64_t before = doneC == units ? units : doneC;
            EXPECT_EQ(done, before - before % row.block);
          }
          const uint64_t common = done < doneC ? done : doneC;
          for (size_t i = 0; i < row.outputs.size(); ++i) {
            const uint64_t bytes = row.Written(variant, i, common);
            EXPECT_TRUE(fast.out[i].Prefix(bytes) == reference.out[i].Prefix(bytes))
                << "output plane " << i << " differs";
          }
          EXPECT_TRUE(fast.UntouchedPast(row, variant, done)) << "a write past the units taken";
          EXPECT_TRUE(reference.UntouchedPast(row, variant, doneC))
              << "the C row wrote past its units";
          for (size_t i = 0; i < row.inputs.size(); ++i) {
            std::vector<uint8_t> source(row.inputs[i](units));
            FillRows(source.data(), source.size(), seed - 1 + static_cast<uint32_t>(i));
            EXPECT_TRUE(fast.in[i].Bytes() == source && fast.in[i].GuardsIntact());
          }
          if (HasFailure()) return;
        }
      }
    }
  }
}

// The row the tool names for each entry is the row the active table holds: the faster row where
// this processor has one, the C row where the C rows are set, none with the fast paths off.
TEST(KernelRows, TheActiveRowIsNamedAsItIs) {
  for (const KernelRow& row : KernelRows()) {
    SCOPED_TRACE(row.name);
    EXPECT_STREQ(pxkt::ActiveRowSuffix(row.name), row.isC(BestRows()) ? "_C" : "_Avx2");
  }
  const pxkt::FastKernels c = pxkt::CFastKernels();
  pxkt::SetFastKernelsForTesting(&c);
  for (const KernelRow& row : KernelRows()) EXPECT_STREQ(pxkt::ActiveRowSuffix(row.name), "_C");
  pxkt::SetFastKernelsForTesting(nullptr);
  pxkt::SetFastPathsEnabled(false);
  for (const KernelRow& row : KernelRows()) EXPECT_EQ(pxkt::ActiveRowSuffix(row.name), nullptr);
  pxkt::SetFastPathsEnabled(true);
  EXPECT_EQ(pxkt::ActiveRowSuffix("NoSuchRow"), nullptr);
}

// The rows called since the last reset, by name in the table's order.
std::string CalledRows() {
  std::string called;
  for (size_t i = 0; i < KernelRows().size(); ++i) {
    if (RowCalls(i) != 0) called += std::string(called.empty() ? "" : " ") + KernelRows()[i].name;
  }
  return called;
}

// Puts the counting C rows in place for one test and the processor's table back after it.
struct CountingRows {
  pxkt::FastKernels table = CountingCRows();
  CountingRows() { pxkt::SetFastKernelsForTesting(&table); }
  ~CountingRows() { pxkt::SetFastKernelsForTesting(nullptr); }
};

// Every registered pair converted with rows that count their calls, in each colorimetry and
// range: the rows called are the kernel its registration names, or none where it names none.
TEST(KernelRows, RegistrationsNameTheRowsTheirConvertersCall) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  CountingRows counting;
  std::set<std::string> registered;
  uint32_t seed = 7;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    const pxkt::RegisteredConversion* r = registry.FindRegistration(k.source, k.destination);
    ASSERT_NE(r, nullptr);
    ResetRowCalls();
    for (uint32_t colorimetry : {1u, 2u, 3u}) {
      for (uint8_t fullRange : {uint8_t{0}, uint8_t{1}}) {
        const PXKT_ImageParameters sp = Params(96, 4, k.source, colorimetry, fullRange);
        const PXKT_ImageParameters dp = Params(96, 4, k.destination, colorimetry, fullRange);
        GuardedBuffer in(FrameBytes(sp));
        GuardedBuffer out(FrameBytes(dp));
        FillRandom(in.data(), in.size(), ++seed);
        PXKT_Image source = ImageOver(sp, in);
        PXKT_Image destination = ImageOver(dp, out);
        r->function(source, destination);
      }
    }
    const std::string called = CalledRows();
    const std::string named = r->kernel != nullptr ? r->kernel : "";
    EXPECT_EQ(called, named) << r->name << ": " << +k.source.bitsPerComponent << "/"
                             << k.source.colorFormat << "/" << k.source.sampling << "/"
                             << k.source.packing << "/" << k.source.order << "/"
                             << k.source.alignment << " -> " << +k.destination.bitsPerComponent
                             << "/" << k.destination.colorFormat << "/" << k.destination.sampling
                             << "/" << k.destination.packing << "/" << k.destination.order << "/"
                             << k.destination.alignment;
    if (!named.empty()) registered.insert(named);
  }
  // The three-tap filter is reached through its own entry point, not a registration: its 8-bit
  // frames take the three-tap row, deeper ones none.
  for (uint32_t bits : {8u, 12u}) {
    for (uint32_t sampling : {Sampling::Sampling422, Sampling::Sampling420}) {
      ResetRowCalls();
      Frame source(Params(96, 4, bits, kPlanar444));
      source.FillRandom(++seed);
      Frame destination(
          Params(96, 4, bits, sampling == Sampling::Sampling422 ? kPlanar422 : kPlanar420));
      ASSERT_EQ(PXKT_Convert_3Tap(&source.image, &destination.image), 0);
      const std::string called = CalledRows();
      EXPECT_EQ(called, bits == 8 ? "ThreeTapChroma8Row" : "") << bits << " bits, " << sampling;
      if (!called.empty()) registered.insert(called);
    }
  }
  // Every entry of the table serves at least one registered pair or the three-tap entry point.
  for (const KernelRow& row : KernelRows()) EXPECT_EQ(registered.count(row.name), 1u) << row.name;
}

}  // namespace
}  // namespace pxkt_test

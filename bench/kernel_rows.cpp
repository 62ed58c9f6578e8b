// Each kernel table entry of this processor timed against its C row on the same rows of 1920
// units, from the buffers the row tests use, in two regimes: one row over and over (cache
// resident), and a new row each time from planes four times the last-level cache (from RAM). A
// faster row's label gives its speed-up over the C row in the same regime.
#include "support/kernel_rows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "convert/common/fast_kernels.h"
#include "engine/fast_paths.h"

namespace pxkt_bench {

namespace {

using pxkt_test::KernelRow;

constexpr uint64_t kUnits = 1920;

// Bytes all planes of the from-RAM regime take together: four times a 32 MiB last-level cache.
constexpr uint64_t kRamBytes = uint64_t{128} << 20;

enum class Regime { kCache, kRam };

// The best nanoseconds per row of each C row and regime, for the faster rows' labels.
std::map<std::string, double>& CRowNanoseconds() {
  static std::map<std::string, double> best;
  return best;
}

// `rows` rows of every plane, each row at a 64-byte multiple from the last.
struct Planes {
  std::vector<std::vector<uint8_t>> in, out;
  std::vector<uint64_t> inStride, outStride;
  uint64_t rows = 1;

  Planes(const KernelRow& row, Regime regime) {
    const auto stride = [](uint64_t bytes) { return (bytes + 63) / 64 * 64; };
    uint64_t perRow = 0;
    for (const auto& plane : row.inputs) inStride.push_back(stride(plane(kUnits)));
    for (const auto& plane : row.outputs) outStride.push_back(stride(plane(kUnits)));
    for (uint64_t b : inStride) perRow += b;
    for (uint64_t b : outStride) perRow += b;
    if (regime == Regime::kRam) rows = (kRamBytes + perRow - 1) / perRow;
    for (size_t i = 0; i < inStride.size(); ++i) {
      in.emplace_back(rows * inStride[i]);
      pxkt_test::FillRows(in.back().data(), in.back().size(), static_cast<uint32_t>(i + 1));
    }
    for (size_t i = 0; i < outStride.size(); ++i) out.emplace_back(rows * outStride[i], 0);
  }

  pxkt_test::RowPlanes View(uint64_t r) {
    pxkt_test::RowPlanes view;
    for (size_t i = 0; i < in.size(); ++i) view.in[i] = in[i].data() + r * inStride[i];
    for (size_t i = 0; i < out.size(); ++i) view.out[i] = out[i].data() + r * outStride[i];
    return view;
  }
};

void TimeRow(benchmark::State& state, const KernelRow& row, const pxkt::FastKernels& table,
             bool isC, Regime regime) {
  Planes planes(row, regime);
  std::vector<pxkt_test::RowPlanes> views;
  for (uint64_t r = 0; r < planes.rows; ++r) views.push_back(planes.View(r));
  uint64_t r = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(row.call(table, views[r], kUnits, 0));
    benchmark::ClobberMemory();
    if (++r == views.size()) r = 0;
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kUnits));
  double& c = CRowNanoseconds()[std::string(regime == Regime::kRam ? "ram/" : "cache/") + row.name];
  if (isC) {
    if (c <= 0 || ns < c) c = ns;
  } else if (c > 0) {
    char label[48];
    std::snprintf(label, sizeof label, "%.2fx the C row", c / ns);
    state.SetLabel(label);
  }
}

// Registered with the other cases before the benchmark starts.
const bool kRegistered = [] {
  static const pxkt::FastKernels c = pxkt::CFastKernels();
  static const pxkt::FastKernels best =
      pxkt::CpuHasAvx2() ? pxkt::Avx2FastKernels() : pxkt::CFastKernels();
  for (const Regime regime : {Regime::kCache, Regime::kRam}) {
    for (const KernelRow& row : pxkt_test::KernelRows()) {
      const std::string name =
          std::string(regime == Regime::kRam ? "kernel row/from RAM/" : "kernel row/cached/") +
          row.name;
      benchmark::RegisterBenchmark((name + "_C").c_str(), [&row, regime](benchmark::State& s) {
        TimeRow(s, row, c, true, regime);
      });
      if (!row.isC(best)) {
        benchmark::RegisterBenchmark((name + "_Avx2").c_str(), [&row, regime](benchmark::State& s) {
          TimeRow(s, row, best, false, regime);
        });
      }
    }
  }
  return true;
}();

}  // namespace

}  // namespace pxkt_bench

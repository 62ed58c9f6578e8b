// Each kernel table entry of this processor timed against its C row on the same rows: one row of
// 1920 units, from the buffers the row tests use. A faster row's label gives its speed-up.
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

// The best nanoseconds per row of each C row, for the faster rows' labels.
std::map<std::string, double>& CRowNanoseconds() {
  static std::map<std::string, double> best;
  return best;
}

struct Planes {
  std::vector<std::vector<uint8_t>> in, out;
  pxkt_test::RowPlanes view;

  explicit Planes(const KernelRow& row) {
    for (size_t i = 0; i < row.inputs.size(); ++i) {
      in.emplace_back(row.inputs[i](kUnits));
      pxkt_test::FillRows(in.back().data(), in.back().size(), static_cast<uint32_t>(i + 1));
      view.in[i] = in.back().data();
    }
    for (size_t i = 0; i < row.outputs.size(); ++i) {
      out.emplace_back(row.outputs[i](kUnits));
      view.out[i] = out.back().data();
    }
  }
};

void TimeRow(benchmark::State& state, const KernelRow& row, const pxkt::FastKernels& table,
             bool isC) {
  Planes planes(row);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(row.call(table, planes.view, kUnits, 0));
    benchmark::ClobberMemory();
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kUnits));
  double& c = CRowNanoseconds()[row.name];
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
  for (const KernelRow& row : pxkt_test::KernelRows()) {
    const std::string name = std::string("kernel row/") + row.name;
    benchmark::RegisterBenchmark((name + "_C").c_str(),
                                 [&row](benchmark::State& s) { TimeRow(s, row, c, true); });
    if (!row.isC(best)) {
      benchmark::RegisterBenchmark((name + "_Avx2").c_str(),
                                   [&row](benchmark::State& s) { TimeRow(s, row, best, false); });
    }
  }
  return true;
}();

}  // namespace

}  // namespace pxkt_bench

// Every registered conversion cut into bands of lines on the worker pool must give the result code
// and the bytes of a single band, and no band may write outside the destination: on frames of odd
// and even sizes, with padded and cut-off sources, in a few bands and in more bands than lines.
// Each test runs with this processor's kernel table and with the C rows alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/common/fast_kernels.h"
#include "convert/x86/fast_path_compare.h"
#include "engine/converter_registry.h"
#include "engine/row_bands.h"

namespace pxkt_test {
namespace {

struct Banded {
  int32_t code;
  std::vector<uint8_t> bytes;
  bool guardsIntact;
};

// Converts with the row-band task count of this thread forced to `tasks`, into a destination
// that starts from the same random bytes on every run, so that a byte one run leaves alone and
// another writes shows up.
Banded ConvertInBands(const pxkt::ConversionFunction& convert, const PXKT_Image& source,
                      const PXKT_ImageParameters& destination, size_t misalign, uint32_t seed,
                      uint32_t tasks) {
  GuardedBuffer out(FrameBytes(destination), misalign);
  FillRandom(out.data(), out.size(), seed);
  PXKT_Image image = ImageOver(destination, out);
  const uint32_t before = pxkt::RowBandTaskOverride();
  pxkt::RowBandTaskOverride() = tasks;
  const int32_t code = convert(source, image);
  pxkt::RowBandTaskOverride() = before;
  return {code, out.Bytes(), out.GuardsIntact()};
}

std::string KeyText(const pxkt::FormatKey& f) {
  return std::to_string(f.bitsPerComponent) + "/" + std::to_string(f.colorFormat) + "/" +
         std::to_string(f.sampling) + "/" + std::to_string(f.packing) + "/" +
         std::to_string(f.order) + "/" + std::to_string(f.alignment);
}

struct KernelTable {
  const char* name;
  const pxkt::FastKernels* table;  // null: this processor's
};

const pxkt::FastKernels kCRows = pxkt::CFastKernels();

class RegistryRowBands : public testing::TestWithParam<KernelTable> {
 protected:
  void SetUp() override { pxkt::SetFastKernelsForTesting(GetParam().table); }
  void TearDown() override { pxkt::SetFastKernelsForTesting(nullptr); }
};

INSTANTIATE_TEST_SUITE_P(Tables, RegistryRowBands,
                         testing::Values(KernelTable{"Processor", nullptr},
                                         KernelTable{"CRows", &kCRows}),
                         [](const testing::TestParamInfo<KernelTable>& info) {
                           return std::string(info.param.name);
                         });

TEST_P(RegistryRowBands, EveryRegisteredKeyGivesTheBytesOfOneBand) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  // Odd sizes, where pixel pairs and groups cross lines; even ones for the 4:2:x layouts; a
  // frame of fewer lines than the bands asked for.
  const Geometry shapes[] = {{37, 23}, {38, 22}, {130, 6}, {5, 3}};
  uint32_t seed = 1;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    const pxkt::ConversionFunction* convert = registry.FindConversion(k.source, k.destination);
    ASSERT_NE(convert, nullptr);
    for (const Geometry& g : shapes) {
      const uint8_t fullRange = static_cast<uint8_t>(seed % 2);
      const uint32_t colorimetry = seed % 4;
      const PXKT_ImageParameters sp = Params(g.width, g.height, k.source, colorimetry, fullRange);
      const PXKT_ImageParameters dp =
          Params(g.width, g.height, k.destination, colorimetry, fullRange);
      // Exact, padded rows and a cut-off frame.
      const int64_t extras[] = {0, 4 * int64_t{g.height}, 0, -3};
      const int64_t extra = extras[seed % 4];
      const size_t misalign = seed % 3;
      const int64_t bytes = static_cast<int64_t>(FrameBytes(sp)) + extra;
      GuardedBuffer in(static_cast<size_t>(bytes > 0 ? bytes : 0), misalign);
      FillRandom(in.data(), in.size(), seed);
      const PXKT_Image source = ImageOver(sp, in);
      const Banded one = ConvertInBands(*convert, source, dp, misalign, seed + 1, 1);
      for (uint32_t tasks : {7u, 2 * g.height + 3}) {
        SCOPED_TRACE(KeyText(k.source) + " -> " + KeyText(k.destination) + ", " +
                     std::to_string(g.width) + "x" + std::to_string(g.height) + ", source bytes " +
                     std::to_string(extra) + ", tasks " + std::to_string(tasks));
        const Banded banded = ConvertInBands(*convert, source, dp, misalign, seed + 1, tasks);
        EXPECT_EQ(banded.code, one.code);
        EXPECT_TRUE(banded.bytes == one.bytes) << "the bands wrote different bytes";
        EXPECT_TRUE(banded.guardsIntact) << "a band wrote outside the destination";
      }
      ++seed;
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace pxkt_test

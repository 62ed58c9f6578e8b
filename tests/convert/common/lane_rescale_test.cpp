// The rescale of a lane kernel's bytes to other depths: every byte value at every position of
// runs that end inside and on a vector step, three- and four-unit pixels, each unit RescaleDepth's
// value (a byte keeps its low bits), the alpha all ones, nothing written past the run.
#include "convert/common/lane_rescale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pxkt_test {
namespace {

constexpr uint8_t kFill = 0xA5;

template <typename D, uint32_t Units>
void CheckRescale(int toBits, uint64_t pixels) {
  SCOPED_TRACE(std::to_string(toBits) + " bits, " + std::to_string(Units) + " units, " +
               std::to_string(pixels) + " pixels");
  const pxkt::ByteRescale rescale(toBits);
  ASSERT_NE(rescale.table, nullptr);
  std::vector<uint8_t> bytes(3 * pixels);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + i / 256);
  std::vector<uint8_t> out((Units * pixels + 1) * sizeof(D), kFill);
  pxkt::RescaleRgbBytes<D, Units>(bytes.data(), pixels, rescale, out.data());
  for (uint64_t p = 0; p < pixels; ++p) {
    for (uint32_t c = 0; c < 3; ++c) {
      const uint32_t want = pxkt::RescaleDepth(bytes[3 * p + c], 8, toBits) & pxkt::kUnitAllOnes<D>;
      ASSERT_EQ(pxkt::LoadUnit<D>(out.data(), Units * p + c), want)
          << "pixel " << p << " unit " << c;
    }
    if (Units == 4) {
      ASSERT_EQ(pxkt::LoadUnit<D>(out.data(), Units * p + 3), pxkt::kUnitAllOnes<D>) << p;
    }
  }
  ASSERT_EQ(out.back(), kFill) << "written past the run";
}

TEST(LaneRescale, BytesTakeRescaleDepthAtEveryDepth) {
  const uint64_t kPixels[] = {1, 5, 6, 11, 16, 256, 257};
  for (uint64_t pixels : kPixels) {
    for (int toBits = 1; toBits <= 8; ++toBits) {
      CheckRescale<uint8_t, 3>(toBits, pixels);
      CheckRescale<uint8_t, 4>(toBits, pixels);
    }
    for (int toBits = 9; toBits <= 16; ++toBits) {
      CheckRescale<uint16_t, 3>(toBits, pixels);
      CheckRescale<uint16_t, 4>(toBits, pixels);
    }
    if (::testing::Test::HasFailure()) return;
  }
}

// Each depth the converters reach has a vector form that gives the table's values.
TEST(LaneRescale, TheConvertersDepthsTakeTheVectorForm) {
  for (int toBits : {6, 8, 10, 12, 16}) EXPECT_TRUE(pxkt::ByteRescale(toBits).vector) << toBits;
}

}  // namespace
}  // namespace pxkt_test

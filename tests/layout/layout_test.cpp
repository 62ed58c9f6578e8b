#include <gtest/gtest.h>

#include <cstdint>

#include "layout/extent.h"
#include "layout/group_codecs.h"
#include "layout/planes.h"
#include "model/image_model.h"
#include "pxkt.h"

namespace {

PXKT_ImageParameters Planar(uint32_t width, uint32_t height, uint32_t sampling) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = 8;
  p.colorFormat = ColorFormat::YCbCr;
  p.sampling = sampling;
  p.packing = Packing::Planar;
  p.order = PixelOrder::YCbCr;
  p.alignment = Alignment::LSB;
  p.fullRange = 1;
  return p;
}

// The largest geometry neither wraps the pixel count nor lets a guard pass on a small buffer.
TEST(Extent, LargestGeometryNeitherWrapsNorPasses) {
  PXKT_ImageParameters p{};
  p.width = UINT32_MAX;
  p.height = UINT32_MAX;
  EXPECT_EQ(pxkt::PixelCount(p), uint64_t{UINT32_MAX} * UINT32_MAX);
  uint8_t byte = 0;
  PXKT_Image image{};
  image.data = &byte;
  image.size = UINT64_MAX;
  EXPECT_FALSE(pxkt::Covers(image, pxkt::PixelExtent(p) * 6));
  EXPECT_TRUE(pxkt::Covers(image, pxkt::Extent{UINT64_MAX}));
  image.data = nullptr;
  EXPECT_TRUE(pxkt::Covers(image, 0));
  EXPECT_FALSE(pxkt::Covers(image, 1));
}

// Plane offsets fit the size rule at odd geometries too, where N / 4 and (W / 2) x (H / 2)
// differ; the rule sizes 4:2:2 as 2 N, a unit more than the planes of an odd N.
TEST(Planes, AgreeWithTheSizeRule) {
  struct Case {
    uint32_t width, height, sampling;
    uint64_t cbOffset, crOffset;
  };
  const Case cases[] = {
      {3, 3, Sampling::Sampling420, 9, 11}, {1, 1, Sampling::Sampling420, 1, 1},
      {4, 2, Sampling::Sampling420, 8, 10}, {5, 3, Sampling::Sampling422, 15, 22},
      {2, 2, Sampling::Sampling422, 4, 6},  {3, 1, Sampling::Sampling444, 3, 6},
  };
  for (const Case& c : cases) {
    const pxkt::PlanarPlanes planes = pxkt::PlanarLayout(c.sampling, c.width, c.height);
    EXPECT_EQ(planes.cbOffset, c.cbOffset) << c.width << "x" << c.height;
    EXPECT_EQ(planes.crOffset, c.crOffset) << c.width << "x" << c.height;
    EXPECT_LE(planes.units, pxkt::RequiredBufferSize(Planar(c.width, c.height, c.sampling)))
        << c.width << "x" << c.height;
  }
}

TEST(GroupCodecs, TenBitGroupRoundTripsAndRawLinesPadToGroups) {
  uint8_t group[4];
  pxkt::EncodeGroup10(0x3FF, 0x201, 0x002, group);
  const pxkt::Group10 g = pxkt::DecodeGroup10(group);
  EXPECT_EQ(g.c0, 0x3FFu);
  EXPECT_EQ(g.c1, 0x201u);
  EXPECT_EQ(g.c2, 0x002u);
  const uint32_t components[3] = {g.c0, g.c1, g.c2};
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(pxkt::Group10Component(group, k), components[k]);
  EXPECT_EQ(pxkt::RawQVARXLineBytes(1920, 10), 4u * 640);
  EXPECT_EQ(pxkt::RawQVARXLineBytes(1921, 10), 4u * 641);
  EXPECT_EQ(pxkt::RawQVARXLineBytes(1921, 12), 2u * 1921);
}

}  // namespace

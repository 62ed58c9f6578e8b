/*
 * Checks the text descriptor that carries a frame's parameters in its file name: built from
 * parameters, parsed from a name, and written then read back. Tokens are separated by underscores,
 * normally inside square brackets, and the parser applies them from left to right onto default
 * parameters, so a later token can overwrite an earlier one. What the name does not carry, such as
 * fullRange, comes back as a default. Parameters that cannot be described give an empty string,
 * while a number too large for an int throws.
 */
#include "files/file_name_descriptor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "file_test_support.h"
#include "pxkt.h"

namespace pxkt_test {
namespace {

using pxkt::BuildFileNameDescriptor;
using pxkt::ParseFileNameDescriptor;

struct BuildCase {
  PXKT_ImageParameters params;
  const char* descriptor;
};

// Sampling and colorimetry are written for YCbCr only, so the RGB case with 4:2:2 and BT709 shows
// neither. An unknown colorimetry leaves out its token, but an unknown packing leaves an empty
// one, hence the double underscore in the 640x480 name. Out-of-range values give no descriptor,
// even a colorimetry of 4 on an RGB frame, where it would not be written anyway.
TEST(FileNameDescriptorTest, BuildsTheDescriptorOrNothing) {
  const BuildCase cases[] = {
      {Params(1920, 1080, 10,
              Layout{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                     PixelOrder::CbY0CrY1, Alignment::LSB},
              Colorimetry::BT709),
       "[1920x1080_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB]"},
      {Params(3840, 2160, 8,
              Layout{ColorFormat::RGB, Sampling::Sampling422, Packing::Packed, PixelOrder::RGB,
                     Alignment::LSB},
              Colorimetry::BT709),
       "[3840x2160_rgb_8bpc_Packed_RGB_LSB]"},
      {Params(640, 480, 8,
              Layout{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Unknown, PixelOrder::YCbCr,
                     Alignment::Unknown},
              Colorimetry::Unknown),
       "[640x480_yuv420_8bpc__YCbCr_Unknown]"},
      {Params(7, 3, 16,
              Layout{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                     PixelOrder::QVATXHi, Alignment::MSB},
              Colorimetry::BT2020),
       "[7x3_yuv444_16bpc_BT2020_Planar_QVATX Hi_MSB]"},
      {Params(4, 2, 12,
              Layout{ColorFormat::Raw, Sampling::Sampling420, Packing::DP4Lane,
                     PixelOrder::TalvikRaw, Alignment::MSB},
              Colorimetry::BT601),
       "[4x2_raw_12bpc_DP4Lane_TalvikRaw_MSB]"},
      {Params(0, 0, 0, Layout{ColorFormat::YOnly, 0, 0, PixelOrder::YOnly, Alignment::LSB}, 0),
       "[0x0_y-only_0bpc__Y-Only_LSB]"},
      {Params(2, 2, 8, Layout{ColorFormat::Unknown, 1, 2, 4, 2}, 0), ""},
      {Params(2, 2, 8, Layout{5, 1, 2, 4, 2}, 0), ""},
      {Params(2, 2, 8, Layout{ColorFormat::YCbCr, Sampling::Unspecified, 2, 8, 2}, 0), ""},
      {Params(2, 2, 8, Layout{ColorFormat::YCbCr, 4, 2, 8, 2}, 0), ""},
      {Params(2, 2, 8, Layout{ColorFormat::RGB, 1, 2, 4, 2}, 4), ""},
      {Params(2, 2, 8, Layout{ColorFormat::RGB, 1, 6, 4, 2}, 0), ""},
      {Params(2, 2, 8, Layout{ColorFormat::RGB, 1, 2, 14, 2}, 0), ""},
      {Params(2, 2, 8, Layout{ColorFormat::RGB, 1, 2, 4, 3}, 0), ""},
  };
  for (const BuildCase& c : cases) {
    EXPECT_EQ(BuildFileNameDescriptor(c.params), c.descriptor) << Describe(c.params);
  }
}

struct ParseCase {
  const char* name;
  PXKT_ImageParameters expected;
};

// Some results need working out. 300bpc ends up in an eight-bit field as 300 - 256 = 44; 8bpc
// followed by 12bits leaves 12; rgb after yuv420 also changes the sampling to 4:4:4. A prefix with
// nothing after it, as in packing-, clears the field an earlier token set. 32BPP sets the packing
// and not the depth. In x.y/frame_raw the dot belongs to the directory and must not cut the name
// short.
TEST(FileNameDescriptorTest, ParsesEveryTokenRuleInOrder) {
  const PXKT_ImageParameters capture =
      Params(1920, 1080, 10,
             Layout{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                    PixelOrder::CbY0CrY1, Alignment::LSB},
             Colorimetry::BT709);
  const PXKT_ImageParameters rgb = Params(1920, 1080, 8,
                                          Layout{ColorFormat::RGB, Sampling::Sampling444,
                                                 Packing::Packed, PixelOrder::RGB, Alignment::LSB},
                                          0);
  const ParseCase cases[] = {
      {"capture[1920x1080_yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB].bin", capture},
      {"capture[LSB_CbY0CrY1_Packed_BT709_10bpc_yuv422_1920x1080].bin", capture},
      {"capture[1920x1080_yuv422_10bits_BT709_Packed_CbY0CrY1_LSB].bin", capture},
      {"capture[1920x1080_yuv422_10bpc_colometry-ITU-R BT.709_packing-Packed_order-CbY0CrY1_"
       "align-LSB].bin",
       capture},
      {"capture[1920x1080_yuv422_10bpc_ITU-R BT.709_Packed_CbY0CrY1_lsb].bin", capture},
      {"capture[__1920x1080__yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB__].bin", capture},
      {"dir/capture_1920x1080_rgb_8bpc_Packed_RGB_LSB.bin", rgb},
      {"capture[1920x1080_rgb_8bpc_Packed_RGB_LSB].bin", rgb},
      // The unbracketed form skips its first token, whatever it looks like.
      {"a_8bpc_rgb.bin",
       Params(0, 0, 8, Layout{ColorFormat::RGB, Sampling::Sampling444, 0, 0, 0}, 0)},
      {"8bpc_rgb.bin",
       Params(0, 0, 0, Layout{ColorFormat::RGB, Sampling::Sampling444, 0, 0, 0}, 0)},
      {"x.y/frame_raw", Params(0, 0, 0, Layout{ColorFormat::Raw, 0, 0, 0, 0}, 0)},
      {"frame.bin", Defaults()},
      // The last "[" wins; without a "]" after it the name is read unbracketed.
      {"a[1x1_rgb]b[2x2_raw].bin", Params(2, 2, 0, Layout{ColorFormat::Raw, 0, 0, 0, 0}, 0)},
      {"f[4x4_rgb]_2x2_raw_[.bin", Params(2, 2, 0, Layout{ColorFormat::Raw, 0, 0, 0, 0}, 0)},
      {"[300bpc]", Params(0, 0, 44, Layout{0, 0, 0, 0, 0}, 0)},
      {"[8bpc_12bits]", Params(0, 0, 12, Layout{0, 0, 0, 0, 0}, 0)},
      {"[rgba444_y-only]", Params(0, 0, 0, Layout{ColorFormat::YOnly, 0, 0, 0, 0}, 0)},
      {"[yuv420_rgb]",
       Params(0, 0, 0, Layout{ColorFormat::RGB, Sampling::Sampling444, 0, 0, 0}, 0)},
      // "Unknown" is a colorimetry name first, so it never clears packing, order or alignment.
      {"[BT601_Planar_RGB_MSB_Unknown]",
       Params(0, 0, 0, Layout{0, 0, Packing::Planar, PixelOrder::RGB, Alignment::MSB}, 0)},
      {"[BT601_Planar_colometry-_packing-]", Defaults()},
      {"[packing-Unknown_packing-DP2Lane]",
       Params(0, 0, 0, Layout{0, 0, Packing::DP2Lane, 0, 0}, 0, 1)},
      {"[32BPP]", Params(0, 0, 0, Layout{0, 0, Packing::Packed, 0, 0}, 0)},
      {"[48-Bits Per Pixel]", Params(0, 0, 0, Layout{0, 0, Packing::Packed, 0, 0}, 0)},
      {"[QVATX Lo_msb]", Params(0, 0, 0, Layout{0, 0, 0, PixelOrder::QVATXLo, Alignment::MSB}, 0)},
      {"[order-Y-Only_align-MSB_lsb]",
       Params(0, 0, 0, Layout{0, 0, 0, PixelOrder::YOnly, Alignment::LSB}, 0)},
      // Tokens are case-sensitive.
      {"FRAME[2x2_RGB24_Yuv422_Lsb_planar_bt709].BIN", Params(2, 2, 0, Layout{0, 0, 0, 0, 0}, 0)},
      {"[2147483647x0]", Params(2147483647u, 0, 0, Layout{0, 0, 0, 0, 0}, 0)},
      {"[007x08_0010bpc]", Params(7, 8, 10, Layout{0, 0, 0, 0, 0}, 0)},
      // Near misses of the number shapes set nothing.
      {"[bpc_x8_8x_8xbpc_8bpcs_a8bits_1x2x3_8 bpc]", Defaults()},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Describe(ParseFileNameDescriptor(c.name)), Describe(c.expected)) << c.name;
  }
}

struct OverflowCase {
  std::string name;
};

// The limit is that of a signed 32-bit int: the test above accepts 2147483647 as a width, and one
// more throws here. It holds for width, height and depth alike, so an oversized depth throws
// instead of wrapping into eight bits.
TEST(FileNameDescriptorTest, NumbersThatDoNotFitRaiseOutOfRange) {
  const OverflowCase cases[] = {
      {"[2147483648bpc]"},
      {"[99999999999bits]"},
      {"[2147483648x1]"},
      {"[1x2147483648]"},
      // A digit run far longer than any name must still be read, not crash the matcher.
      {"[" + std::string(1000000, '9') + "bpc]"},
      {"x_" + std::string(300000, '1') + "x1.bin"},
  };
  for (const OverflowCase& c : cases) {
    try {
      ParseFileNameDescriptor(c.name);
      // Shortened because the longest name here has over a million characters.
      ADD_FAILURE() << "no error for " << c.name.substr(0, 40);
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "stoi argument out of range");
    }
  }
  // The exported function lets the exception through to its caller instead of falling back to
  // defaults.
  EXPECT_THROW(PXKT_ExtractImageParams("x[99999999999bpc].bin"), std::out_of_range);
  // Leading zeros do not make a number too large: 300000 of them before an 8 still give 8, so the
  // length of the digit run alone may not decide the overflow.
  const std::string zeros = "[" + std::string(300000, '0') + "8bpc]";
  EXPECT_EQ(ParseFileNameDescriptor(zeros).bitsPerComponent, 8);
}

// Reading stops at the first character that is not part of the number, so 640x gives 640; with no
// number at the front it throws. The texts are compared exactly, whereas the what() text of
// std::stoi is left to the standard library.
TEST(FileNameDescriptorTest, LeadingIntegerConversionCarriesTheFixedMessages) {
  EXPECT_EQ(pxkt::ParseLeadingInt("640x"), 640);
  EXPECT_EQ(pxkt::ParseLeadingInt("-12"), -12);
  try {
    pxkt::ParseLeadingInt("x640");
    ADD_FAILURE();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "invalid stoi argument");
  }
}

struct NameCase {
  const char* baseName;
  PXKT_ImageParameters params;
  const char* expected;
};

// A .yuv or .bin name (.BIN counts too) that has both brackets is returned as it is, even if its
// text disagrees with the parameters or they could give no descriptor. The brackets need not be in
// order, as x]a[.bin shows. Other names get the descriptor and .bin appended, so frame.bin keeps
// its old extension in the middle. If a descriptor is needed and cannot be built, the result is
// empty.
TEST(FileNameDescriptorTest, GeneratesNamesThatCarryTheDescriptor) {
  const PXKT_ImageParameters rgb = RgbParams(2, 1, 8);
  const PXKT_ImageParameters none = Params(2, 1, 8, Layout{0, 0, 0, 0, 0}, 0);
  const PXKT_ImageParameters ycbcrWithoutSampling =
      Params(2, 1, 8, Layout{ColorFormat::YCbCr, Sampling::Unspecified, 0, 0, 0}, 0);
  const NameCase cases[] = {
      {"x[old].yuv", rgb, "x[old].yuv"},
      {"x[old].yuv", none, "x[old].yuv"},
      {"X[a].BIN", rgb, "X[a].BIN"},
      {"x]a[.bin", rgb, "x]a[.bin"},
      {"x[old].bmp", rgb, "x[old].bmp[2x1_rgb_8bpc_Packed_RGB_LSB].bin"},
      {"frame.bin", rgb, "frame.bin[2x1_rgb_8bpc_Packed_RGB_LSB].bin"},
      {"dir/out", rgb, "dir/out[2x1_rgb_8bpc_Packed_RGB_LSB].bin"},
      {"frame", none, ""},
      {"frame", ycbcrWithoutSampling, ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(PXKT_GenerateFileName(c.baseName, &c.params), c.expected) << c.baseName;
  }
  EXPECT_EQ(PXKT_GenerateFileName(nullptr, &rgb), "");
  EXPECT_EQ(PXKT_GenerateFileName("frame", nullptr), "");
}

// What a generated name gives back: the written fields exactly, the others at their defaults.
PXKT_ImageParameters RoundTripped(PXKT_ImageParameters p) {
  // The rgb token parses as 4:4:4, whatever sampling the frame had.
  if (p.colorFormat == ColorFormat::RGB) p.sampling = Sampling::Sampling444;
  if (p.colorFormat == ColorFormat::Raw || p.colorFormat == ColorFormat::YOnly) p.sampling = 0;
  if (p.colorFormat != ColorFormat::YCbCr) p.colorimetry = 0;
  // An "Unknown" order or alignment token is read as the colorimetry name, after the real one.
  if (p.order == PixelOrder::Unknown || p.alignment == Alignment::Unknown) p.colorimetry = 0;
  // The name has no token for the range, so the parser's default of 1 comes back although the test
  // below writes 0.
  p.fullRange = 1;
  return p;
}

// Crosses each listed colour with each order and alignment, while the running number n picks the
// other fields. For n = 7 the frame is 1927x1073 with depth 10 (index 7 % 5 = 2), packing 1 and
// colorimetry 3. The cycles of 5, 6 and 4 differ in length, so the pairings keep shifting.
TEST(FileNameDescriptorTest, GeneratedNamesParseBackToTheWrittenFields) {
  struct Colour {
    uint32_t colorFormat;
    uint32_t sampling;
  };
  const Colour colours[] = {
      {ColorFormat::RGB, Sampling::Sampling422},   {ColorFormat::YCbCr, Sampling::Sampling444},
      {ColorFormat::YCbCr, Sampling::Sampling422}, {ColorFormat::YCbCr, Sampling::Sampling420},
      {ColorFormat::Raw, Sampling::Sampling444},   {ColorFormat::YOnly, Sampling::Sampling420}};
  const uint8_t depths[] = {6, 8, 10, 12, 16};
  uint32_t n = 0;
  for (const Colour& colour : colours) {
    for (uint32_t order = 0; order <= PixelOrder::TalvikRaw; ++order) {
      for (uint32_t alignment = 0; alignment <= Alignment::LSB; ++alignment, ++n) {
        const PXKT_ImageParameters p =
            Params(1920 + n, 1080 - n, depths[n % 5],
                   Layout{colour.colorFormat, colour.sampling, n % 6, order, alignment}, n % 4, 0);
        // Neither the dot in the directory nor the 8bpc outside the brackets may influence the
        // parsed result.
        const std::string name = PXKT_GenerateFileName("dir.x/f_8bpc", &p);
        EXPECT_EQ(Describe(PXKT_ExtractImageParams(name.c_str())), Describe(RoundTripped(p)))
            << name;
      }
    }
  }
}

TEST(FileNameDescriptorTest, ExtractsOnlyFromBinNames) {
  const PXKT_ImageParameters rgb = RgbParams(2, 1, 8);
  EXPECT_EQ(Describe(PXKT_ExtractImageParams("frame[2x1_rgb_8bpc_Packed_RGB_LSB].yuv")),
            Describe(Defaults()));
  EXPECT_EQ(Describe(PXKT_ExtractImageParams("frame[2x1_rgb_8bpc_Packed_RGB_LSB].binc")),
            Describe(Defaults()));
  EXPECT_EQ(Describe(PXKT_ExtractImageParams("FRAME[2x1_rgb_8bpc_Packed_RGB_LSB].BIN")),
            Describe(rgb));
  EXPECT_EQ(Describe(PXKT_ExtractImageParams(nullptr)), Describe(Defaults()));
}

}  // namespace
}  // namespace pxkt_test

// Help, usage lines and exit status for arguments the program must refuse before any work.
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

const char* const kCommands[] = {"info",    "convert",    "pattern",         "compare", "pixel",
                                 "formats", "decode-aci", "extract-payload", "demo"};

TEST_F(CliTest, EveryCommandHasHelpAndIsListed) {
  const RunResult overview = RunTool({"--help"});
  EXPECT_EQ(overview.exitCode, 0);
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(Contains(overview.out, std::string("  ") + command + " "));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "--help"}, {"help", command}, {command, "x", "-h"}}) {
      const RunResult help = RunTool(args);
      EXPECT_EQ(help.exitCode, 0);
      EXPECT_EQ(help.out.rfind(std::string("usage: pxkt ") + command, 0), 0u) << help.out;
      EXPECT_EQ(help.err, "");
    }
  }
}

TEST_F(CliTest, NoCommandOrAnUnknownOneIsAUsageError) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"frobnicate"}, {"--key-file"}}) {
    const RunResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "usage: pxkt COMMAND")) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

struct BadArguments {
  std::vector<std::string> args;
  const char* message;
};

// Each is refused with its reason, the command's usage line and exit status 2, before any
// file is touched (none of the named files exists).
const BadArguments kBadArguments[] = {
    {{"info"}, "missing arguments"},
    {{"info", "a.bin", "--tolerance", "1"}, "unknown option --tolerance"},
    {{"convert", "in.bin"}, "missing arguments"},
    {{"convert", "in.bin", "out", "--to"}, "--to needs a value"},
    {{"convert", "in.bin", "out", "--3tap"}, "--3tap needs --to"},
    {{"convert", "in.bin", "out.bmp", "--encrypt"}, "--encrypt writes raw frames only"},
    {{"convert", "in.bin", "out", "--type", "gif"}, "--type must be bmp, ppm, png, y4m or raw"},
    {{"convert", "in.bin", "out", "--encrypt", "--encrypt"}, "--encrypt is given twice"},
    {{"convert", "in.bin", "out", "--3tap=yes"}, "--3tap takes no value"},
    {{"convert", "in.bin", "", "--type", "raw"}, "OUT is empty"},
    {{"pattern", "stripes", "--format", "rgb_8bpc_Packed_RGB_LSB", "o.bmp"},
     "unknown pattern 'stripes' (`pxkt pattern --list` names them)"},
    {{"pattern", "--list", "ramps"}, "--list takes no pattern or OUT"},
    {{"pattern", "bars", "--format", "yuv444_8bpc_BT709_Planar_YCbCr_LSB", "o", "--range", "full"},
     "the bars pattern holds limited-range values"},
    {{"convert", "in.bin", "out", "--range", "studio"},
     "--range must be full, limited, pc or tv, not 'studio'"},
    {{"convert", "in.bin", "out", "--colorimetry", "bt470"},
     "--colorimetry must be bt601, bt709 or bt2020, not 'bt470'"},
    {{"pattern", "ramps", "o.bmp"}, "--format DESCRIPTOR is required"},
    {{"compare", "a.bin"}, "missing arguments"},
    {{"compare", "a.bin", "b.bin", "--tolerance", "-1"}, "--tolerance must be a number"},
    {{"compare", "a.bin", "b.bin", "--tolerance", "99999999999"}, "--tolerance is too large"},
    {{"pixel", "f.bin", "x", "0"}, "LINE must be a number"},
    {{"pixel", "f.bin", "0", "-1"}, "COLUMN must be a number"},
    {{"pixel", "f.bin", "0", "0", "0"}, "unexpected argument 0"},
    {{"formats", "extra"}, "unexpected argument extra"},
    {{"decode-aci", "in", "same", "same"}, "PAYLOAD and RECORDS must be different files"},
    {{"extract-payload", "in"}, "missing arguments"},
    {{"demo", "a", "b"}, "unexpected argument b"},
};

TEST_F(CliTest, BadArgumentsPrintTheReasonAndTheUsageLine) {
  for (const BadArguments& c : kBadArguments) {
    SCOPED_TRACE(c.args[0] + " / " + c.message);
    const RunResult r = RunTool(c.args, In(dir_.path()));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "pxkt " + c.args[0] + ": ")) << r.err;
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    EXPECT_TRUE(Contains(r.err, "\nusage: pxkt " + c.args[0])) << r.err;
    EXPECT_TRUE(Contains(r.err, "Try 'pxkt " + c.args[0] + " --help'")) << r.err;
  }
}

TEST_F(CliTest, MissingInputFilesFailWithTheSystemsReason) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"info", "nothing.bin"},
                                               {"convert", "nothing.bin", "out.bmp"},
                                               {"pixel", "nothing.ppm", "0", "0"},
                                               {"decode-aci", "nothing", "p", "r"},
                                               {"extract-payload", "nothing", "p"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult r = RunTool(args, In(dir_.path()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Contains(r.err, "pxkt " + args[0] + ": cannot open nothing")) << r.err;
    EXPECT_TRUE(Contains(r.err, "No such file or directory")) << r.err;
    EXPECT_FALSE(Contains(r.err, "usage:")) << r.err;
  }
  // compare keeps exit status 1 for frames that differ, so trouble is 2.
  const RunResult compare = RunTool({"compare", "nothing.bin", "nothing.bin"}, In(dir_.path()));
  EXPECT_EQ(compare.exitCode, 2);
  EXPECT_TRUE(Contains(compare.err, "cannot open nothing.bin")) << compare.err;
}

TEST_F(CliTest, DescriptorsThatNameNoFormatAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"convert", "in.bin", "out", "--to", "rgb_8bpc_Pakced_RGB_LSB"},
       "'Pakced' is not a descriptor token"},
      {{"convert", "in.bin", "out", "--to", "1920x1080_Packed_RGB_LSB"},
       "names no colour format (rgb, yuv444, yuv422, yuv420, raw or y-only) and no depth "
       "(such as 8bpc or 10bpc); give one such as"},
      // Each field a descriptor leaves out is named, not left to the library's result code.
      {{"pattern", "bars", "--format", "64x32_yuv422_10bpc_BT709", "o.bin"},
       "--format 64x32_yuv422_10bpc_BT709 names no packing (Packed or Planar), no component "
       "order (such as RGB, YCbCr, CbY0CrY1 or QVARX) and no alignment (LSB or MSB)"},
      {{"convert", "in.bin", "out", "--to", "rgb_8bpc_Packed_RGB"}, "names no alignment (LSB"},
      {{"convert", "in.bin", "out", "--to", "[]"}, "--to needs a descriptor"},
      {{"convert", "in.bin", "out", "--to", "rgb_8bpc]_RGB"}, "no brackets inside"},
      {{"convert", "in.bin", "out", "--to", "99999999999x2_rgb_8bpc"},
       "a number in the descriptor is 2147483648 or more"},
      {{"pattern", "ramps", "--format", "rgb_8bpc_Packed_RGB_LSB_extra", "o.bmp"},
       "'extra' is not a descriptor token"},
      {{"formats", "--from", "yuv423_8bpc"}, "'yuv423' is not a descriptor token"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult r = RunTool(c.args, In(dir_.path()));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    EXPECT_TRUE(Contains(r.err, "usage: pxkt " + c.args[0])) << r.err;
  }
}

}  // namespace
}  // namespace pxkt_cli_test

// The tool on files that are not what they seem: FIFOs, read-only frames, a file-size limit.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

// Gives bare names, hidden ones included, so a leftover temporary file shows up. The order is
// whatever the directory yields; sort the names before comparing more than one.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// Opening a FIFO to read normally blocks until someone opens it to write, and nobody does here.
// RunProgram has no time limit, so a tool that simply opened the file would hang the test instead
// of failing it.
TEST_F(CliTest, FifosAsFramesOrKeyFilesAreRefusedAtOnce) {
  const std::string frame = "f[2x1_rgb_8bpc_Packed_RGB_LSB].bin";
  const std::string picture = "p.ppm";
  const std::string bitmap = "b.bmp";
  const std::string key = "key";
  for (const std::string& name : {frame, picture, bitmap, key}) {
    ASSERT_EQ(mkfifo((dir_ / name).c_str(), 0644), 0) << name;
  }
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The cases cover a raw frame, two picture formats, convert as well as info, and a key file. The
  // names are relative because the tool runs inside the scratch directory.
  const Case cases[] = {
      {{"info", frame}, "pxkt info: cannot open " + frame + ": not a regular file\n"},
      {{"info", picture}, "pxkt info: cannot open " + picture + ": not a regular file\n"},
      {{"info", bitmap}, "pxkt info: cannot open " + bitmap + ": not a regular file\n"},
      {{"convert", frame, "out", "--to", "rgb_16bpc_Packed_RGB_LSB"},
       "pxkt convert: cannot open " + frame + ": not a regular file\n"},
      {{"info", "x.bin", "--key-file", key},
       "pxkt info: cannot open key file " + key + ": not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult r = RunTool(c.args, In(dir_.path()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
  }
  // This needs a .binc name: the environment's key file is not looked at for a plain frame.
  const RunResult fromEnvironment =
      RunTool({"info", "x.binc"}, In(dir_.path(), {"PXKT_KEY_FILE=" + (dir_ / key)}));
  EXPECT_EQ(fromEnvironment.err,
            "pxkt info: cannot open key file " + (dir_ / key) + ": not a regular file\n");
}

TEST_F(CliTest, AReadOnlyFrameWithoutADescriptorIsToldTheDescriptorIsMissing) {
  // The run below may be under another user, who must be able to enter the directory and read it.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
  WriteBytes(dir_ / "plain.bin", {1, 2, 3});
  // Mode 0444 has no write bit for anyone. Root is not held back by these bits, which is why the
  // run has to be unprivileged.
  ASSERT_EQ(chmod((dir_ / "plain.bin").c_str(), 0444), 0);
  // The build may lie under a directory closed to other users (root's home on a fresh
  // machine), so the unprivileged run takes a copy of the tool from the scratch directory.
  const std::string tool = dir_ / "pxkt";
  std::filesystem::copy_file(ToolPath(), tool);
  ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
  RunOptions options = In(dir_.path());
  // Takes effect only when the tests run as root; any other user keeps its own identity, and the
  // mode bits already apply to it.
  options.unprivileged = true;
  const RunResult r = RunProgram(tool, {"info", "plain.bin"}, options);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.err, "a raw frame's name needs a descriptor")) << r.err;
  // The file also cannot be written, but the missing descriptor is the user's real problem, so the
  // message must not speak of permissions.
  EXPECT_FALSE(Contains(r.err, "writable")) << r.err;
}

TEST_F(CliTest, ASaveBeyondTheFileSizeLimitIsReportedAndKeepsTheOldFile) {
  // The tool builds this name from the output "p" and the format, so the old file stands exactly
  // where the new frame would go.
  const std::string written = "p[640x480_rgb_8bpc_Packed_RGB_LSB].bin";
  WriteBytes(dir_ / written, {'o', 'l', 'd'});
  // 16 blocks of 512 bytes: far less than the 921,600-byte frame.
  const RunResult r = RunProgram("/bin/sh",
                                 {"-c", "ulimit -f 16 && exec \"$0\" \"$@\"", ToolPath(), "pattern",
                                  "ramps", "--format", "640x480_rgb_8bpc_Packed_RGB_LSB", "p"},
                                 In(dir_.path()));
  // The shell takes the tool's path as $0 and the rest as $@, and exec puts the tool in its place,
  // so this is the tool's own exit code. Writing past the limit raises SIGXFSZ, which by default
  // ends the process and would show here as 128 plus the signal number; exit code 1 means the tool
  // handled the error itself.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.err, "pxkt pattern: cannot save " + written + ": File too large\n"))
      << r.err;
  EXPECT_EQ(ReadBytes(dir_ / written), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // Only the old file is there, so no partly written file was left beside it.
  EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{written});
}

TEST_F(CliTest, ASaveOntoSomethingThatIsNotARegularFileSaysSo) {
  const std::string written = "p[64x48_rgb_8bpc_Packed_RGB_LSB].bin";
  // The FIFO has the very name the tool will save to. A plain open for writing would block, as
  // there is no reader.
  ASSERT_EQ(mkfifo((dir_ / written).c_str(), 0644), 0);
  const RunResult r = RunTool(
      {"pattern", "ramps", "--format", "64x48_rgb_8bpc_Packed_RGB_LSB", "p"}, In(dir_.path()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.err, "pxkt pattern: cannot save " + written + ": not a regular file\n"))
      << r.err;
}

// Names that claim frames past 2^64 bytes or 2^32 pixels, over a small file: refused with the
// limits, whatever the command, and nothing is written.
TEST_F(CliTest, FramesBeyondTheLimitsAreRefusedByNameWithTheLimits) {
  // The numbers are chosen to wrap in 64 bits. With 8 bytes a pixel the first frame is 2^64 + 64
  // bytes; the second, with three planes of 2 bytes a sample, is 2^64 + 11936. The third has 65536
  // * 65537 = 2^32 + 65536 pixels, just past a 32-bit count.
  const std::string rgb = "x[2147352580x1073807362_rgb_16bpc_Packed_RGBA_LSB].bin";
  const std::string planar = "y[2147380029x1431724848_yuv444_16bpc_BT709_Planar_YCbCr_LSB].bin";
  const std::string raw = "r[65536x65537_raw_8bpc_Plain_Raw].bin";
  // A side of 2^32 - 1 is inside the record but past what a descriptor's numbers carry.
  const std::string wide = "w[4294967295x1_rgb_8bpc_Packed_RGB_LSB].bin";
  // The first two files have exactly the wrapped sizes, 64 and 11936 bytes. A size check done in
  // wrapping arithmetic would accept them and then work on a huge frame over a tiny buffer, so
  // keep names and sizes in step.
  WriteBytes(dir_ / rgb, std::vector<uint8_t>(64, 0x5A));
  WriteBytes(dir_ / planar, std::vector<uint8_t>(11936, 0x5A));
  WriteBytes(dir_ / raw, std::vector<uint8_t>(100, 0x5A));
  WriteBytes(dir_ / wide, std::vector<uint8_t>(100, 0x5A));
  // The wide frame gets this other message because a single number is already too large, before
  // any frame size is worked out.
  const std::string beyondNames =
      "a number in the descriptor is 2147483648 or more, which a descriptor cannot carry\n";
  const std::string limits =
      "frame of this format is beyond the library's limits (at most 4294967295 pixels and "
      "2147483647 bytes)\n";
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The pattern case reads no file, so its message speaks of allocating the frame: 100000 * 100000
  // is 10^10 pixels, over the limit of 2^32 - 1.
  const Case cases[] = {
      {{"info", rgb}, "pxkt info: " + rgb + ": -7: the arguments do not fit each other; a " +
                          "2147352580x1073807362 " + limits},
      {{"convert", rgb, "out", "--to", "rgb_12bpc_Packed_RGBA_LSB"},
       "pxkt convert: " + rgb + ": -7: the arguments do not fit each other; a " +
           "2147352580x1073807362 " + limits},
      {{"convert", planar, "out", "--to", "rgb_8bpc_Packed_RGB_LSB"},
       "pxkt convert: " + planar + ": -7: the arguments do not fit each other; a " +
           "2147380029x1431724848 " + limits},
      {{"info", raw},
       "pxkt info: " + raw + ": -7: the arguments do not fit each other; a 65536x65537 " + limits},
      {{"pattern", "ramps", "--format", "100000x100000_rgb_8bpc_Packed_RGB_LSB", "p"},
       "pxkt pattern: cannot allocate the frame: -7: the arguments do not fit each other; a "
       "100000x100000 " +
           limits},
      {{"info", wide},
       "pxkt info: " + wide + ": -7: the arguments do not fit each other; " + beyondNames},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const RunResult r = RunTool(c.args, In(dir_.path()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message);
  }
  // The four files written above are still the only ones; no run left an output behind.
  EXPECT_EQ(Entries(dir_.path()).size(), 4u);
}

}  // namespace
}  // namespace pxkt_cli_test

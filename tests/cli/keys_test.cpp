// Container keys: where they come from, which files are keys, and that no key is ever shown.
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

// The 64 digits spell 32 bytes. The first byte is 0, so the raw form holds a NUL at its start and
// has to be handled by length, not as a C string.
const std::string kHexKey = "00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// Decodes two digits at a time, so i steps 0, 2, 4 and "ff" becomes 255, stored as the char with
// the same bits. Both forms come from kHexKey and so always name the same key.
std::string RawKey() {
  std::string raw;
  for (size_t i = 0; i < kHexKey.size(); i += 2) {
    raw.push_back(static_cast<char>(std::stoi(kHexKey.substr(i, 2), nullptr, 16)));
  }
  return raw;
}

// Looks in both streams for the whole hex form, for its first 16 digits in case only a prefix is
// printed, and for raw bytes 4 to 15 (0x44 to 0xff). The digit checks match lower case, as kHexKey
// is written.
void ExpectKeyNotShown(const RunResult& r) {
  for (const std::string& text : {r.out, r.err}) {
    EXPECT_FALSE(Contains(text, kHexKey));
    EXPECT_FALSE(Contains(text, kHexKey.substr(0, 16)));
    EXPECT_FALSE(Contains(text, RawKey().substr(4, 12)));
  }
}

// The sizes are 31, 33, 63, 64, 128 and 4096, all different, so the size in the trace names the
// failing case. The 4096 letters are all valid hex digits, so only their number can get them
// refused.
TEST_F(CliTest, KeyFilesThatHoldNoKeyAreRefusedWithoutShowingThem) {
  const std::string cases[] = {
      RawKey().substr(0, 31),       // one byte short
      RawKey() + "x",               // one byte long
      kHexKey.substr(0, 63),        // one digit short
      kHexKey.substr(0, 63) + "g",  // not a hex digit
      kHexKey + kHexKey,            // two keys
      std::string(4096, 'a'),       // far too long
  };
  for (const std::string& content : cases) {
    SCOPED_TRACE(content.size());
    const std::string keyFile = WriteKeyFile("key", content);
    // The test creates no frame.bin, yet the error is about the key: a file named by --key-file is
    // checked before the frame is opened, even for a plain .bin name.
    const RunResult r = RunTool({"info", "frame.bin", "--key-file", keyFile}, In(dir_.path()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err,
              "pxkt info: key file " + keyFile + " holds neither 32 raw bytes nor 64 hex digits\n");
    // The refusal may name the file but must not quote it, as the content could be a real key with
    // a typing slip.
    EXPECT_FALSE(Contains(r.err, content.substr(0, 8)));
  }
  const RunResult missing = RunTool({"info", "frame.bin", "--key-file", dir_ / "none"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(Contains(missing.err, "cannot open key file " + (dir_ / "none"))) << missing.err;
}

TEST_F(CliTest, BothKeyFormsAreAcceptedFromTheOptionAndTheEnvironment) {
  // White space around the hex digits is tolerated, both a plain newline and leading spaces with
  // CRLF. The sizes 32, 64, 65 and 68 tell the cases apart in the trace.
  const std::string forms[] = {RawKey(), kHexKey, kHexKey + "\n", "  " + kHexKey + "\r\n"};
  for (const std::string& content : forms) {
    SCOPED_TRACE(content.size());
    const std::string keyFile = WriteKeyFile("key", content);
    // Accepted keys let the command go on to its next step, which here finds no input.
    const RunResult option =
        RunTool({"info", "frame.binc", "--key-file", keyFile}, In(dir_.path()));
    EXPECT_EQ(option.err, "pxkt info: cannot open frame.binc: No such file or directory\n");
    const RunResult environment =
        RunTool({"info", "frame.binc"}, In(dir_.path(), {"PXKT_KEY_FILE=" + keyFile}));
    // Comparing with the option's error shows that the environment run also got past the key and
    // stopped at the same missing input.
    EXPECT_EQ(environment.err, option.err);
  }
}

TEST_F(CliTest, ContainersNeedAKeyFromOneOfTheTwoPlaces) {
  // Both commands share this ending; what stands before it differs, "--encrypt" for writing and
  // the container's name for reading.
  const std::string expected = "needs the container key: give --key-file FILE or set PXKT_KEY_FILE";
  const RunResult encrypt = RunTool({"convert", "in.bin", "out", "--encrypt"}, In(dir_.path()));
  EXPECT_EQ(encrypt.exitCode, 1);
  EXPECT_TRUE(Contains(encrypt.err, "pxkt convert: --encrypt " + expected)) << encrypt.err;
  // No such container exists here, so the missing key is reported before the tool tries to open
  // the file.
  const RunResult read =
      RunTool({"pixel", "a[1x1_rgb_8bpc_Packed_RGB_LSB].binc", "0", "0"}, In(dir_.path()));
  EXPECT_EQ(read.exitCode, 1);
  EXPECT_TRUE(
      Contains(read.err, "reading the container a[1x1_rgb_8bpc_Packed_RGB_LSB].binc " + expected))
      << read.err;
  // The environment's key file is read only when a container needs it, and then checked.
  const std::string bad = WriteKeyFile("bad", "short");
  // The same five-byte key file is set in both runs. The .bin name leaves it unread and the
  // missing frame is reported; the .binc name below makes the tool read and refuse it.
  const RunResult plain = RunTool({"info", "none.bin"}, In(dir_.path(), {"PXKT_KEY_FILE=" + bad}));
  EXPECT_TRUE(Contains(plain.err, "cannot open none.bin")) << plain.err;
  const RunResult needed =
      RunTool({"info", "none.binc"}, In(dir_.path(), {"PXKT_KEY_FILE=" + bad}));
  EXPECT_TRUE(Contains(needed.err, "key file " + bad + " holds neither")) << needed.err;
}

TEST_F(CliTest, EncryptedFramesRoundTripAndTheKeyIsNeverShown) {
  // Twelve bytes are exactly a 2x2 frame of three bytes a pixel.
  const std::vector<uint8_t> bytes = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  const std::string plain = WriteFrame("plain", "2x2_rgb_8bpc_Packed_RGB_LSB", bytes);
  const std::string hexKey = WriteKeyFile("hex.key", kHexKey + "\n");
  const std::string rawKey = WriteKeyFile("raw.key", RawKey());

  const RunResult encrypt =
      RunTool({"convert", plain, dir_ / "secret.bin", "--encrypt", "--key-file", hexKey});
  ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err;
  // The tool puts the descriptor into the name and turns .bin into .binc, so the path asked for is
  // not the path written.
  const std::string container = dir_ / "secret[2x2_rgb_8bpc_Packed_RGB_LSB].binc";
  EXPECT_TRUE(Contains(encrypt.out, "-> " + container)) << encrypt.out;
  const std::vector<uint8_t> stored = ReadBytes(container);
  // A container is 20 bytes of header, then as many bytes as the frame: 20 + 12 = 32 here. This
  // must be an ASSERT, as the iterators below would run past the end of a shorter file.
  ASSERT_EQ(stored.size(), 20 + bytes.size());
  EXPECT_EQ(std::string(stored.begin(), stored.begin() + 4), "ENCR");
  EXPECT_NE(std::vector<uint8_t>(stored.begin() + 20, stored.end()), bytes);

  // The same key in its other form, through the environment, gives the frame back.
  const RunResult decrypt =
      RunTool({"convert", container, dir_ / "back"}, In("", {"PXKT_KEY_FILE=" + rawKey}));
  ASSERT_EQ(decrypt.exitCode, 0) << decrypt.err;
  EXPECT_EQ(ReadBytes(dir_ / "back[2x2_rgb_8bpc_Packed_RGB_LSB].bin"), bytes);
  // The runs that succeed are checked here, with the key given as hex, as raw bytes through the
  // environment, and as raw bytes through the option.
  ExpectKeyNotShown(encrypt);
  ExpectKeyNotShown(decrypt);
  ExpectKeyNotShown(RunTool({"info", container, "--key-file", rawKey}));
}

TEST_F(CliTest, AContainerErrorRaisedByTheLibraryIsOneLine) {
  const std::string key = WriteKeyFile("key", kHexKey);
  const std::string fake = dir_ / "fake[1x1_rgb_8bpc_Packed_RGB_LSB].binc";
  // The file is longer than the 20-byte header but does not start with "ENCR". The key is valid,
  // so the run gets as far as the container's own check.
  WriteBytes(fake, std::vector<uint8_t>(24, 'x'));
  const RunResult r = RunTool({"info", fake, "--key-file", key});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "pxkt info: " + fake + ": Not encrypted or wrong format\n");
}

}  // namespace
}  // namespace pxkt_cli_test

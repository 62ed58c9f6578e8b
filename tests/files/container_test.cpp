/*
 * Checks the ChaCha20 cipher against published vectors, then the encrypted frame files built on
 * it, by saving, re-reading and damaging real files. A container is a 20-byte header (the letters
 * ENCR, a version byte of 1, three reserved bytes, a 12-byte nonce) followed by the enciphered
 * frame. Saving and loading use a key that was set beforehand, so the fixture sets it before each
 * test and clears it afterwards. Some failures come back as negative codes, while a missing key on
 * load or a bad header throws std::runtime_error.
 */
#include "files/container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "files/chacha20.h"
#include "files/file_name_descriptor.h"
#include "pxkt.h"

namespace pxkt_test {
namespace {

using pxkt::ChaCha20Block;
using pxkt::ChaCha20Xor;
using pxkt::ContainerKey;

ContainerKey CountingKey() {
  ContainerKey key;
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
  return key;
}

// The expected bytes are the state words written out in little-endian order, so a byte-order slip
// fails here before any of the file tests need explaining.
TEST(ChaCha20Test, BlockFunctionMatchesRfc8439Section232) {
  const uint8_t nonce[12] = {0, 0, 0, 9, 0, 0, 0, 0x4a, 0, 0, 0, 0};
  const uint8_t expected[64] = {0x10, 0xf1, 0xe7, 0xe4, 0xd1, 0x3b, 0x59, 0x15, 0x50, 0x0f, 0xdd,
                                0x1f, 0xa3, 0x20, 0x71, 0xc4, 0xc7, 0xd1, 0xf4, 0xc7, 0x33, 0xc0,
                                0x68, 0x03, 0x04, 0x22, 0xaa, 0x9a, 0xc3, 0xd4, 0x6c, 0x4e, 0xd2,
                                0x82, 0x64, 0x46, 0x07, 0x9f, 0xaa, 0x09, 0x14, 0xc2, 0xd7, 0x05,
                                0xd9, 0x8b, 0x02, 0xa2, 0xb5, 0x12, 0x9c, 0xd1, 0xde, 0x16, 0x4e,
                                0xb9, 0xcb, 0xd0, 0x83, 0xe8, 0xa2, 0x50, 0x3c, 0x4e};
  uint8_t block[64];
  ChaCha20Block(CountingKey(), 1, nonce, block);
  EXPECT_EQ(std::vector<uint8_t>(block, block + 64), std::vector<uint8_t>(expected, expected + 64));
}

// The text is 114 bytes, one full 64-byte block and 50 bytes of a second, so the counter has to
// move from 1 to 2 on the way.
TEST(ChaCha20Test, EncryptionMatchesRfc8439Section242) {
  const uint8_t nonce[12] = {0, 0, 0, 0, 0, 0, 0, 0x4a, 0, 0, 0, 0};
  const std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  const std::vector<uint8_t> expected = {
      0x6e, 0x2e, 0x35, 0x9a, 0x25, 0x68, 0xf9, 0x80, 0x41, 0xba, 0x07, 0x28, 0xdd, 0x0d, 0x69,
      0x81, 0xe9, 0x7e, 0x7a, 0xec, 0x1d, 0x43, 0x60, 0xc2, 0x0a, 0x27, 0xaf, 0xcc, 0xfd, 0x9f,
      0xae, 0x0b, 0xf9, 0x1b, 0x65, 0xc5, 0x52, 0x47, 0x33, 0xab, 0x8f, 0x59, 0x3d, 0xab, 0xcd,
      0x62, 0xb3, 0x57, 0x16, 0x39, 0xd6, 0x24, 0xe6, 0x51, 0x52, 0xab, 0x8f, 0x53, 0x0c, 0x35,
      0x9f, 0x08, 0x61, 0xd8, 0x07, 0xca, 0x0d, 0xbf, 0x50, 0x0d, 0x6a, 0x61, 0x56, 0xa3, 0x8e,
      0x08, 0x8a, 0x22, 0xb6, 0x5e, 0x52, 0xbc, 0x51, 0x4d, 0x16, 0xcc, 0xf8, 0x06, 0x81, 0x8c,
      0xe9, 0x1a, 0xb7, 0x79, 0x37, 0x36, 0x5a, 0xf9, 0x0b, 0xbf, 0x74, 0xa3, 0x5b, 0xe6, 0xb4,
      0x0b, 0x8e, 0xed, 0xf2, 0x78, 0x5e, 0x42, 0x87, 0x4d};
  std::vector<uint8_t> bytes = AsBytes(plaintext);
  ChaCha20Xor(CountingKey(), nonce, bytes.data(), bytes.size(), 1);
  EXPECT_EQ(bytes, expected);
  ChaCha20Xor(CountingKey(), nonce, bytes.data(), bytes.size(), 1);
  EXPECT_EQ(bytes, AsBytes(plaintext));
}

TEST(ChaCha20Test, APartialLastBlockUsesTheStartOfTheNextBlock) {
  const uint8_t nonce[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  uint8_t block0[64], block1[64];
  ChaCha20Block(CountingKey(), 0, nonce, block0);
  ChaCha20Block(CountingKey(), 1, nonce, block1);
  // Zero bytes XORed with the keystream give the keystream itself. The 65 bytes must be all of
  // block 0 and the first byte of block 1, which also pins the starting counter to 0 when the
  // argument is left out.
  std::vector<uint8_t> bytes(65, 0);
  ChaCha20Xor(CountingKey(), nonce, bytes.data(), bytes.size());
  std::vector<uint8_t> expected(block0, block0 + 64);
  expected.push_back(block1[0]);
  EXPECT_EQ(bytes, expected);
  // An empty buffer may come with a null pointer; the call must cope without touching it.
  ChaCha20Xor(CountingKey(), nonce, nullptr, 0);
}

const uint8_t kKey[32] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb,
                          0xcc, 0xdd, 0xee, 0xff, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
                          0x70, 0x80, 0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x01};

ContainerKey TestKey() {
  ContainerKey key;
  std::memcpy(key.data(), kKey, key.size());
  return key;
}

// Tests may clear or replace the key without putting it back, because the next SetUp sets it
// again. TearDown clears whatever is left, so no key carries over into tests outside the fixture.
class ContainerTest : public FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    ASSERT_EQ(PXKT_SetContainerKey(kKey, 32), 0);
  }
  void TearDown() override {
    pxkt::ClearContainerKey();
    FileTest::TearDown();
  }
};

TEST_F(ContainerTest, TheKeySettingChecksItsArguments) {
  EXPECT_EQ(PXKT_SetContainerKey(nullptr, 32), -2);
  EXPECT_EQ(PXKT_SetContainerKey(kKey, 31), -7);
  EXPECT_EQ(PXKT_SetContainerKey(kKey, 33), -7);
  EXPECT_EQ(PXKT_SetContainerKey(kKey, 32), 0);
  EXPECT_EQ(pxkt::CurrentContainerKey(), TestKey());
}

TEST_F(ContainerTest, WithoutAKeyNothingIsWrittenOrOpened) {
  pxkt::ClearContainerKey();
  const Frame frame = PatternFrame(RgbParams(2, 1, 8));
  EXPECT_EQ(PXKT_SaveToFile(Path("o").c_str(), &frame.image, FileType::FileTypeRaw, 1), -7);
  // The key has to be checked before the output file is created, or a refused save would leave a
  // stray file behind.
  EXPECT_TRUE(Entries().empty());
  // Raised before the file is opened, so even a missing file gives this message.
  for (const char* name : {"missing[2x1_rgb_8bpc].binc", "missing[2x1_rgb_8bpc].BINC"}) {
    PXKT_Image image{};
    try {
      PXKT_LoadFromFile(Path(name).c_str(), &image);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "No container key");
    }
    EXPECT_EQ(image.data, nullptr);
  }
}

// Both formats survive the trip through the file name unchanged: Raw has no sampling or
// colorimetry to lose here, and RGB already has the 4:4:4 sampling that the parser gives it.
TEST_F(ContainerTest, ContainersHoldTheEncipheredFrameAndLoadBack) {
  const PXKT_ImageParameters formats[] = {
      Params(40, 25, 8, Layout{ColorFormat::Raw, 0, 0, PixelOrder::PlainRaw, Alignment::LSB}, 0),
      // Larger than one write chunk, so the keystream must continue across chunks.
      RgbParams(200, 117, 8),
  };
  for (const PXKT_ImageParameters& params : formats) {
    SCOPED_TRACE(Describe(params));
    const Frame frame = PatternFrame(params);
    const std::vector<uint8_t> before = frame.bytes;
    ASSERT_EQ(PXKT_SaveToFile(Path("c").c_str(), &frame.image, FileType::FileTypeRaw, 1), 0);
    // Saving may not encipher in the caller's buffer; the frame must still be plain afterwards.
    EXPECT_EQ(frame.bytes, before);
    const std::string name = Path("c" + pxkt::BuildFileNameDescriptor(params) + ".binc");
    const std::vector<uint8_t> file = ReadBytes(name);
    // Stops the test on a file of the wrong size, since the header slices and the three-iterator
    // std::equal below read from it without bounds checks.
    ASSERT_EQ(file.size(), 20 + frame.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
              (std::vector<uint8_t>{'E', 'N', 'C', 'R', 1, 0, 0, 0}));
    std::vector<uint8_t> expected = frame.bytes;
    // The nonce is bytes 8 to 19 of the file, and the payload starts at counter 0, so the first
    // frame byte meets the first keystream byte.
    ChaCha20Xor(TestKey(), file.data() + 8, expected.data(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 20));

    PXKT_Image* loaded = PXKT_LoadAndAllocateFromFile(name.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Describe(*loaded), Describe(params));
    EXPECT_EQ(Bytes(*loaded), frame.bytes);
    PXKT_ReleaseImage(loaded);
    fs::remove(name);
  }
}

// The same frame is saved twice under one key, so the nonce is what makes the payloads differ. A
// repeated nonce would repeat the keystream, and equal frames would then give equal ciphertext.
TEST_F(ContainerTest, EveryFileGetsItsOwnNonce) {
  const Frame frame = PatternFrame(RgbParams(4, 2, 8));
  std::vector<std::vector<uint8_t>> files;
  for (const char* base : {"a", "b"}) {
    ASSERT_EQ(PXKT_SaveToFile(Path(base).c_str(), &frame.image, FileType::FileTypeRaw, 1), 0);
    const std::string name = Path(std::string(base) + "[4x2_rgb_8bpc_Packed_RGB_LSB].binc");
    files.push_back(ReadBytes(name));
    PXKT_Image image{};
    ASSERT_EQ(PXKT_LoadFromFile(name.c_str(), &image), 0);
    EXPECT_EQ(Bytes(image), frame.bytes);
    PXKT_FreeImage(&image);
  }
  ASSERT_EQ(files[0].size(), 44u);
  EXPECT_NE(std::vector<uint8_t>(files[0].begin() + 8, files[0].begin() + 20),
            std::vector<uint8_t>(files[1].begin() + 8, files[1].begin() + 20));
  EXPECT_NE(std::vector<uint8_t>(files[0].begin() + 20, files[0].end()),
            std::vector<uint8_t>(files[1].begin() + 20, files[1].end()));
}

// Nothing checked in the header depends on the key, so the load still returns 0 with the right
// size. A caller cannot tell from the return code that the key was a different one.
TEST_F(ContainerTest, AnotherKeyLoadsOtherBytesWithoutAnError) {
  const Frame frame = PatternFrame(RgbParams(4, 2, 8));
  ASSERT_EQ(PXKT_SaveToFile(Path("k").c_str(), &frame.image, FileType::FileTypeRaw, 1), 0);
  uint8_t other[32] = {};
  ASSERT_EQ(PXKT_SetContainerKey(other, 32), 0);
  PXKT_Image image{};
  ASSERT_EQ(PXKT_LoadFromFile(Path("k[4x2_rgb_8bpc_Packed_RGB_LSB].binc").c_str(), &image), 0);
  EXPECT_EQ(image.size, frame.bytes.size());
  EXPECT_NE(Bytes(image), frame.bytes);
  PXKT_FreeImage(&image);
}

// With a four-letter magic the parts add up to a full header: 4 + 1 + 3 + 12 = 20 bytes, the last
// 12 being a fixed nonce.
std::string Header(const std::string& magic, uint8_t version, uint8_t reserved = 0) {
  std::string h = magic;
  h.push_back(static_cast<char>(version));
  h.append(3, static_cast<char>(reserved));
  h.append(12, '\x5a');
  return h;
}

// The messages show the order of the checks: the four magic bytes, then the version, then the full
// header length. So ENCR alone fails on the version, while 19 bytes with a good version get the
// wrong-format message.
TEST_F(ContainerTest, HeadersAreCheckedWithExactMessages) {
  struct Case {
    const char* what;
    std::string content;
    const char* message;  // null: loads
    size_t size;
  };
  const Case cases[] = {
      {"header only", Header("ENCR", 1), nullptr, 0},
      {"reserved bytes of any value", Header("ENCR", 1, 0xff) + "abc", nullptr, 3},
      {"first magic byte", Header("XNCR", 1), "Not encrypted or wrong format", 0},
      {"second magic byte", Header("EXCR", 1), "Not encrypted or wrong format", 0},
      {"third magic byte", Header("ENXR", 1), "Not encrypted or wrong format", 0},
      {"fourth magic byte", Header("ENCr", 1), "Not encrypted or wrong format", 0},
      {"shorter than the magic", "ENC", "Not encrypted or wrong format", 0},
      {"version 2", Header("ENCR", 2) + "abc", "Unsupported version", 0},
      {"version 0", Header("ENCR", 0), "Unsupported version", 0},
      {"magic without a version", "ENCR", "Unsupported version", 0},
      {"shorter than the header", "ENCR\x01\x00\x00\x00\x01\x02", "Not encrypted or wrong format",
       0},
      {"one byte short of the header", Header("ENCR", 1).substr(0, 19),
       "Not encrypted or wrong format", 0},
  };
  const std::string name = Path("h[1x1_rgb_8bpc_Packed_RGB_LSB].binc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(name, c.content);
    PXKT_Image image{};
    if (c.message == nullptr) {
      ASSERT_EQ(PXKT_LoadFromFile(name.c_str(), &image), 0);
      EXPECT_EQ(Describe(image), Describe(RgbParams(1, 1, 8)));
      // The size comes from the file, not from the 1x1 RGB parameters in its name: a bare header
      // loads as 0 bytes, yet with a non-null pointer.
      EXPECT_EQ(image.size, c.size);
      EXPECT_NE(image.data, nullptr);
      PXKT_FreeImage(&image);
      continue;
    }
    try {
      PXKT_LoadFromFile(name.c_str(), &image);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    // A zeroed struct has fullRange 0, while parsed parameters have 1, so the comparison also
    // shows that nothing from the name was stored before the throw.
    EXPECT_EQ(Describe(image), Describe(PXKT_ImageParameters{}));
    EXPECT_EQ(image.data, nullptr);
  }
}

TEST_F(ContainerTest, AnUnopenableContainerRaisesCannotOpenFile) {
  try {
    pxkt::ReadContainer(Path("missing.binc"), TestKey());
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Cannot open file");
  }
  // Through the loader a missing file is found before the container reader runs.
  PXKT_Image image{};
  EXPECT_EQ(PXKT_LoadFromFile(Path("m[1x1_rgb_8bpc].binc").c_str(), &image), -7);
  // An empty file is refused with -2, whereas one holding just ENC gets the wrong-format
  // exception.
  WriteBytes(Path("e[1x1_rgb_8bpc].binc"), std::string());
  EXPECT_EQ(PXKT_LoadFromFile(Path("e[1x1_rgb_8bpc].binc").c_str(), &image), -2);
}

}  // namespace
}  // namespace pxkt_test

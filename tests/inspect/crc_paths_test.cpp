/*
 * Checks the fast checksum routines against slow, simple references. The CRC-32C paths and the
 * CRC-16 word runs are compared with their portable versions over many lengths, offsets and start
 * values. The frame tests then rebuild the Y, Cb and Cr word streams of random frames by hand and
 * compare their checksums with PXKT_CalculateCRC16. The chain of trust runs upwards: the word
 * update is checked against the byte update first, and the frame tests use it as their reference.
 * The random generators have fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "inspect/crc.h"
#include "inspect/crc_x86.h"
#include "model/image_model.h"
#include "pxkt.h"

namespace {

TEST(Crc16Word, EqualsTwoByteUpdatesForEveryWord) {
  for (uint32_t start : {0u, 0x1234u, 0xFFFFu}) {
    // The counter is wider than 16 bits on purpose: a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (uint32_t word = 0; word <= 0xFFFF; ++word) {
      // The high byte goes in first, so the word 0x1234 counts as the bytes 0x12, 0x34 whatever
      // the machine's byte order.
      const uint16_t bytewise = pxkt::Crc16UpdateByte(
          pxkt::Crc16UpdateByte(static_cast<uint16_t>(start), static_cast<uint8_t>(word >> 8)),
          static_cast<uint8_t>(word));
      ASSERT_EQ(pxkt::Crc16UpdateWord(static_cast<uint16_t>(start), word), bytewise)
          << start << " " << word;
    }
  }
}

struct Crc32cPath {
  const char* name;
  uint32_t (*crc)(uint32_t, const uint8_t*, size_t);
  // False when the processor lacks the instructions; calling the function then would stop the
  // program with an illegal instruction, so the tests must skip it.
  bool present;
};

std::vector<Crc32cPath> Crc32cPaths() {
  // The table version is left out because it supplies the expected values.
  std::vector<Crc32cPath> paths = {{"dispatched", pxkt::Crc32c, true}};
#if defined(__x86_64__)
  const bool sse42 = __builtin_cpu_supports("sse4.2");
  paths.push_back({"crc32 chains", pxkt::Crc32cSse42, sse42});
  // The folding path also runs crc32 instructions, so it needs both features; the wide path below
  // adds two more to these.
  const bool pclmul = sse42 && __builtin_cpu_supports("pclmul");
  paths.push_back({"crc32 chains beside folding", pxkt::Crc32cSse42Pclmul, pclmul});
  paths.push_back(
      {"crc32 chains beside wide folding", pxkt::Crc32cAvx2Vpclmul,
       pclmul && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("vpclmulqdq")});
#endif
  return paths;
}

// Lengths around the instruction paths' blocks (six chains of 128 and of 4096 bytes; chains
// beside a folded part), short random ones and long random ones, from every offset within a
// word and ending at the buffer's end, from several checksums of earlier bytes, each path against
// the table.
TEST(Crc32c, InstructionPathsAgreeWithTheTableAtEveryLengthOffsetAndStart) {
  std::vector<size_t> blocks = {6 * 4096};
#if defined(__x86_64__)
  // Asking the library for its block sizes keeps the tested lengths at the right edges when those
  // sizes change.
  blocks.push_back(pxkt::Crc32cSse42PclmulBlockBytes());
  blocks.push_back(pxkt::Crc32cAvx2VpclmulBlockBytes());
#endif
  const size_t longest = *std::max_element(blocks.begin(), blocks.end());
  std::mt19937 rng(99);
  // The longest tested length is 3 * longest + 6 * 4096 + 7, and the fixed offsets add up to 8, so
  // the 1000 spare bytes keep these reads inside the buffer.
  std::vector<uint8_t> bytes(3 * longest + 6 * 4096 + 1000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  // The values sit one below, at and one above the edges: 768 is six chains of 128. The last one,
  // 2 * 6 * 4096 + 777, makes two rounds of long chains, one of short chains, one 8-byte word and
  // one single byte.
  std::vector<size_t> lengths = {0,
                                 1,
                                 7,
                                 8,
                                 9,
                                 15,
                                 16,
                                 63,
                                 64,
                                 65,
                                 127,
                                 128,
                                 129,
                                 767,
                                 768,
                                 769,
                                 1000,
                                 4096,
                                 6 * 4096 + 768,
                                 2 * 6 * 4096 + 777};
  for (size_t block : blocks) {
    // Besides the edges of one block, these lengths leave a rest after it that is itself long
    // enough for the chains, so the handover between the stages is covered.
    for (size_t length : {block - 1, block, block + 1, block + 6 * 4096 + 769, 2 * block,
                          3 * block + 6 * 4096 + 7}) {
      lengths.push_back(length);
    }
  }
  for (int i = 0; i < 30; ++i) lengths.push_back(rng() % 5000);
  // Subtracting 16 leaves room for the largest fixed offset of 8.
  for (int i = 0; i < 10; ++i) lengths.push_back(rng() % (bytes.size() - 16));
  const std::vector<Crc32cPath> paths = Crc32cPaths();
  for (uint32_t start : {0u, 0xFFFFFFFFu, 0xE3069283u}) {
    for (size_t length : lengths) {
      // The last position ends at the buffer's end, where a read past the count would show.
      for (size_t offset : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{5},
                            size_t{6}, size_t{7}, size_t{8}, bytes.size() - length}) {
        const uint32_t expected = pxkt::Crc32cPortable(start, bytes.data() + offset, length);
        for (const Crc32cPath& path : paths) {
          if (!path.present) continue;
          EXPECT_EQ(path.crc(start, bytes.data() + offset, length), expected)
              << path.name << " " << start << " " << offset << " " << length;
        }
      }
    }
  }
}

// A checksum continued over the rest equals the one over the whole, wherever the cut falls
// against the blocks.
TEST(Crc32c, ContinuingOverTheRestEqualsTheWhole) {
  // The value returned for the head is passed as the start for the rest, so it must be a finished
  // checksum that the routine can take up again. A cut at 0 also checks that an empty head returns
  // its start value unchanged.
  std::mt19937 rng(7);
  std::vector<uint8_t> bytes(200000);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  const uint32_t whole = pxkt::Crc32cPortable(0, bytes.data(), bytes.size());
  std::vector<Crc32cPath> paths = Crc32cPaths();
  // Here the table is a path as well, since its own continuation needs checking too.
  paths.push_back({"table", pxkt::Crc32cPortable, true});
  for (size_t cut : {size_t{0}, size_t{1}, size_t{4095}, size_t{40961}, size_t{123457}}) {
    for (const Crc32cPath& path : paths) {
      if (!path.present) continue;
      const uint32_t head = path.crc(0, bytes.data(), cut);
      EXPECT_EQ(path.crc(head, bytes.data() + cut, bytes.size() - cut), whole)
          << path.name << " " << cut;
    }
  }
}

// Word runs around the folding widths (8 and 32 words) and random ones, from several register
// values and from every word offset within 16 bytes.
TEST(Crc16Words, FoldingAgreesWithTheTableAtEveryLengthAndOffset) {
  std::mt19937 rng(5);
  // Eight extra words cover the largest offset: 7 + 20000 still lies inside.
  std::vector<uint16_t> words(20000 + 8);
  for (uint16_t& w : words) w = static_cast<uint16_t>(rng());
  // Lengths such as 39 and 40 are one wide fold of 32 words followed by 7 single words or by one
  // narrow fold of 8.
  std::vector<size_t> lengths = {0, 1, 7, 8, 9, 31, 32, 33, 39, 40, 63, 64, 65, 100, 2048, 20000};
  for (int i = 0; i < 40; ++i) lengths.push_back(rng() % 20000);
  for (size_t offset = 0; offset < 8; ++offset) {
    for (uint16_t start : {uint16_t{0}, uint16_t{0x8005}, uint16_t{0xFFFF}}) {
      for (size_t length : lengths) {
        EXPECT_EQ(pxkt::Crc16UpdateWords(start, words.data() + offset, length),
                  pxkt::Crc16UpdateWordsPortable(start, words.data() + offset, length))
            << offset << " " << start << " " << length;
      }
    }
  }
}

uint16_t WordsCrc(const std::vector<uint16_t>& words) {
  uint16_t crc = 0;
  for (uint16_t w : words) crc = pxkt::Crc16UpdateWord(crc, w);
  return crc;
}

// The image points into the caller's vector, which must stay alive and keep its size while the
// image is used.
PXKT_Image RandomFrame(PXKT_ImageParameters p, std::vector<uint8_t>& bytes, uint32_t seed) {
  bytes.resize(pxkt::RequiredBufferSize(p));
  std::mt19937 rng(seed);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  PXKT_Image image{};
  static_cast<PXKT_ImageParameters&>(image) = p;
  image.data = bytes.data();
  image.size = bytes.size();
  return image;
}

PXKT_ImageParameters YCbCrParams(uint32_t width, uint32_t height, uint32_t bits, uint32_t sampling,
                                 uint32_t packing, uint32_t order, uint32_t alignment) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = ColorFormat::YCbCr;
  p.colorimetry = Colorimetry::BT709;
  p.sampling = sampling;
  p.packing = packing;
  p.order = order;
  p.alignment = alignment;
  p.fullRange = 1;
  return p;
}

// Frames long enough for several word runs, with widths that leave partial vector blocks and an
// unpaired last pixel, against the streams built word by word here.
TEST(FrameChecksumRuns, QVARX422FramesGiveTheWordByWordStreams) {
  for (uint32_t bits : {8u, 10u, 12u, 16u}) {
    for (auto [width, height] : {std::pair{4106u, 3u}, std::pair{4107u, 1u}, std::pair{14u, 1u}}) {
      std::vector<uint8_t> bytes;
      const PXKT_Image image =
          RandomFrame(YCbCrParams(width, height, bits, Sampling::Sampling422, Packing::Packed,
                                  PixelOrder::QVARX, Alignment::MSB),
                      bytes, bits + width);
      const uint64_t pixels = uint64_t{width} * height;
      // Below 16 bits, the high byte stays in place and the lowest bits - 8 bits move up directly
      // beneath it; the bits between are dropped. At 10 bits 0xAB03 becomes 0xAB00 | (3 << 6) =
      // 0xABC0, and at 8 bits only 0xAB00 is left.
      const auto word = [&](uint64_t unit) {
        const uint32_t v = bytes[2 * unit] | (uint32_t{bytes[2 * unit + 1]} << 8);
        if (bits == 16) return static_cast<uint16_t>(v);
        const uint32_t low = v & ((1u << (bits - 8)) - 1u);
        return static_cast<uint16_t>((v & 0xFF00u) | (low << (16 - bits)));
      };
      std::vector<uint16_t> cb, y, cr;
      // Pixels are numbered through the whole frame without regard to line ends. Unit 2p holds Cb
      // for even p and Cr for odd p, and unit 2p + 1 holds Y. The Cb of an unpaired last pixel is
      // left out: 4107 pixels give 4107 Y words but 2053 each of Cb and Cr.
      for (uint64_t p = 0; p < pixels; ++p) {
        if (p % 2 == 0 && p + 1 < pixels) cb.push_back(word(2 * p));
        if (p % 2 == 1) cr.push_back(word(2 * p));
        y.push_back(word(2 * p + 1));
      }
      PXKT_CRC16 crc{};
      ASSERT_EQ(PXKT_CalculateCRC16(&image, &crc), 0);
      EXPECT_EQ(crc.bCb, WordsCrc(cb)) << bits << " " << width;
      EXPECT_EQ(crc.gY, WordsCrc(y)) << bits << " " << width;
      EXPECT_EQ(crc.rCr, WordsCrc(cr)) << bits << " " << width;
    }
  }
}

TEST(FrameChecksumRuns, PlanarFramesGiveTheWordByWordStreams) {
  for (uint32_t bits : {6u, 8u, 10u, 16u}) {
    for (uint32_t sampling :
         {Sampling::Sampling444, Sampling::Sampling422, Sampling::Sampling420}) {
      const uint32_t width = 2052, height = 4;
      std::vector<uint8_t> bytes;
      const PXKT_Image image =
          RandomFrame(YCbCrParams(width, height, bits, sampling, Packing::Planar, PixelOrder::YCbCr,
                                  Alignment::LSB),
                      bytes, bits * 7 + sampling);
      const uint64_t pixels = uint64_t{width} * height;
      // For 2052x4 this gives 8208, 4104 or 2052 samples per chroma plane.
      const uint64_t chroma = sampling == Sampling::Sampling444   ? pixels
                              : sampling == Sampling::Sampling422 ? pixels / 2
                                                                  : pixels / 4;
      // Depths up to 8 use one byte per sample, shifted by 8 even at 6 bits. Deeper samples are
      // shifted to the top of the word, and the cast drops the random bits above the sample: at 10
      // bits 0xFFFF becomes 0xFFC0.
      const auto word = [&](uint64_t unit) {
        if (bits <= 8) return static_cast<uint16_t>(bytes[unit] << 8);
        const uint32_t v = bytes[2 * unit] | (uint32_t{bytes[2 * unit + 1]} << 8);
        return static_cast<uint16_t>(v << (16 - bits));
      };
      std::vector<uint16_t> y, cb, cr;
      for (uint64_t i = 0; i < pixels; ++i) y.push_back(word(i));
      for (uint64_t i = 0; i < chroma; ++i) cb.push_back(word(pixels + i));
      for (uint64_t i = 0; i < chroma; ++i) cr.push_back(word(pixels + chroma + i));
      PXKT_CRC16 crc{};
      ASSERT_EQ(PXKT_CalculateCRC16(&image, &crc), 0);
      EXPECT_EQ(crc.gY, WordsCrc(y)) << bits << " " << sampling;
      EXPECT_EQ(crc.bCb, WordsCrc(cb)) << bits << " " << sampling;
      EXPECT_EQ(crc.rCr, WordsCrc(cr)) << bits << " " << sampling;
    }
  }
}

}  // namespace

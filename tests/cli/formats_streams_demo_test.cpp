// formats against the registry, the stream decoders on files, and the demo's pictures.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/process_registries.h"
#include "cli/cli_fixture.h"
#include "engine/fast_paths.h"

namespace pxkt_cli_test {
namespace {

// Checks three groups of commands against the library they are built on: the list of conversions
// against the in-process registry, the two stream decoders against streams built byte by byte
// here, and the demo against a picture reader from outside. Lines splits printed text so that it
// can be checked by index. The stream tests run the program inside the scratch directory, so
// messages show the short names they were given. Because of that, the expected texts hold relative
// names while the files are read back through dir_.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A final newline adds no empty line at the end, but blank lines in the middle are kept, and the
  // indices used below count them.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// formats

TEST_F(CliTest, FormatsListsExactlyTheRegisteredPairs) {
  const std::vector<pxkt::FormatKeyPair> keys = pxkt::ConversionRegistry().ConversionKeys();
  // Several conversions share a source, so the set keeps one entry for each distinct combination
  // of the six fields. Vectors are used because they already have the ordering a set needs.
  std::set<std::vector<uint32_t>> sources;
  const pxkt::FormatKey rgb = pxkt::FormatKey::Of(Rgb8(0, 0));
  size_t fromRgb = 0;
  for (const pxkt::FormatKeyPair& k : keys) {
    const pxkt::FormatKey& s = k.source;
    sources.insert(
        {s.bitsPerComponent, s.colorFormat, s.sampling, s.packing, s.order, s.alignment});
    if (k.source == rgb) ++fromRgb;
  }
  const RunResult all = RunTool({"formats"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  // at() throws on empty output, which the test framework reports as a failure, where [] would be
  // undefined.
  EXPECT_EQ(Lines(all.out).at(0), std::to_string(keys.size()) + " conversions from " +
                                      std::to_string(sources.size()) + " source formats");

  // Geometry and colorimetry do not choose a conversion, so they do not narrow the list.
  const RunResult from = RunTool({"formats", "--from", "64x64_rgb_8bpc_BT709_Packed_RGB_LSB"});
  ASSERT_EQ(from.exitCode, 0) << from.err;
  const std::vector<std::string> lines = Lines(from.out);
  // The YCbCr destinations are followed by the note on the colorimetry they leave out.
  ASSERT_EQ(lines.size(), 3 + fromRgb + 3) << from.out;
  EXPECT_EQ(lines[3 + fromRgb + 1],
            "YCbCr descriptors here carry no colorimetry: add BT601, BT709 or BT2020 after the");
  // The printed count is spelled with or without a plural s, so the test does not depend on how
  // many RGB conversions are registered.
  EXPECT_EQ(lines[0], std::to_string(fromRgb) + " conversion" + (fromRgb == 1 ? "" : "s") +
                          " from 1 source format");
  EXPECT_EQ(lines[2], "rgb_8bpc_Packed_RGB_LSB to:");
  // Every listed destination reads back, as --to would take it, to a registered pair, except
  // those marked as keys a descriptor cannot name.
  std::set<std::string> seen;
  size_t marked = 0;
  for (size_t i = 3; i < 3 + fromRgb; ++i) {
    // The two-space indent must be there before substr(2) removes it, or the entry would lose part
    // of its name.
    ASSERT_EQ(lines[i].rfind("  ", 0), 0u) << lines[i];
    const std::string entry = lines[i].substr(2);
    // insert reports false for a duplicate. Together with the line count above, entries that are
    // distinct and registered leave no room for a missing pair.
    EXPECT_TRUE(seen.insert(entry).second) << entry;
    // A marked entry has no descriptor that could be parsed, so it is counted and skipped.
    if (Contains(entry, ", which a descriptor cannot name)")) {
      ++marked;
      continue;
    }
    // The parser takes a file name with the descriptor in brackets, so the entry is wrapped in
    // one.
    const PXKT_ImageParameters to = PXKT_ExtractImageParams(("x[" + entry + "].bin").c_str());
    EXPECT_TRUE(ConversionRegistered(Rgb8(0, 0), to)) << entry;
  }
  // At least one destination must have gone through the parser; otherwise the loop could pass by
  // skipping everything.
  EXPECT_LT(marked, fromRgb);
}

TEST_F(CliTest, FormatsAnswersForOnePair) {
  const PXKT_ImageParameters bgr = Params(0, 0, 8, ColorFormat::RGB, Sampling::Sampling444,
                                          Packing::Packed, PixelOrder::BGR, Alignment::LSB);
  const RunResult pair =
      RunTool({"formats", "--from", "rgb_8bpc_Packed_RGB_LSB", "--to", "rgb_8bpc_Packed_BGR_LSB"});
  // Confirms the pair in the registry itself, so that a failure further down points at the
  // program's answer and not at a conversion that is absent.
  ASSERT_TRUE(ConversionRegistered(Rgb8(0, 0), bgr));
  EXPECT_EQ(pair.exitCode, 0);
  EXPECT_EQ(pair.out,
            "rgb_8bpc_Packed_RGB_LSB converts to rgb_8bpc_Packed_BGR_LSB\n"
            "  function  ConvertRGBToBGR\n");
  // This pair also has a row kernel and gets a third line; the RGB to BGR pair above prints only
  // the function.
  const RunResult fast = RunTool(
      {"formats", "--from", "yuv422_10bpc_Packed_QVARX_MSB", "--to", "rgb_8bpc_Packed_RGB_LSB"});
  EXPECT_EQ(fast.exitCode, 0);
  // The kernel line names the row this processor runs.
  EXPECT_EQ(fast.out, std::string("yuv422_10bpc_Packed_QVARX_MSB converts to "
                                  "rgb_8bpc_Packed_RGB_LSB\n"
                                  "  function  ConvertQVARX422ToRGB\n"
                                  "  kernel    QVARX422ToRGB8Row") +
                          (pxkt::CpuHasAvx2() ? "_Avx2" : "_C") + "\n");
  const RunResult json = RunTool({"formats", "--from", "rgb_8bpc_Packed_RGB_LSB", "--to",
                                  "rgb_8bpc_Packed_BGR_LSB", "--json"});
  EXPECT_EQ(
      json.out,
      "[\n {\"from\": \"rgb_8bpc_Packed_RGB_LSB\", \"to\": [\"rgb_8bpc_Packed_BGR_LSB\"]}]\n");
  // The descriptor is well formed, but nothing is registered for it: status 1, with a pointer to
  // the full list.
  const RunResult none = RunTool({"formats", "--from", "rgb_8bpc_DP4Lane_YCbCr_MSB"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err,
            "pxkt formats: no conversion is registered from rgb_8bpc_DP4Lane_YCbCr_MSB; "
            "`pxkt formats` lists every registered pair\n");
}

// decode-aci and extract-payload

std::vector<uint8_t> Word(uint32_t w) {
  // Lowest byte first, whatever the byte order of the machine running the test: 5 becomes 5, 0, 0,
  // 0.
  return {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16),
          static_cast<uint8_t>(w >> 24)};
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

TEST_F(CliTest, DecodeAciWritesTheLibrarysPayloadAndRecords) {
  // Two eight-byte records with different contents, placed on either side of the sample block.
  // They must come out joined, unchanged and in this order.
  const std::vector<uint8_t> open = {3, 0, 0, 0, 0x11, 8, 0x22, 0x33};
  const std::vector<uint8_t> close = {3, 0, 0, 0, 0x44, 9, 0x55, 0x66};
  std::vector<uint8_t> stream = open;
  // A 10-bit sample block of five payload words: 160 bits, 16 samples, 32 bytes unpacked.
  Append(stream, {2, 0, 0, 0, 0x01, 0x10, 9, 0, 5, 0, 0, 0});
  for (uint32_t w : {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u, 0x55555555u}) {
    Append(stream, Word(w));
  }
  Append(stream, Word(5));
  Append(stream, close);
  // A ragged tail: the decoder sees it as a last word padded with zeros.
  Append(stream, {7, 0});
  WriteBytes(dir_ / "capture.aci", stream);

  // The stream has 54 bytes, two short of a whole word. The buffer grows to 56, while the length
  // passed on stays 54, so the decoder can read its last word without leaving the buffer.
  std::vector<uint8_t> padded = stream;
  padded.resize(padded.size() + 2, 0);
  // The first call has no buffer and only reports the size; the second gets a buffer of that size
  // and fills it. Both start from a zeroed result.
  AciConvertResult sizing{};
  PXKT_ACI_Convert(padded.data(), static_cast<uint32_t>(stream.size()), &sizing);
  std::vector<uint8_t> payload(sizing.payloadBytes);
  AciConvertResult expected{};
  expected.payloadBuffer = payload.data();
  expected.payloadCapacity = sizing.payloadBytes;
  PXKT_ACI_Convert(padded.data(), static_cast<uint32_t>(stream.size()), &expected);

  // In(dir_.path()) sets the working directory, so the relative names in the output match exactly.
  const RunResult r = RunTool({"decode-aci", "capture.aci", "payload", "records"}, In(dir_.path()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "segment state   1\n"
            "section mode    0\n"
            "first segment   format 0x01, from payload byte 0, 16 samples per block, 1 block, "
            "10 bits\n"
            "payload         32 bytes -> payload\n"
            "records         16 bytes -> records\n");
  // Compared with the library's own result, so the unpacking of 10-bit samples is not repeated
  // here.
  EXPECT_EQ(ReadBytes(dir_ / "payload"), payload);
  std::vector<uint8_t> records = open;
  Append(records, close);
  EXPECT_EQ(ReadBytes(dir_ / "records"), records);

  // An empty stream still prints its summary but ends with status 1. Fresh output names keep the
  // first run's payload and records for the checks below.
  WriteBytes(dir_ / "empty", {});
  const RunResult empty = RunTool({"decode-aci", "empty", "p", "q"}, In(dir_.path()));
  EXPECT_EQ(empty.exitCode, 1) << empty.err;
  EXPECT_TRUE(Contains(empty.out, "no sample blocks\npayload         0 bytes")) << empty.out;
  EXPECT_EQ(empty.err,
            "pxkt decode-aci: empty: no sample blocks found (0 record bytes); is it a captured "
            "ACI word stream?\n");
  EXPECT_TRUE(ReadBytes(dir_ / "p").empty());

  // Existing outputs are noted when replaced and kept with --no-clobber.
  const RunResult again =
      RunTool({"decode-aci", "capture.aci", "payload", "records"}, In(dir_.path()));
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_EQ(again.err,
            "pxkt: note: replacing the existing file payload\n"
            "pxkt: note: replacing the existing file records\n");
  // The input is the empty capture, so overwriting would empty the payload; finding the old bytes
  // afterwards shows that nothing was written.
  const RunResult kept =
      RunTool({"decode-aci", "empty", "payload", "records", "--no-clobber"}, In(dir_.path()));
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(kept.err,
            "pxkt decode-aci: payload exists; --no-clobber keeps it, so nothing was written\n");
  EXPECT_EQ(ReadBytes(dir_ / "payload"), payload);
}

// Nine-byte groups: a flag byte for the eight bytes after it; flagged bytes separate packets.
std::vector<uint8_t> FlaggedStream(const std::vector<size_t>& packets, uint8_t tail) {
  // Pairs of a byte and its flag. The stream opens with a separator, and packet p is filled with p
  // + 1, so each payload byte tells which packet it came from.
  std::vector<std::pair<uint8_t, bool>> bytes = {{0xEE, true}};
  for (size_t p = 0; p < packets.size(); ++p) {
    for (size_t i = 0; i < packets[p]; ++i) bytes.push_back({static_cast<uint8_t>(p + 1), false});
    bytes.push_back({0xEE, true});
  }
  // Drops the separator after the last packet, so the fill decides how the stream ends. With a
  // tail of 0xEE the fill is flagged and closes that packet; another value would lengthen it. No
  // fill is added if the length is already a multiple of 8.
  bytes.pop_back();
  while (bytes.size() % 8 != 0) bytes.push_back({tail, tail == 0xEE});
  std::vector<uint8_t> stream;
  for (size_t g = 0; g < bytes.size(); g += 8) {
    uint8_t flags = 0;
    // Bit k of the flag byte belongs to the k-th byte after it. A group that starts with the
    // separator and goes on with seven packet bytes has the flags 1.
    for (size_t k = 0; k < 8; ++k) flags |= static_cast<uint8_t>(bytes[g + k].second << k);
    stream.push_back(flags);
    for (size_t k = 0; k < 8; ++k) stream.push_back(bytes[g + k].first);
  }
  return stream;
}

TEST_F(CliTest, ExtractPayloadWritesTheWholePackets) {
  struct Case {
    std::vector<size_t> packets;
    const char* summary;
    size_t payload;
  };
  // Fewer than three packets leave the length unknown and nothing to extract: exit status 1.
  const Case cases[] = {
      {{10, 12, 12, 12},
       "packet length   12 bytes (measured on the second packet)\n"
       "packets         4 complete\n",
       46},
      {{10, 12, 12, 7},
       "packet length   12 bytes (measured on the second packet)\n"
       "packets         3 complete\n",
       36},
      {{5, 5},
       "packet length   0 bytes (measured on the second packet)\n"
       "packets         2 complete\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    WriteBytes(dir_ / "capture", FlaggedStream(c.packets, 0xEE));
    // Removes the previous case's output, so a stale file cannot pass the check and no note about
    // replacing it gets into the error text compared below.
    std::filesystem::remove(dir_ / "out");
    const RunResult r = RunTool({"extract-payload", "capture", "out"}, In(dir_.path()));
    ASSERT_EQ(r.exitCode, c.payload != 0 ? 0 : 1) << r.err;
    if (c.payload == 0) {
      EXPECT_EQ(r.err,
                "pxkt extract-payload: capture: no packets extracted (2 complete; three are "
                "needed to measure the packet length)\n");
    }
    EXPECT_EQ(r.out, std::string(c.summary) + "payload         " + std::to_string(c.payload) +
                         " bytes -> out\n");
    std::vector<uint8_t> expected;
    for (size_t p = 0; p < c.packets.size(); ++p) {
      expected.insert(expected.end(), c.packets[p], static_cast<uint8_t>(p + 1));
    }
    // The payload is the packet count times the measured length, limited to what the stream holds.
    // The first case gives 4 * 12 = 48, but only 46 bytes exist; the second gives 3 * 12 = 36 of
    // 41, which takes in two bytes of the fourth packet.
    expected.resize(c.payload);
    EXPECT_EQ(ReadBytes(dir_ / "out"), expected);
  }
  // A stream cut inside its last group is decoded as far as it goes.
  std::vector<uint8_t> cut = FlaggedStream({3, 4, 4, 4}, 0xEE);
  // The 19 bytes are filled up to 24, which makes three groups and 27 bytes. Without the last 5,
  // two whole groups and four bytes of the third are left.
  cut.resize(cut.size() - 5);
  WriteBytes(dir_ / "cut", cut);
  EXPECT_EQ(RunTool({"extract-payload", "cut", "out"}, In(dir_.path())).exitCode, 0);
}

// demo

TEST_F(CliTest, DemoWritesPicturesAStandardReaderOpensAndTheirFrames) {
  const RunResult r = RunTool({"demo"}, In(dir_.path()));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_TRUE(Contains(r.out, "pattern  format")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nramps    rgb_8bpc_Packed_RGB_LSB ")) << r.out;
  EXPECT_TRUE(Contains(r.out, "\nbars     yuv444_8bpc_BT709_Planar_YCbCr_LSB ")) << r.out;

  // An outside reader shows that the pictures open in more than the program's own code. It may not
  // be installed; the other checks run either way.
  const std::string reader = FindOnPath("bmptopnm");
  const std::string demo = dir_ / "pxkt-demo";
  size_t pictures = 0, frames = 0;
  for (const auto& entry : std::filesystem::directory_iterator(demo)) {
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    EXPECT_TRUE(Contains(
        r.out, "  " + std::string("pxkt-demo/") + entry.path().filename().string() + "\n"));
    if (entry.path().extension() == ".bmp") {
      ++pictures;
      if (reader.empty()) continue;
      const RunResult pnm = RunProgram(reader, {path});
      EXPECT_EQ(pnm.exitCode, 0) << pnm.err;
      // The header is 3 + 10 + 4 = 17 bytes, followed by three bytes for each pixel, which the
      // size check on the next line relies on.
      EXPECT_EQ(pnm.out.rfind("P6\n1920 1080\n255\n", 0), 0u);
      EXPECT_EQ(pnm.out.size(), 17u + 1920u * 1080u * 3u);
    } else {
      ++frames;
      // The parameters come from the file's own name, so this ties the descriptor in the name to
      // the amount of data written.
      const PXKT_ImageParameters params = PXKT_ExtractImageParams(path.c_str());
      EXPECT_EQ(static_cast<int64_t>(entry.file_size()), PXKT_GetRequiredBufferSize(&params));
    }
  }
  // An empty directory would pass the loop without a single check, so a minimum is required.
  EXPECT_GE(pictures, 4u);
  EXPECT_EQ(frames, pictures);
  // Skipping comes last, after the names, sizes and counts have been checked without the reader.
  if (reader.empty()) GTEST_SKIP() << "bmptopnm (netpbm) is not installed to open the pictures";
}

TEST_F(CliTest, DemoReportsADirectoryItCannotCreate) {
  // A regular file stands where a parent directory is needed, so creating the directory fails
  // whatever rights the user has.
  WriteBytes(dir_ / "file", {1});
  const RunResult r = RunTool({"demo", dir_ / "file/sub"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.err, "pxkt demo: cannot create the directory " + (dir_ / "file/sub")))
      << r.err;
}

}  // namespace
}  // namespace pxkt_cli_test

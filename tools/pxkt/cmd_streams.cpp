// pxkt decode-aci and pxkt extract-payload: the capture-stream decoders on files.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "frames.h"
#include "pxkt.h"

namespace pxkt_cli {

namespace {

// The first two are the units ReadStream pads to. The third is the number of stream bytes left in
// a group without its flag byte, and it sizes the output buffer.
constexpr uint32_t kAciWordBytes = 4;
constexpr uint32_t kTalvikGroupBytes = 9;
constexpr uint32_t kTalvikBytesPerGroup = 8;

// The whole file; `padTo` rounds the buffer up with zeros because the decoders read whole
// words or groups past a ragged end.
std::vector<uint8_t> ReadStream(const std::string& path, uint32_t padTo, uint32_t& length) {
  // `length` receives the true file size and leaves the padding out, so callers can pass the
  // decoders the real byte count while the buffer behind it is longer.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw Failure("cannot open " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes;
  uint8_t chunk[64 * 1024];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Checked before the chunk is added, because the size is handed on as a uint32_t and would
    // otherwise be cut short. The file is closed by hand on each way out, as nothing else owns the
    // handle.
    if (bytes.size() + n > UINT32_MAX) {
      std::fclose(file);
      throw Failure(path + " is larger than the decoders take (4 GiB)");
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  // fread returns 0 both at the end and on an error, and ferror tells them apart. errno is saved
  // before fclose, which may change it.
  const int error = std::ferror(file) != 0 ? errno : 0;
  std::fclose(file);
  if (error != 0) throw Failure("cannot read " + path + ": " + std::strerror(error));
  length = static_cast<uint32_t>(bytes.size());
  // Rounds up to a multiple of padTo: 10 bytes with padTo 4 become 12, and 20 bytes with padTo 9
  // become 27. An empty file would round to 0, so the next line raises it to one whole unit of
  // zeros.
  const size_t padded = (bytes.size() + padTo - 1) / padTo * padTo;
  bytes.resize(std::max<size_t>(padded, padTo), 0);
  return bytes;
}

void WriteBytes(const std::string& path, const uint8_t* data, size_t size, Existing existing) {
  // Has to come before fopen, whose "wb" mode empties a file that is already there.
  CheckOutput(path, existing);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw Failure("cannot create " + path + ": " + std::strerror(errno));
  // Cleared so that a short write is not blamed on an earlier error. If the write sets no errno,
  // the message falls back to EIO.
  errno = 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  int error = written ? 0 : errno;
  // Buffered bytes may reach the file only on closing, so a failed fclose counts as a failed
  // write. An error already noted by fwrite is kept, as it came first.
  if (std::fclose(file) != 0 && error == 0) error = errno;
  if (!written || error != 0) {
    throw Failure("cannot write " + path + ": " + std::strerror(error != 0 ? error : EIO));
  }
}

// The caller supplies the label already padded with spaces, which keeps the two segment lines in
// step.
void PrintSegment(const char* label, const AciSegment& s) {
  std::printf("%s format 0x%02X, from payload byte %u, %u samples per block, %u block%s, %u bits\n",
              label, s.format, s.startOffset, s.samplesPerBlock, s.blockCount,
              s.blockCount == 1 ? "" : "s", s.bitsPerSample);
}

// Runs the converter twice over the same padded stream, writes both outputs and then prints the
// layout. Equal path strings are refused first, since the second write would replace the first.
int RunDecodeAci(const Args& args) {
  const std::string& payloadPath = args.positionals[1];
  const std::string& recordsPath = args.positionals[2];
  if (payloadPath == recordsPath) throw UsageError("PAYLOAD and RECORDS must be different files");
  uint32_t length = 0;
  const std::vector<uint8_t> stream = ReadStream(args.positionals[0], kAciWordBytes, length);

  // A first pass without buffers counts the bytes, a second fills buffers of those sizes.
  AciConvertResult sizing{};
  PXKT_ACI_Convert(stream.data(), length, &sizing);
  // At least one byte is allocated so that data() points to real storage even when the count is 0.
  // The capacities below still carry the true counts.
  std::vector<uint8_t> payload(std::max<uint32_t>(sizing.payloadBytes, 1));
  std::vector<uint8_t> records(std::max<uint32_t>(sizing.recordBytes, 1));
  AciConvertResult result{};
  result.payloadBuffer = payload.data();
  result.payloadCapacity = sizing.payloadBytes;
  result.recordBuffer = records.data();
  result.recordCapacity = sizing.recordBytes;
  PXKT_ACI_Convert(stream.data(), length, &result);

  // Never writes more than was allocated, even if the second pass reports a larger count than the
  // first.
  const uint32_t payloadBytes = std::min(result.payloadBytes, sizing.payloadBytes);
  const uint32_t recordBytes = std::min(result.recordBytes, sizing.recordBytes);
  WriteBytes(payloadPath, payload.data(), payloadBytes, ExistingOf(args));
  WriteBytes(recordsPath, records.data(), recordBytes, ExistingOf(args));

  std::printf("segment state   %u\n", result.segmentState);
  std::printf("section mode    %u\n", result.sectionMode);
  // The state says how many segment entries are filled: from 1 on the first holds a layout, from 2
  // on the second does too.
  if (result.segmentState >= 1) PrintSegment("first segment  ", result.first);
  if (result.segmentState >= 2) PrintSegment("second segment ", result.second);
  if (result.segmentState == 0) std::printf("no sample blocks\n");
  std::printf("payload         %u bytes -> %s\n", payloadBytes, payloadPath.c_str());
  std::printf("records         %u bytes -> %s\n", recordBytes, recordsPath.c_str());
  // Thrown only after both files are written and the counts printed, so the outputs exist even
  // when the command fails. Records can be present without any sample block.
  if (result.segmentState == 0) {
    throw Failure(args.positionals[0] + ": no sample blocks found (" + std::to_string(recordBytes) +
                  " record bytes); is it a captured ACI word stream?");
  }
  return kExitOk;
}

// Needs a single pass, unlike RunDecodeAci, because the largest possible output follows from the
// input length.
int RunExtractPayload(const Args& args) {
  uint32_t length = 0;
  const std::vector<uint8_t> stream = ReadStream(args.positionals[0], kTalvikGroupBytes, length);
  // Every stream byte can be a packet byte, so eight per group is always enough room.
  const uint64_t groups =
      (static_cast<uint64_t>(length) + kTalvikGroupBytes - 1) / kTalvikGroupBytes;
  // For 20 input bytes there are (20 + 8) / 9 = 3 groups, hence room for 24 bytes. The sum is done
  // in 64 bits because adding 8 to a length near the 32-bit limit would wrap; the product fits in
  // 32 bits again, being about 8/9 of the length.
  const uint32_t capacity = static_cast<uint32_t>(groups * kTalvikBytesPerGroup);
  std::vector<uint8_t> output(std::max<uint32_t>(capacity, 1));
  TalvikPayloadResult result{};
  result.outputBuffer = output.data();
  result.outputCapacity = capacity;
  PXKT_Talvik2_ExtractPayload(stream.data(), length, &result);

  const uint32_t payloadBytes = std::min(result.payloadBytes, capacity);
  WriteBytes(args.positionals[1], output.data(), payloadBytes, ExistingOf(args));
  std::printf("packet length   %u bytes (measured on the second packet)\n", result.packetLength);
  std::printf("packets         %u complete\n", result.packetCount);
  std::printf("payload         %u bytes -> %s\n", payloadBytes, args.positionals[1].c_str());
  // As in RunDecodeAci, the failure follows the write and the printout, so OUT is left behind with
  // no bytes in it.
  if (payloadBytes == 0) {
    throw Failure(args.positionals[0] + ": no packets extracted (" +
                  std::to_string(result.packetCount) +
                  " complete; three are needed to measure the packet length)");
  }
  return kExitOk;
}

}  // namespace

// The order IN, PAYLOAD, RECORDS in the usage line is the order in which RunDecodeAci indexes its
// positionals, so the two must change together.
Command DecodeAciCommand() {
  Command c;
  c.name = "decode-aci";
  c.usage = "pxkt decode-aci IN PAYLOAD RECORDS [--no-clobber]";
  c.summary = "split a captured ACI stream into sample payload and records";
  c.help =
      "Decodes the captured ACI word stream in IN: the unpacked samples of its sample\n"
      "blocks go to PAYLOAD, every other record of the open sections to RECORDS. Prints\n"
      "the segment layout (format, samples per block, blocks and depth of the first block\n"
      "and of the first one that differs) and the byte counts.\n\n"
      "Options:\n"
      "  --no-clobber  keep PAYLOAD and RECORDS if they are there (and fail)\n"
      "\nExit status 1 when the stream holds no sample block.\n";
  c.options.flags = {"--no-clobber"};
  c.options.minPositionals = 3;
  c.options.maxPositionals = 3;
  c.run = RunDecodeAci;
  return c;
}

Command ExtractPayloadCommand() {
  Command c;
  c.name = "extract-payload";
  c.usage = "pxkt extract-payload IN OUT [--no-clobber]";
  c.summary = "extract the packets of a captured flagged byte stream";
  c.help =
      "Reads IN as groups of nine bytes (a flag byte, then eight stream bytes) and writes\n"
      "the bytes of the whole packets, back to back, to OUT. Prints the packet length\n"
      "(measured on the second packet), the number of complete packets and the payload\n"
      "size; with fewer than three packets the length is unknown and the payload empty.\n\n"
      "Options:\n"
      "  --no-clobber  keep OUT if it is there (and fail)\n"
      "\nExit status 1 when no packet was extracted.\n";
  c.options.flags = {"--no-clobber"};
  // RunExtractPayload reads positionals 0 and 1 without checking the count.
  c.options.minPositionals = 2;
  c.options.maxPositionals = 2;
  c.run = RunExtractPayload;
  return c;
}

}  // namespace pxkt_cli

// The capture-stream decoders: pxkt.decode_aci and pxkt.extract_payload.
#include <pybind11/pybind11.h>

#include <algorithm>
#include <string>
#include <vector>

#include "arguments.h"
#include "bindings.h"

namespace py = pybind11;

namespace pxkt_python {

namespace {

constexpr size_t kAciWordBytes = 4;
// One flag byte and the eight stream bytes that belong to it.
constexpr size_t kTalvikGroupBytes = 9;
constexpr size_t kTalvikBytesPerGroup = 8;

// Owns copies of the decoded bytes. The buffer pointers inside record are cleared before DecodeAci
// returns, so the strings are the place to read the data from.
struct AciResult {
  AciConvertResult record{};
  std::string payload;
  std::string records;
};

// The stream padded with zeros to whole words or groups: the decoders read them whole past a
// ragged end.
std::vector<uint8_t> PaddedStream(const py::object& stream, size_t unit, uint32_t& length) {
  const std::string bytes = BytesArg(stream, "stream");
  // Leaves room for the rounding below, so the padded size still fits in 32 bits.
  if (bytes.size() > UINT32_MAX - unit) throw py::value_error("the stream is 4 GiB or more");
  // The true length, without the padding; the decoders are given this one.
  length = static_cast<uint32_t>(bytes.size());
  // Rounds up to whole units: 10 bytes with a unit of 4 become 12. An empty stream still gets one
  // unit of zeros, so data() points at real memory.
  std::vector<uint8_t> padded(std::max<size_t>((bytes.size() + unit - 1) / unit * unit, unit));
  std::copy(bytes.begin(), bytes.end(), padded.begin());
  return padded;
}

AciResult DecodeAci(const py::object& stream) {
  uint32_t length = 0;
  const std::vector<uint8_t> words = PaddedStream(stream, kAciWordBytes, length);
  AciResult result;
  // The stream has been copied out of its Python object by now, and everything below works on C++
  // memory only.
  py::gil_scoped_release unlocked;
  // A first pass without buffers counts the bytes, a second fills buffers of those sizes.
  AciConvertResult sizing{};
  PXKT_ACI_Convert(words.data(), length, &sizing);
  // At least one byte is allocated so that data() is a real pointer, while the capacity passed on
  // stays the true count, possibly 0.
  std::vector<uint8_t> payload(std::max<uint32_t>(sizing.payloadBytes, 1));
  std::vector<uint8_t> records(std::max<uint32_t>(sizing.recordBytes, 1));
  result.record.payloadBuffer = payload.data();
  result.record.payloadCapacity = sizing.payloadBytes;
  result.record.recordBuffer = records.data();
  result.record.recordCapacity = sizing.recordBytes;
  // Takes the same words and length as the sizing pass; the buffer sizes are right only for that
  // input.
  PXKT_ACI_Convert(words.data(), length, &result.record);
  // The smaller count keeps the copies inside the buffers, even if the second pass reports more
  // than the first.
  const uint32_t payloadBytes = std::min(result.record.payloadBytes, sizing.payloadBytes);
  const uint32_t recordBytes = std::min(result.record.recordBytes, sizing.recordBytes);
  result.payload.assign(payload.begin(), payload.begin() + payloadBytes);
  result.records.assign(records.begin(), records.begin() + recordBytes);
  // The vectors end with this function, so these pointers would dangle in the returned record.
  result.record.payloadBuffer = nullptr;
  result.record.recordBuffer = nullptr;
  return result;
}

// Needs a single pass, because the output size has an upper bound that follows from the input size
// alone.
py::bytes ExtractPayload(const py::object& stream) {
  uint32_t length = 0;
  const std::vector<uint8_t> groups = PaddedStream(stream, kTalvikGroupBytes, length);
  // Every stream byte can be a packet byte, so eight per group is always enough room.
  const size_t capacity = groups.size() / kTalvikGroupBytes * kTalvikBytesPerGroup;
  std::vector<uint8_t> output(capacity);
  TalvikPayloadResult result{};
  result.outputBuffer = output.data();
  // The cast loses nothing: the capacity is below the padded size, which PaddedStream keeps within
  // 32 bits.
  result.outputCapacity = static_cast<uint32_t>(capacity);
  {
    // Closed before the return, since building the bytes object needs the GIL.
    py::gil_scoped_release unlocked;
    PXKT_Talvik2_ExtractPayload(groups.data(), length, &result);
  }
  const size_t payloadBytes = std::min<size_t>(result.payloadBytes, capacity);
  return py::bytes(reinterpret_cast<const char*>(output.data()), payloadBytes);
}

std::string SegmentRepr(const AciSegment& s) {
  return "pxkt.AciSegment(format=" + std::to_string(s.format) +
         ", start_offset=" + std::to_string(s.startOffset) +
         ", samples_per_block=" + std::to_string(s.samplesPerBlock) +
         ", block_count=" + std::to_string(s.blockCount) +
         ", bits_per_sample=" + std::to_string(s.bitsPerSample) + ")";
}

// Prints the sizes of payload and records in place of their contents, which can be very long.
std::string AciRepr(const AciResult& r) {
  return "pxkt.AciResult(segment_state=" + std::to_string(r.record.segmentState) +
         ", section_mode=" + std::to_string(r.record.sectionMode) + ", payload=<" +
         std::to_string(r.payload.size()) + " bytes>, records=<" +
         std::to_string(r.records.size()) + " bytes>)";
}

// AciSegment is registered as a class of its own because the first and second properties of
// AciResult return it.
void BindRecords(py::module_& m) {
  py::class_<AciSegment>(m, "AciSegment", "The payload layout of a run of ACI sample blocks.")
      .def_readonly("format", &AciSegment::format)
      .def_readonly("start_offset", &AciSegment::startOffset,
                    "Payload bytes written before the segment began.")
      .def_readonly("samples_per_block", &AciSegment::samplesPerBlock)
      .def_readonly("block_count", &AciSegment::blockCount)
      .def_readonly("bits_per_sample", &AciSegment::bitsPerSample)
      .def("__repr__", &SegmentRepr);
  // The properties reach into the nested record through lambdas. The payload and records are
  // wrapped as bytes, since pybind11 would decode a plain std::string as UTF-8; each read makes a
  // new bytes object.
  py::class_<AciResult>(m, "AciResult", "What pxkt.decode_aci found in an ACI stream.")
      .def_property_readonly(
          "segment_state", [](const AciResult& r) { return r.record.segmentState; },
          "0 no sample block, 1 one layout, 2 the layout changed once.")
      .def_property_readonly("section_mode",
                             [](const AciResult& r) { return r.record.sectionMode; })
      .def_property_readonly(
          "first", [](const AciResult& r) { return r.record.first; },
          "Layout of the first sample block.")
      .def_property_readonly(
          "second", [](const AciResult& r) { return r.record.second; },
          "Layout from the first block that differs from the first.")
      .def_property_readonly(
          "payload", [](const AciResult& r) { return py::bytes(r.payload); },
          "The unpacked samples: one byte each up to 8 bits, else little-endian 16-bit words.")
      .def_property_readonly(
          "records", [](const AciResult& r) { return py::bytes(r.records); },
          "Every other record of the open sections, word by word.")
      .def("__repr__", &AciRepr);
}

}  // namespace

void BindStreams(py::module_& m) {
  // Registers the classes first, so that the signature of decode_aci can name its result type.
  BindRecords(m);
  m.def("decode_aci", &DecodeAci, py::arg("stream"),
        "Splits a captured ACI word stream into the unpacked sample payload and the other "
        "records, and reports the payload layout.");
  m.def("extract_payload", &ExtractPayload, py::arg("stream"),
        "The bytes of the whole packets of a flagged byte stream (groups of a flag byte and "
        "eight stream bytes); empty with fewer than three packets, as the packet length is "
        "measured on the second.");
}

}  // namespace pxkt_python

// y4m reader of the pxkt program: a stream either parses into frames that lie inside the
// input and have the size their header names, or is refused with FormatError.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_check.h"
#include "picture_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const pxkt_io::Y4mStream stream = pxkt_io::ParseY4m(data, size);
    const int64_t required = PXKT_GetRequiredBufferSize(&stream.params);
    FUZZ_CHECK(required == static_cast<int64_t>(stream.frameBytes));
    FUZZ_CHECK(!stream.frameOffsets.empty());
    uint32_t sum = 0;
    for (size_t offset : stream.frameOffsets) {
      FUZZ_CHECK(offset <= size && size - offset >= stream.frameBytes);
      sum += data[offset] + data[offset + stream.frameBytes - 1];
    }
    // The header written for the stream's frames reads back as the same parameters.
    const std::string header = pxkt_io::Y4mHeader(stream.params, stream.rate);
    const std::string again = header + pxkt_io::kY4mFrameTag + std::string(stream.frameBytes, '\0');
    const pxkt_io::Y4mStream back =
        pxkt_io::ParseY4m(reinterpret_cast<const uint8_t*>(again.data()), again.size());
    FUZZ_CHECK(back.frameBytes == stream.frameBytes && back.frameOffsets.size() == 1);
    FUZZ_CHECK(back.params.sampling == stream.params.sampling &&
               back.params.bitsPerComponent == stream.params.bitsPerComponent &&
               back.params.fullRange == stream.params.fullRange);
    (void)sum;
  } catch (const pxkt_io::FormatError&) {
  }
  return 0;
}

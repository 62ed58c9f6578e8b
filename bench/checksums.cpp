/*
 * Times two frame checksums against a one-core memcpy of the same number of bytes and prints a row
 * for each checksum and regime. Each regime builds its own frames and copy buffers, then hands the
 * memcpy and both checksums to one TimeTogether call, so a row's ratio compares times taken under
 * the same load.
 */
#include "checksums.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "pxkt.h"
#include "timing.h"

namespace pxkt_bench {

namespace {

// A 1920 x 1080 4:2:2 10-bit "QVARX" frame (8.3 MB) in as many copies as the regime rotates.
std::vector<std::unique_ptr<OwnedFrame>> Frames(bool fromRam) {
  const PXKT_ImageParameters p =
      FrameParams(1920, 1080, 10, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                  PixelOrder::QVARX, Alignment::MSB);
  const size_t n = RotationCount(static_cast<size_t>(PXKT_GetRequiredBufferSize(&p)), fromRam);
  std::vector<std::unique_ptr<OwnedFrame>> frames;
  for (size_t i = 0; i < n; ++i) {
    frames.push_back(std::make_unique<OwnedFrame>(p, 11 + static_cast<uint32_t>(i)));
    // One failed frame drops the whole set: the empty vector is the failure signal, and the caller
    // returns 1 on it.
    if (!frames.back()->ok()) return {};
  }
  return frames;
}

}  // namespace

int RunChecksumTable() {
  std::printf(
      "\nChecksums of a 1920 x 1080 4:2:2 QVARX 10 frame on one core, against a one-core "
      "memcpy of the frame's bytes; cases timed in turns (best ms, median in brackets)\n");
  std::printf("  %-26s %-6s %19s %19s %10s %8s\n", "checksum", "regime", "checksum", "memcpy",
              "/ memcpy", "GB/s");
  int failures = 0;
  for (int regime = 0; regime < 2; ++regime) {
    const bool fromRam = regime == 0;
    std::vector<std::unique_ptr<OwnedFrame>> frames = Frames(fromRam);
    if (frames.empty()) return 1;
    const size_t bytes = static_cast<size_t>(frames[0]->image().size);
    CopyBuffers copies(bytes, fromRam);
    // Each checksum has its own cursor, so each walks all the frames in order however the turns
    // fall.
    size_t next16 = 0, next32 = 0;
    uint32_t sink = 0;
    const std::vector<Timing> t = TimeTogether({
        [&] { CopyOneCore(copies); },
        [&] {
          PXKT_CRC16 crc{};
          if (PXKT_CalculateCRC16(&frames[next16]->image(), &crc) != 0) ++failures;
          sink += crc.gY;
          next16 = (next16 + 1) % frames.size();
        },
        [&] {
          uint32_t crc = 0;
          PXKT_CalculateCRCFast(&frames[next32]->image(), &crc);
          sink += crc;
          next32 = (next32 + 1) % frames.size();
        },
    });
    asm volatile("" : : "r"(sink));
    const char* names[] = {"CRC-16 per component", "CRC-32C of the bytes"};
    // The memcpy is entry 0, so checksum c is entry 1 + c, and names must keep the order of the
    // lambdas.
    for (int c = 0; c < 2; ++c) {
      const Timing& own = t[1 + c];
      char a[32], m[32];
      std::snprintf(a, sizeof a, "%.4f (%.4f)", own.bestMs, own.medianMs);
      std::snprintf(m, sizeof m, "%.4f (%.4f)", t[0].bestMs, t[0].medianMs);
      // Bytes per millisecond over 1e6 is GB/s: 8.3 million bytes in 1 ms give 8.3.
      std::printf("  %-26s %-6s %19s %19s %10.2f %8.2f\n", names[c], fromRam ? "RAM" : "cache", a,
                  m, own.bestMs / t[0].bestMs, static_cast<double>(bytes) / own.bestMs / 1e6);
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace pxkt_bench

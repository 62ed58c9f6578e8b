#include "engine/row_bands.h"

#include <vector>

#include "layout/extent.h"
#include "platform/worker_pool.h"

namespace pxkt {

uint32_t& RowBandTaskOverride() {
  thread_local uint32_t override = 0;
  return override;
}

BandLayout PlanRowBands(uint32_t height, bool evenBands, uint32_t taskCount) {
  if (taskCount == 0) taskCount = RowBandTaskOverride();
  uint32_t tasks = taskCount != 0 ? taskCount : HardwareThreads();
  if (tasks < 1) tasks = 1;
  // Even bands keep line pairs that share chroma together; tiny frames go on one task.
  if (evenBands && static_cast<uint64_t>(tasks) > 2ull * height) tasks = 1;
  for (;;) {
    uint32_t q = height / tasks;
    if (evenBands && (q & 1u)) ++q;
    // Lower the task count until the last band starts inside the frame.
    if (static_cast<uint64_t>(tasks - 1) * q <= height || tasks == 1) return {tasks, q};
    --tasks;
  }
}

int32_t RunInRowBands(const BandFunction& band, const PXKT_Image& source, PXKT_Image& destination,
                      uint32_t lineBytes, uint32_t pixelBytes, bool evenBands, uint32_t taskCount) {
  const BandLayout layout = PlanRowBands(source.height, evenBands, taskCount);
  const uint32_t t = layout.tasks;
  const uint32_t q = layout.linesPerBand;
  std::vector<PXKT_Image> sources(t, source);
  std::vector<PXKT_Image> destinations(t, destination);
  std::vector<int32_t> results(t, 0);
  std::vector<std::function<void()>> tasks;
  tasks.reserve(t);
  const uint64_t destinationLine = static_cast<uint64_t>(destination.width) * pixelBytes;
  for (uint32_t i = 0; i < t; ++i) {
    const uint64_t first = static_cast<uint64_t>(i) * q;
    const uint64_t lines = (i + 1 == t) ? source.height - first : q;
    PXKT_Image& s = sources[i];
    s.height = static_cast<uint32_t>(lines);
    // Never claim source bytes the caller's buffer does not hold.
    const uint64_t sourceOffset = lineBytes * first;
    if (source.data != nullptr && sourceOffset <= source.size) {
      s.data = source.data + sourceOffset;
      const uint64_t left = source.size - sourceOffset;
      s.size = lineBytes * lines < left ? lineBytes * lines : left;
    } else {
      s.data = nullptr;
      s.size = 0;
    }
    // A band's destination record covers the bytes from its first line to the buffer's end, so
    // the band function's own size guard sees what it may really write.
    PXKT_Image& d = destinations[i];
    const Extent destinationOffset = ExtentOf(destinationLine, static_cast<uint32_t>(first));
    if (destination.data != nullptr && destinationOffset <= destination.size) {
      d.data = destination.data + static_cast<uint64_t>(destinationOffset);
      d.size = destination.size - static_cast<uint64_t>(destinationOffset);
    } else {
      d.data = nullptr;
      d.size = 0;
    }
    if (lines == 0) continue;
    tasks.emplace_back([&band, &s, &d, &result = results[i]] { result = band(s, d); });
  }
  RunTasks(tasks.data(), tasks.size());
  uint32_t combined = 0;
  for (int32_t r : results) combined |= static_cast<uint32_t>(r);
  return combined == 0 ? PxktResult::kOk : PxktResult::kErrFailed;
}

}  // namespace pxkt

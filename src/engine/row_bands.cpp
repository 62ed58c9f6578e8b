#include "engine/row_bands.h"

#include <atomic>

#include "layout/extent.h"
#include "platform/worker_pool.h"

namespace pxkt {

uint32_t& RowBandTaskOverride() {
  thread_local uint32_t override = 0;
  return override;
}

BandLayout PlanRowBands(uint32_t height, bool evenBands, uint32_t taskCount) {
  if (taskCount == 0) taskCount = RowBandTaskOverride();
  uint32_t tasks = taskCount;
  const bool chosenHere = tasks == 0;
  if (chosenHere) {
    // Two bands per hardware thread: when another program holds some of the cores, the threads
    // that run share the missing ones' lines instead of one of them doing a whole second band.
    // Never more bands than lines (line pairs for even bands), so that none is empty.
    const uint64_t wanted = 2ull * HardwareThreads();
    const uint64_t most = evenBands ? height / 2 : height;
    tasks = static_cast<uint32_t>(wanted < most ? wanted : most);
  }
  if (tasks < 1) tasks = 1;
  // Even bands keep line pairs that share chroma together; tiny frames go on one task.
  if (evenBands && static_cast<uint64_t>(tasks) > 2ull * height) tasks = 1;
  for (;;) {
    uint32_t q = height / tasks;
    if (evenBands && (q & 1u)) ++q;
    // Lower the task count until the last band starts inside the frame (a plan of our own
    // also keeps it from starting at the frame's end, where it would hold no line).
    const uint64_t startOfLast = static_cast<uint64_t>(tasks - 1) * q;
    if (startOfLast < height || (startOfLast == height && !chosenHere) || tasks == 1) {
      return {tasks, q};
    }
    --tasks;
  }
}

namespace {

// What every band of one run shares; each band works out its own lines from its index.
struct BandRun {
  const BandFunction* band;
  const PXKT_Image* source;
  PXKT_Image* destination;
  uint64_t lineBytes;
  uint64_t destinationLine;
  uint32_t tasks;
  uint32_t linesPerBand;
  std::atomic<uint32_t> failed{0};
};

void RunBand(void* context, size_t index) {
  BandRun& run = *static_cast<BandRun*>(context);
  const PXKT_Image& source = *run.source;
  const PXKT_Image& destination = *run.destination;
  const uint64_t first = static_cast<uint64_t>(index) * run.linesPerBand;
  const uint64_t lines = (index + 1 == run.tasks) ? source.height - first : run.linesPerBand;
  if (lines == 0) return;
  PXKT_Image s = source;
  s.height = static_cast<uint32_t>(lines);
  // Never claim source bytes the caller's buffer does not hold.
  const uint64_t sourceOffset = run.lineBytes * first;
  if (source.data != nullptr && sourceOffset <= source.size) {
    s.data = source.data + sourceOffset;
    const uint64_t left = source.size - sourceOffset;
    s.size = run.lineBytes * lines < left ? run.lineBytes * lines : left;
  } else {
    s.data = nullptr;
    s.size = 0;
  }
  // A band's destination record covers the bytes from its first line to the buffer's end, so
  // the band function's own size guard sees what it may really write.
  PXKT_Image d = destination;
  const Extent destinationOffset = ExtentOf(run.destinationLine, static_cast<uint32_t>(first));
  if (destination.data != nullptr && destinationOffset <= destination.size) {
    d.data = destination.data + static_cast<uint64_t>(destinationOffset);
    d.size = destination.size - static_cast<uint64_t>(destinationOffset);
  } else {
    d.data = nullptr;
    d.size = 0;
  }
  if ((*run.band)(s, d) != 0) run.failed.store(1, std::memory_order_relaxed);
}

}  // namespace

int32_t RunInRowBands(const BandFunction& band, const PXKT_Image& source, PXKT_Image& destination,
                      uint32_t lineBytes, uint32_t pixelBytes, bool evenBands, uint32_t taskCount) {
  const BandLayout layout = PlanRowBands(source.height, evenBands, taskCount);
  BandRun run;
  run.band = &band;
  run.source = &source;
  run.destination = &destination;
  run.lineBytes = lineBytes;
  run.destinationLine = static_cast<uint64_t>(destination.width) * pixelBytes;
  run.tasks = layout.tasks;
  run.linesPerBand = layout.linesPerBand;
  // On frames with fewer lines than tasks the empty bands return at once.
  RunIndexed(layout.tasks, &RunBand, &run);
  return run.failed.load() == 0 ? PxktResult::kOk : PxktResult::kErrFailed;
}

namespace {

struct LineBandRun {
  void (*lines)(const void*, uint64_t, uint64_t);
  const void* context;
  uint64_t height;
  BandLayout plan;
};

void RunLineBand(void* context, size_t index) {
  const LineBandRun& run = *static_cast<const LineBandRun*>(context);
  const uint64_t first = static_cast<uint64_t>(index) * run.plan.linesPerBand;
  if (first >= run.height) return;
  const uint64_t rest = run.height - first;
  const uint64_t count =
      index + 1 == run.plan.tasks || rest < run.plan.linesPerBand ? rest : run.plan.linesPerBand;
  run.lines(run.context, first, count);
}

}  // namespace

BandLayout PlanLineBands(uint64_t height, bool evenBands) {
  if (height > UINT32_MAX) return BandLayout{1, 0};
  // On a frame of a few lines waking the pool costs more than the bands save (microseconds
  // against a conversion of a fraction of one); a chosen task count still bands it.
  constexpr uint64_t kFewestBandedLines = 32;
  if (height < kFewestBandedLines && RowBandTaskOverride() == 0) {
    return BandLayout{1, static_cast<uint32_t>(height)};
  }
  return PlanRowBands(static_cast<uint32_t>(height), evenBands, 0);
}

void RunLineBands(uint64_t height, const BandLayout& plan,
                  void (*lines)(const void* context, uint64_t first, uint64_t count),
                  const void* context) {
  if (height == 0) return;
  if (plan.tasks <= 1) {
    lines(context, 0, height);
    return;
  }
  LineBandRun run{lines, context, height, plan};
  RunIndexed(plan.tasks, &RunLineBand, &run);
}

}  // namespace pxkt

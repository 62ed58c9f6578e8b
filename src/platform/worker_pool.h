// A small persistent pool of worker threads, started on first use.
#pragma once

#include <cstddef>
#include <functional>

namespace pxkt {

// Number of hardware threads the system reports, at least 1.
unsigned HardwareThreads();

// Runs tasks[1..] on the pool and tasks[0] on the calling thread, and returns when all have
// finished. Tasks must not throw.
void RunTasks(std::function<void()>* tasks, size_t count);

// Calls body(context, i) once for every i below count, spread over the pool and the calling
// thread, and returns when all calls have finished. body must not throw.
void RunIndexed(size_t count, void (*body)(void* context, size_t index), void* context);

}  // namespace pxkt

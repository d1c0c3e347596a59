// The lines a delivery run leaves on standard error, shared by `push` and `update`: one line
// per robot that failed or still has messages waiting, naming it and the platform's message,
// and one per file that could not be read or written. No line holds a "<" (a line that began
// with one would read as a log priority), nor a key or a secret (the messages are masked).
#pragma once

#include <ostream>

#include "push/push_delivery.h"
#include "push/push_enqueue.h"

namespace veltrane::tool {

// Writes the run's faults; gives whether there were any (the command then exits 1). A run
// that found another one sending writes its own line and counts as a fault.
bool writePushFaults(const PushRunReport& report, std::ostream& err);

// The same for queuing an update's batch.
bool writeEnqueueFaults(const EnqueueReport& report, std::ostream& err);

}  // namespace veltrane::tool

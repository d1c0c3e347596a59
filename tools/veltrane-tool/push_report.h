// The lines a delivery run leaves on standard error, shared by `push` and `update`: one line
// per robot that failed or still has messages waiting, naming it and the platform's message,
// one per file that could not be read or written, and one for queue lines that could not be
// read (how many, and the file they were set aside in). No line holds a "<" (a line that began
// with one would read as a log priority), nor a key or a secret (the messages are masked).
// A run that found another one sending is no fault: what was queued goes with that run, and
// the command says so in a line of its own (writeQueuedForSender).
#pragma once

#include <ostream>
#include <string>

#include "push/push_delivery.h"
#include "push/push_enqueue.h"

namespace veltrane::tool {

// Writes the run's faults; gives whether there were any (the command then exits 1). A run
// that found another one sending writes nothing and gives false.
bool writePushFaults(const PushRunReport& report, std::ostream& err);

// "queued: N messages wait; another program is sending this folder's messages and sends them
// too", N the messages in the queue at `queuePath` (GBK).
void writeQueuedForSender(const std::string& queuePath, std::ostream& err);

// The same for queuing an update's batch.
bool writeEnqueueFaults(const EnqueueReport& report, std::ostream& err);

}  // namespace veltrane::tool

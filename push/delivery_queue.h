// The delivery queue: the messages that wait for a robot, on disk so that nothing is lost to a
// restart, an outage or a stop. db/推送队列.json, private to the user (0600), one message a line.
//
// Each line is a JSON object (UTF-8): {"id":…,"robot":…,"kind":…,"items":[[subject,reason],…],
// "body":…}. Bodies are unsigned (a signature is made at each attempt), so the file holds no
// key and no secret. A line that cannot be read (a file cut short, an editor's slip) is never
// sent: the sending run sets it aside, appended (never overwritten) to the file beside the
// queue, "<queue>.unreadable" (db/推送队列.json.unreadable, 0600), and counts it, so the run
// reports it and the rest of the queue goes on; the orders it told of are still owed in the
// order journal and are queued again from there. Until then, and in every other change, such
// a line is kept as it is.
//
// Every change is one read-modify-write under the file's lock (config/file_lock: threads and
// processes alike) and replaces the file atomically; a failed write leaves the old file whole.
// A queue of thousands of messages is tens of megabytes: a change holds it parsed once, not
// also as text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "push/push_content.h"
#include "push/robot_kind.h"

namespace veltrane {

struct QueuedMessage {
    std::string id;     // unique in the queue
    std::string robot;  // the robot's name (GBK)
    RobotKind kind = RobotKind::kWeCom;
    std::string body;  // UTF-8 JSON, unsigned
    std::vector<DeliveryItem> items;

    bool operator==(const QueuedMessage&) const = default;
};

struct QueueContent {
    std::vector<QueuedMessage> messages;       // in the order they were queued
    std::vector<std::string> unreadableLines;  // kept whole, written back after the messages
};

// What a change did with the lines that cannot be read.
struct SetAsideLines {
    int lines = 0;        // appended to the file beside the queue and taken off the queue
    bool failed = false;  // they could not be appended: they stay in the queue
};

// The file beside the queue that unreadable lines go to.
std::string unreadableQueuePath(const std::string& queuePath);

// What a listing may show of the queue; nothing when it cannot be read.
struct QueueState {
    int messages = 0;
    int unreadableLines = 0;  // in the queue, not yet set aside
    int setAsideLines = 0;    // in the file beside it (unreadableQueuePath)
};
std::optional<QueueState> queueState(const std::string& queuePath);

// The line of a message, without its line end, and the message of a line.
std::string queueLine(const QueuedMessage& message);
std::optional<QueuedMessage> queuedMessageOf(std::string_view line);

class DeliveryQueue {
  public:
    explicit DeliveryQueue(std::string path);  // GBK path

    // The queue; empty when the file is missing, nothing when it exists but cannot be read.
    std::optional<QueueContent> load() const;

    // One change under the lock: `change` sees the current content, edits it and gives true
    // when it changed it; only then is the file replaced, written a line at a time. What
    // `change` does to the content when it gives false is never written. False, with the file
    // as it was, when it cannot be read or written (`change` is not called when it cannot be
    // read). With `setAside`, the lines that cannot be read are first appended to the file
    // beside the queue, counted in `setAside` and left out of the content `change` sees, which
    // then gives true so that the file is replaced without them (a copy left in the queue would
    // be set aside again). Lines that cannot be appended stay in the content.
    bool edit(const std::function<bool(QueueContent&)>& change, SetAsideLines* setAside = nullptr);

    // Takes the messages `drop` names off the queue under the lock, reading and writing a line
    // at a time, so that a large queue is never held whole; a line that cannot be read stays
    // where it is. The file is replaced only when something was dropped. False, with the file
    // as it was, when it cannot be read or written.
    bool remove(const std::function<bool(const QueuedMessage&)>& drop);

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace veltrane

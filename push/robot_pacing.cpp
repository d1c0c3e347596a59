/*
 * Paces sends to each robot and carries the pacing over between runs in a file. A RobotPacer keeps
 * the steady-clock moments of recent sends and a hold; waitTurn sleeps until every window and the
 * hold allow a send, then records it. PacingHistory builds each pacer by turning stored wall-clock
 * moments into steady ones, and record turns them back and rewrites the file, under a mutex.
 */
#include "push/robot_pacing.h"

#include <algorithm>

#include "config/atomic_file.h"
#include "push/json_text.h"
#include "text/charset.h"

namespace veltrane {
namespace {

// The longest window of any kind: sends older than that never hold a robot back.
constexpr std::int64_t kLongestWindowMs = 61000;

std::vector<std::int64_t> integersOf(const JsonValue* array) {
    std::vector<std::int64_t> values;
    if (array == nullptr || array->type != JsonValue::Type::kArray) {
        return values;
    }
    for (const JsonValue& item : array->items) {
        if (const std::optional<std::int64_t> value = item.integer()) {
            values.push_back(*value);
        }
    }
    // Sorted ascending because nextSendAt counts sends back from the end; items that are no
    // integers were already dropped.
    std::sort(values.begin(), values.end());
    return values;
}

}  // namespace

std::vector<RateWindow> pacedRate(RobotKind kind) {
    if (kind == RobotKind::kFeishu) {
        return {{4, 1100}, {95, 61000}};
    }
    return {{19, 61000}};
}

RobotPacer::RobotPacer(std::vector<RateWindow> windows) : windows_(std::move(windows)) {}

RobotPacer::RobotPacer(std::vector<RateWindow> windows, std::deque<std::int64_t> sent,
                       std::int64_t holdUntil)
    : windows_(std::move(windows)), sent_(std::move(sent)), holdUntil_(holdUntil) {}

std::int64_t RobotPacer::nextSendAt(std::int64_t nowMs) const {
    std::int64_t at = std::max(nowMs, holdUntil_);
    for (const RateWindow& window : windows_) {
        // A window of count 0 sets no limit, and one with fewer sends than count cannot be full.
        // With 19 in 61000 ms, the 19th send from last at 1000 allows the next at 62000.
        const auto count = static_cast<std::size_t>(window.count);
        if (count == 0 || sent_.size() < count) {
            continue;
        }
        // The send `count` places back must have left the window.
        at = std::max(at, sent_[sent_.size() - count] + window.windowMs);
    }
    return at;
}

bool RobotPacer::waitTurn(PushClock& clock, std::stop_token stop) {
    for (;;) {
        if (stop.stop_requested()) {
            return false;
        }
        const std::int64_t now = clock.steadyMs();
        const std::int64_t at = nextSendAt(now);
        if (at <= now) {
            sent_.push_back(now);
            std::int64_t longest = 0;
            std::size_t kept = 0;
            for (const RateWindow& window : windows_) {
                longest = std::max(longest, window.windowMs);
                kept = std::max(kept, static_cast<std::size_t>(window.count));
            }
            // Old sends are dropped only beyond the largest count, so nextSendAt can always look
            // count places back, and only once older than the longest window.
            while (sent_.size() > kept && sent_.front() + longest <= now) {
                sent_.pop_front();
            }
            return true;
        }
        // A false from sleepUntil ends the wait without a turn, as a stop request does.
        if (!clock.sleepUntil(at, stop)) {
            return false;
        }
    }
}

void RobotPacer::holdUntil(std::int64_t steadyMs) {
    holdUntil_ = std::max(holdUntil_, steadyMs);
}

std::string pacingHistoryPath(const std::string& queuePath) {
    return queuePath + ".pacing";
}

PacingHistory::PacingHistory(std::string path, PushClock& clock)
    : path_(std::move(path)), clock_(clock) {
    // A missing or unreadable file, or text that is no JSON, leaves the history empty, and every
    // robot starts unpaced.
    const FileContent file = readWholeFile(gbkToPath(path_));
    const std::optional<JsonValue> content =
        file.status == FileReadStatus::Read ? parseJson(file.bytes) : std::nullopt;
    const JsonValue* robots = content ? content->member("robots") : nullptr;
    if (robots == nullptr || robots->type != JsonValue::Type::kArray) {
        return;
    }
    for (const JsonValue& robot : robots->items) {
        const JsonValue* name = robot.member("name");
        const JsonValue* hold = robot.member("hold");
        if (name == nullptr || name->type != JsonValue::Type::kString) {
            continue;
        }
        // Names are UTF-8 in the file and GBK here; a name given twice takes the later one's
        // values.
        Entry& entry = robots_[utf8ToGbk(name->text)];
        entry.sentUnixMs = integersOf(robot.member("sent"));
        entry.holdUnixMs = hold != nullptr ? hold->integer().value_or(0) : 0;
    }
}

RobotPacer PacingHistory::pacerFor(const std::string& robot, RobotKind kind) {
    const std::lock_guard lock(mutex_);
    const auto found = robots_.find(robot);
    if (found == robots_.end()) {
        return RobotPacer(pacedRate(kind));
    }
    const std::int64_t nowUnix = clock_.unixMs();
    const std::int64_t nowSteady = clock_.steadyMs();
    // A moment in the future (the wall clock went back) counts as now.
    const auto steadyOf = [&](std::int64_t unixMs) {
        // A send stored 5000 ms before the wall clock's now becomes nowSteady - 5000.
        return nowSteady - std::max<std::int64_t>(nowUnix - unixMs, 0);
    };
    std::deque<std::int64_t> sent;
    for (const std::int64_t moment : found->second.sentUnixMs) {
        sent.push_back(steadyOf(moment));
    }
    const std::int64_t hold = found->second.holdUnixMs;
    return RobotPacer(pacedRate(kind), std::move(sent),
                      hold > nowUnix ? nowSteady + (hold - nowUnix) : 0);
}

bool PacingHistory::record(const std::string& robot, const RobotPacer& pacer) {
    const std::lock_guard lock(mutex_);
    const std::int64_t nowUnix = clock_.unixMs();
    const std::int64_t nowSteady = clock_.steadyMs();
    Entry entry;
    for (const std::int64_t moment : pacer.sent()) {
        // Sends older than the longest window are left out, the rest turned back into wall-clock
        // moments by their age.
        if (nowSteady - moment < kLongestWindowMs) {
            entry.sentUnixMs.push_back(nowUnix - (nowSteady - moment));
        }
    }
    if (pacer.heldUntil() > nowSteady) {
        entry.holdUnixMs = nowUnix + (pacer.heldUntil() - nowSteady);
    }
    robots_[robot] = std::move(entry);
    return writeLocked();
}

bool PacingHistory::writeLocked() {
    const std::int64_t nowUnix = clock_.unixMs();
    std::string robots;
    for (const auto& [name, entry] : robots_) {
        std::string sent;
        for (const std::int64_t moment : entry.sentUnixMs) {
            // Called with mutex_ held by record; ages are checked again since other robots'
            // entries were stored at earlier records.
            if (nowUnix - moment < kLongestWindowMs) {
                sent += (sent.empty() ? "" : ",") + std::to_string(moment);
            }
        }
        if (sent.empty() && entry.holdUnixMs <= nowUnix) {
            continue;  // nothing of it holds a send back any more
        }
        robots += (robots.empty() ? "" : ",") + std::string("{\"name\":") +
                  jsonString(gbkToUtf8(name)) + ",\"hold\":" + std::to_string(entry.holdUnixMs) +
                  ",\"sent\":[" + sent + "]}";
    }
    return replaceFileAtomically(gbkToPath(path_), "{\"robots\":[" + robots + "]}\n");
}

}  // namespace veltrane

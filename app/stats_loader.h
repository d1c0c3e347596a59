// The page 统计's reader thread: runs loadStats (app/stats_figures.h) off the GUI thread and
// hands each result to `deliver`, which is called on the reader thread (the page turns it into
// a queued call to itself).
//
// Requests are not queued: one waiting request is replaced by the next, so a burst of reloads
// (a shop chosen, then a period) reads the journal once more, not once per click. The thread
// starts with the first request; the destructor asks it to stop and joins it, after the read
// under way (bounded by the journal's busy timeout) has ended.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "app/stats_figures.h"

namespace veltrane {

class StatsLoader {
  public:
    // `serial` is the request's number, counted from 1 in the order of request().
    using Deliver = std::function<void(std::uint64_t serial, StatsData data)>;

    explicit StatsLoader(Deliver deliver) : deliver_(std::move(deliver)) {}
    StatsLoader(const StatsLoader&) = delete;
    StatsLoader& operator=(const StatsLoader&) = delete;
    ~StatsLoader();

    // Gives the request's serial.
    std::uint64_t request(StatsRequest request);

  private:
    void run(std::stop_token stop);

    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<StatsRequest> waiting_;
    std::uint64_t serial_ = 0;
    std::jthread thread_;  // last: joined before the rest goes
};

}  // namespace veltrane

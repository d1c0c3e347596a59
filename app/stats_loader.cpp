/*
 * Keeps one pending request and a serial counter under a mutex. request() fills the slot, starts
 * the thread on first use and wakes it. run() takes the slot, reads, and delivers with the serial
 * that was current when it took the slot.
 */
#include "app/stats_loader.h"

namespace veltrane {

StatsLoader::~StatsLoader() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
}

std::uint64_t StatsLoader::request(StatsRequest request) {
    std::uint64_t serial = 0;
    {
        std::lock_guard lock(mutex_);
        waiting_ = std::move(request);
        serial = ++serial_;
        if (!thread_.joinable()) {
            thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
        }
    }
    wake_.notify_one();
    return serial;
}

void StatsLoader::run(std::stop_token stop) {
    while (true) {
        StatsRequest request;
        std::uint64_t serial = 0;
        {
            std::unique_lock lock(mutex_);
            // The stop-aware wait returns false only when a stop is asked and no request waits.
            if (!wake_.wait(lock, stop, [this] { return waiting_.has_value(); })) {
                return;  // stop requested
            }
            request = std::move(*waiting_);
            waiting_.reset();
            // The serial is read under the same lock as its request, so any later request gets a
            // higher number.
            serial = serial_;
        }
        StatsData data = loadStats(request);
        // A read that ends after a stop is dropped, so deliver_ is not called once the destructor
        // has asked to stop.
        if (stop.stop_requested()) {
            return;
        }
        deliver_(serial, std::move(data));
    }
}

}  // namespace veltrane

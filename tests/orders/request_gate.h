// Holds requests of the simulated back office in flight until the test lets them go: the
// sim calls its request observer before it sends the answer, so an observer that waits keeps
// the client's request open. Lets a test act while an update is surely inside its network
// phase, without guessing at delays.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "tests/core/eventually.h"
#include "tools/sim/sim_server.h"

namespace veltrane::testing {

class RequestGate {
  public:
    // Holds every request to `endpoint` of `sim` from now on until release(). Call release()
    // before the sim stops (the destructor of a test body's gate does).
    static std::shared_ptr<RequestGate> install(sim::SimServer& sim, sim::SimEndpoint endpoint) {
        auto gate = std::make_shared<RequestGate>();
        sim.setRequestObserver([gate, endpoint](const sim::SimRequest& request) {
            if (request.endpoint == endpoint) {
                gate->pass();
            }
        });
        return gate;
    }

    // Lets every held and later request go.
    void release() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

    int arrivals() const {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

    // Waits until `count` requests have arrived; false after a generous deadline.
    bool waitForArrivals(int count) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return arrivals_ >= count; });
    }

  private:
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrivals_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int arrivals_ = 0;
    bool open_ = false;
};

}  // namespace veltrane::testing

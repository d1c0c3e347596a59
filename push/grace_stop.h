// A stop request passed on after a grace period. The sending threads stop waiting at once when
// a run is asked to stop, but an exchange already on the wire gets a few seconds to bring its
// answer home: a message the platform took is then confirmed instead of sent again later.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace veltrane {

class GraceStop {
  public:
    // token() is stopped `grace` after `outer` is (or when this object goes, whichever is
    // first). The timer thread is owned and joined by the destructor.
    GraceStop(std::stop_token outer, std::chrono::milliseconds grace);
    ~GraceStop();
    GraceStop(const GraceStop&) = delete;
    GraceStop& operator=(const GraceStop&) = delete;

    std::stop_token token() const { return delayed_.get_token(); }

  private:
    void wait(std::chrono::milliseconds grace);

    std::stop_source delayed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool outerStopped_ = false;
    bool ending_ = false;
    std::stop_callback<std::function<void()>> onOuterStop_;
    std::thread timer_;
};

}  // namespace veltrane

#include "core/wait_stop.h"

#include <mutex>
#include <utility>

namespace veltrane {

namespace {

std::mutex installedMutex;
std::stop_token installed;  // guarded by installedMutex

}  // namespace

WaitStopScope::WaitStopScope(std::stop_token stop) {
    const std::lock_guard guard(installedMutex);
    previous_ = std::exchange(installed, std::move(stop));
}

WaitStopScope::~WaitStopScope() {
    const std::lock_guard guard(installedMutex);
    installed = std::move(previous_);
}

std::stop_token otherProcessWaitStop() {
    const std::lock_guard guard(installedMutex);
    return installed;
}

}  // namespace veltrane

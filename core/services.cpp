#include "core/services.h"

#include <chrono>

namespace veltrane {

DateTime SystemClock::now() const {
    return currentChinaDateTime();
}

std::int64_t SystemClock::unixTime() const {
    return currentUnixTime();
}

std::int64_t currentUnixTime() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace veltrane

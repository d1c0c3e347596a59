/*
 * Converts between Unix times and China-time day numbers, flooring so that times before a day's
 * start fall on the earlier day, and writes a day number as its date.
 */
#include "journal/journal_days.h"

#include <ctime>

namespace veltrane {

std::int64_t chinaDay(std::int64_t unixTime) {
    const std::int64_t local = unixTime + kChinaUtcOffset;
    // Division truncates towards zero, so negative remainders step back a day: local −1 gives 0 −
    // 1 = −1.
    return local / kDaySeconds - (local % kDaySeconds < 0 ? 1 : 0);
}

std::int64_t chinaDayStart(std::int64_t day) {
    return day * kDaySeconds - kChinaUtcOffset;
}

std::string dayText(std::int64_t day) {
    const std::time_t time = static_cast<std::time_t>(day * kDaySeconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

}  // namespace veltrane

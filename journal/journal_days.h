// The journal's days: days of China time (UTC+8), the marketplace's, in which the program
// shows order times. Figures are counted per such day, retention keeps whole ones, and the
// orders carry the day they were first seen and the day they left.
#pragma once

#include <cstdint>
#include <string>

namespace veltrane {

inline constexpr int kChinaUtcOffset = 8 * 3600;
inline constexpr std::int64_t kDaySeconds = 86400;

// The day number (days since 1970-01-01 of China time) of a Unix time.
std::int64_t chinaDay(std::int64_t unixTime);

// The Unix time at which a day starts (00:00 China time).
std::int64_t chinaDayStart(std::int64_t day);

// "2026-12-14".
std::string dayText(std::int64_t day);

}  // namespace veltrane

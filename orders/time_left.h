// Time left before a waiting order's group runs out of time: the marketplace cancels an order
// whose group has not filled within the group time limit (成团时限, hours from the order). The
// order list shows it in its 剩余时间 column, draws rows under the warning limit (提醒时限) in a
// warning colour and expired rows in a look of their own; veltrane-tool prints the same text.
//
// One rule reads an order's time: the stored field 6 through orderUnixTime. The list reads it
// once per reload and keeps the result in the row (OrderRow::placedAt), so the once-a-minute
// recount and every later reader work from the same value.
//
// Everything here is pure: the current time comes in as an argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// The two limits, in hours.
struct GroupTimeLimits {
    int groupHours = 24;
    int warnHours = 2;
};

inline constexpr std::string_view kExpiredText = "已超时";

// The time of an order as seconds since 1970-01-01 00:00 UTC from the stored field 6: the
// decimal stamp the back office sends, blanks around it allowed, cut to its first ten digits
// when it has more (a millisecond stamp becomes seconds). Anything else (empty, signs,
// letters, a stamp with other characters such as "1718000000}") gives nothing.
std::optional<std::int64_t> orderUnixTime(std::string_view storedTime);

// "5时12分": whole hours and minutes of a positive number of seconds (seconds are dropped);
// "已超时" at zero and below.
std::string timeLeftText(std::int64_t secondsLeft);

struct TimeLeft {
    std::optional<std::int64_t> seconds;  // nothing when the order time cannot be read
    std::string text;                     // empty when the order time cannot be read
    bool warn = false;     // can still be saved, with less time left than the warning limit
    bool expired = false;  // no time left: the group can no longer fill

    bool operator==(const TimeLeft&) const = default;
};

// The time left at the moment `nowUnix` (seconds since 1970 UTC) under the limits, of an order
// placed at `placedAt` (orderUnixTime's value; nothing: unknown).
TimeLeft timeLeftAt(std::optional<std::int64_t> placedAt, std::int64_t nowUnix,
                    const GroupTimeLimits& limits);

// The same from the stored field 6: timeLeftAt(orderUnixTime(storedTime), ...).
TimeLeft timeLeftOf(std::string_view storedTime, std::int64_t nowUnix,
                    const GroupTimeLimits& limits);

// Row positions 0..n-1 sorted by time left, least first (most first when not ascending).
// Orders that can still be saved come first, then those of unknown time, then the expired
// ones (sorted among themselves the same way), either way; equal rows keep their order.
std::vector<int> rowsByTimeLeft(const std::vector<TimeLeft>& rows, bool ascending = true);

}  // namespace veltrane

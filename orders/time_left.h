// Time left before a waiting order's group runs out of time: the marketplace cancels an order
// whose group has not filled within the group time limit (成团时限, hours from the order). The
// order list shows it in its 剩余时间 column and draws rows under the warning limit (提醒时限)
// in a warning colour; veltrane-tool prints the same text.
//
// Everything here is pure: the current time comes in as an argument.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

// The two limits, in hours. Expired orders warn whatever the warning limit.
struct GroupTimeLimits {
    int groupHours = 24;
    int warnHours = 2;
};

inline constexpr std::string_view kExpiredText = "已超时";

// The time of an order as seconds since 1970-01-01 00:00 UTC, from either form it takes:
//   - the stored field 6: the decimal stamp the back office sends, blanks around it allowed,
//     cut to its first ten digits when it has more (a millisecond stamp becomes seconds);
//   - the order list's time text, China time (orderTimeText): "2019年10月25日15时53分37秒",
//     with the time of day shortened or left out as that text does.
// Anything else (empty, signs, letters, an impossible date) gives nothing.
std::optional<std::int64_t> orderUnixTime(std::string_view orderTime);

// "5时12分": whole hours and minutes of a positive number of seconds (seconds are dropped);
// "已超时" at zero and below.
std::string timeLeftText(std::int64_t secondsLeft);

struct TimeLeft {
    std::optional<std::int64_t> seconds;  // nothing when the order time cannot be read
    std::string text;                     // empty when the order time cannot be read
    bool warn = false;                    // under the warning limit, or expired

    bool operator==(const TimeLeft&) const = default;
};

// The time left of an order placed at `orderTime` (either form above) at the moment
// `nowUnix` (seconds since 1970 UTC) under the limits.
TimeLeft timeLeftOf(std::string_view orderTime, std::int64_t nowUnix,
                    const GroupTimeLimits& limits);

// Row positions 0..n-1 sorted by time left, least first (most first when not ascending);
// rows of unknown time left come last either way, and equal rows keep their order.
std::vector<int> rowsByTimeLeft(const std::vector<TimeLeft>& rows, bool ascending = true);

}  // namespace veltrane

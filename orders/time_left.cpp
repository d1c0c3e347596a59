/*
 * Turns a stored order time into Unix seconds, then into seconds left before the group limit, a
 * 时/分 text and warn and expired flags, and orders rows by those seconds.
 */
#include "orders/time_left.h"

#include <algorithm>
#include <numeric>

#include "core/decimal_value.h"
#include "core/saturating_time.h"

namespace veltrane {

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kTenDigits = 10'000'000'000;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Where a row goes when sorted by time left: first what can still be saved, then the unknown,
// then the expired.
int sortGroup(const std::optional<std::int64_t>& seconds) {
    if (!seconds) {
        return 1;
    }
    // Zero seconds left counts as expired, as in timeLeftText and timeLeftAt.
    return *seconds > 0 ? 0 : 2;
}

}  // namespace

std::optional<std::int64_t> orderUnixTime(std::string_view storedTime) {
    const std::string_view text = trimmed(storedTime);
    // Surrounding blanks are allowed; any other character, or nothing at all, gives no time.
    if (!allDigits(text)) {
        return std::nullopt;
    }
    // The first ten digits of a longer stamp (saturating beyond the 64-bit range).
    std::int64_t stamp = decimalValue(text);
    // A 13-digit stamp such as 1700000000123 is divided down to 1700000000; a stamp of ten digits
    // or fewer is kept as it is.
    while (stamp >= kTenDigits) {
        stamp /= 10;
    }
    return stamp;
}

std::string timeLeftText(std::int64_t secondsLeft) {
    if (secondsLeft <= 0) {
        return std::string(kExpiredText);
    }
    // Whole hours and remaining minutes, with seconds dropped: 5430 seconds give 1时30分.
    return std::to_string(secondsLeft / kSecondsPerHour) + "时" +
           std::to_string(secondsLeft % kSecondsPerHour / 60) + "分";
}

TimeLeft timeLeftAt(std::optional<std::int64_t> placedAt, std::int64_t nowUnix,
                    const GroupTimeLimits& limits) {
    if (!placedAt) {
        return {};
    }
    TimeLeft left;
    // Placed 23 hours before now with groupHours 24, this leaves 3600 seconds, which warns when
    // warnHours is 2.
    left.seconds = saturatingAdd(
        saturatingAdd(*placedAt, saturatingMultiply(limits.groupHours, kSecondsPerHour)), -nowUnix);
    left.text = timeLeftText(*left.seconds);
    left.expired = *left.seconds <= 0;
    left.warn =
        !left.expired && *left.seconds < saturatingMultiply(limits.warnHours, kSecondsPerHour);
    return left;
}

TimeLeft timeLeftOf(std::string_view storedTime, std::int64_t nowUnix,
                    const GroupTimeLimits& limits) {
    return timeLeftAt(orderUnixTime(storedTime), nowUnix, limits);
}

std::vector<int> rowsByTimeLeft(const std::vector<TimeLeft>& rows, bool ascending) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so rows with equal seconds and all unknown rows keep their input order. The groups
    // stay in place, and ascending flips only the order within a group: seconds {-5, none, 100,
    // 30} ascending give 3, 2, 1, 0.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const std::optional<std::int64_t>& x = rows[static_cast<std::size_t>(a)].seconds;
        const std::optional<std::int64_t>& y = rows[static_cast<std::size_t>(b)].seconds;
        if (sortGroup(x) != sortGroup(y)) {
            return sortGroup(x) < sortGroup(y);
        }
        if (!x) {
            return false;  // both unknown
        }
        return ascending ? *x < *y : *x > *y;
    });
    return order;
}

}  // namespace veltrane

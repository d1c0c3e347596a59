#include "orders/time_left.h"

#include <algorithm>
#include <numeric>

#include "core/decimal_value.h"
#include "text/date_time.h"

namespace veltrane {

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kChinaOffsetSeconds = 8 * kSecondsPerHour;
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

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// Reads a number of at most four digits followed by `unit`; advances `text` past both.
std::optional<int> takeNumber(std::string_view& text, std::string_view unit) {
    std::size_t digits = 0;
    while (digits < text.size() && digits <= 4 && text[digits] >= '0' && text[digits] <= '9') {
        ++digits;
    }
    if (digits == 0 || digits > 4 || text.substr(digits, unit.size()) != unit) {
        return std::nullopt;
    }
    const int value = static_cast<int>(decimalValue(text.substr(0, digits)));
    text.remove_prefix(digits + unit.size());
    return value;
}

// "2019年10月25日15时53分37秒" and its shortened forms, China time.
std::optional<std::int64_t> unixTimeOfTimeText(std::string_view text) {
    DateTime when;
    const auto year = takeNumber(text, "年");
    const auto month = year ? takeNumber(text, "月") : std::nullopt;
    const auto day = month ? takeNumber(text, "日") : std::nullopt;
    if (!day) {
        return std::nullopt;
    }
    when.year = *year;
    when.month = *month;
    when.day = *day;
    int* const timeOfDay[] = {&when.hour, &when.minute, &when.second};
    const std::string_view units[] = {"时", "分", "秒"};
    for (int i = 0; i < 3 && !text.empty(); ++i) {
        const auto value = takeNumber(text, units[i]);
        if (!value) {
            return std::nullopt;
        }
        *timeOfDay[i] = *value;
    }
    if (!text.empty() || !isValidDateTime(when)) {
        return std::nullopt;
    }
    const std::int64_t days = daysFromCivil(when.year, when.month, when.day);
    return days * 24 * kSecondsPerHour + when.hour * kSecondsPerHour + when.minute * 60 +
           when.second - kChinaOffsetSeconds;
}

}  // namespace

std::optional<std::int64_t> orderUnixTime(std::string_view orderTime) {
    const std::string_view text = trimmed(orderTime);
    if (!allDigits(text)) {
        return unixTimeOfTimeText(text);
    }
    // The first ten digits of a longer stamp (saturating beyond the 64-bit range, as the
    // time text of the list reads it).
    std::int64_t stamp = decimalValue(text);
    while (stamp >= kTenDigits) {
        stamp /= 10;
    }
    return stamp;
}

std::string timeLeftText(std::int64_t secondsLeft) {
    if (secondsLeft <= 0) {
        return std::string(kExpiredText);
    }
    return std::to_string(secondsLeft / kSecondsPerHour) + "时" +
           std::to_string(secondsLeft % kSecondsPerHour / 60) + "分";
}

TimeLeft timeLeftOf(std::string_view orderTime, std::int64_t nowUnix,
                    const GroupTimeLimits& limits) {
    const std::optional<std::int64_t> placed = orderUnixTime(orderTime);
    if (!placed) {
        return {};
    }
    TimeLeft left;
    left.seconds = *placed + limits.groupHours * kSecondsPerHour - nowUnix;
    left.text = timeLeftText(*left.seconds);
    left.warn = *left.seconds <= 0 || *left.seconds < limits.warnHours * kSecondsPerHour;
    return left;
}

std::vector<int> rowsByTimeLeft(const std::vector<TimeLeft>& rows, bool ascending) {
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const std::optional<std::int64_t>& x = rows[static_cast<std::size_t>(a)].seconds;
        const std::optional<std::int64_t>& y = rows[static_cast<std::size_t>(b)].seconds;
        if (!x || !y) {
            return x.has_value() && !y.has_value();
        }
        return ascending ? *x < *y : *x > *y;
    });
    return order;
}

}  // namespace veltrane

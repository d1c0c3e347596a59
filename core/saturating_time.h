// Sums of a time and a span that came from outside (a setting, a stored order time, an
// answer): saturating at the ends of the range instead of wrapping, so that a huge value can
// never turn a wait into one that is already over, or a deadline into one in the past.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <ratio>

namespace veltrane {

inline std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max()
                     : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

inline std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        return (a < 0) == (b < 0) ? std::numeric_limits<std::int64_t>::max()
                                  : std::numeric_limits<std::int64_t>::min();
    }
    return product;
}

// `from` plus `span`, or the clock's last (first) moment when that lies beyond it. The span
// is brought to the clock's unit by a saturating multiplication, so no step can overflow.
template <class Clock, class Duration, class Rep, class Period>
std::chrono::time_point<Clock, Duration> saturatingLater(
    std::chrono::time_point<Clock, Duration> from, std::chrono::duration<Rep, Period> span) {
    using Ratio = std::ratio_divide<Period, typename Duration::period>;
    const std::int64_t ticks =
        saturatingMultiply(static_cast<std::int64_t>(span.count()), Ratio::num) / Ratio::den;
    const std::int64_t when =
        saturatingAdd(static_cast<std::int64_t>(from.time_since_epoch().count()), ticks);
    return std::chrono::time_point<Clock, Duration>(Duration(when));
}

}  // namespace veltrane

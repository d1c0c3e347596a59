// Date-time values and their texts. The times the program shows are China Standard Time
// (UTC+8), the marketplace's, whatever zone the machine is set to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

struct DateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const DateTime&) const = default;
};

// The current date and time of China Standard Time (UTC+8), the marketplace's, whatever the
// machine's zone: every time the program shows is of China time.
DateTime currentChinaDateTime();

// True when the fields form a real date and time of the years 100 to 9999.
bool isValidDateTime(const DateTime& when);

// Whether hours are written 0-23 or 1-12 (without a day-half marker).
enum class HourClock { twentyFour, twelve };

// The hour clock of the user's locale: the time format of the LC_TIME
// category of the user's environment (LC_ALL, LC_TIME, LANG), read with
// nl_langinfo(T_FMT). Read once per process.
HourClock localeHourClock();

// The decision rule behind localeHourClock: a time format using %I, %l or %r
// is a 12-hour clock; everything else (%H, %k, %T, %R, or nothing of these)
// is a 24-hour clock.
HourClock hourClockOfTimeFormat(std::string_view timeFormat);

// The text of a date-time (default: now, China time) in one of four styles, printing the
// parts that `part` selects:
//
//   style  date               time          month-day  hour-minute  minute-second
//   0      yyyy年MM月dd日<sp>  hh时mm分ss秒    MM月dd日    hh时mm分      mm分ss秒
//   1      yyyy-MM-dd<sp>     hh:mm:ss      MM-dd      hh:mm        mm:ss
//   2      yyyy/MM/dd<sp>     hh/mm/ss      MM/dd      hh/mm        mm/ss
//   3      yyyyMMdd           hhmmss        MMdd       hhmm         mmss
//
//   part 0 (and anything outside 1-5): date then time; 1: date without its
//   trailing space; 2: month-day; 3: time; 4: hour-minute; 5: minute-second.
//
// A style outside 0-3 counts as 0. On a 24-hour clock "hh" is the hour 00-23,
// on a 12-hour clock 01-12 with no day-half marker. An invalid date-time
// gives the empty text. The first form uses the locale's clock.
std::string formatDateTime(const std::optional<DateTime>& when = std::nullopt, int style = 0,
                           int part = 0);
std::string formatDateTime(const std::optional<DateTime>& when, int style, int part,
                           HourClock clock);

// A marketplace Unix time stamp as China Standard Time: 1970-01-01 08:00:00
// plus the stamp in seconds. A stamp whose decimal digits are not exactly ten
// is first cut to its first ten digits (a 13-digit millisecond stamp becomes
// seconds; shorter stamps stay as they are). A negative stamp keeps its sign
// and has its digits cut the same way, so every input, down to the smallest
// 64-bit value, gives a date between the years 1653 and 2286.
DateTime unixTimeToDateTime(long long stamp);

}  // namespace veltrane

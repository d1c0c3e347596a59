#include "text/date_time.h"

#include <langinfo.h>
#include <locale.h>

#include <ctime>

#include "text/gbk_chars.h"

namespace veltrane {

namespace {

struct Pictures {
    std::string_view date, time, monthDay, hourMinute, minuteSecond;
};

constexpr Pictures kStyles[] = {
    {"yyyy年MM月dd日 ", "hh时mm分ss秒", "MM月dd日", "hh时mm分", "mm分ss秒"},
    {"yyyy-MM-dd ", "hh:mm:ss", "MM-dd", "hh:mm", "mm:ss"},
    {"yyyy/MM/dd ", "hh/mm/ss", "MM/dd", "hh/mm", "mm/ss"},
    {"yyyyMMdd", "hhmmss", "MMdd", "hhmm", "mmss"},
};

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

void appendNumber(std::string& out, int value, int minDigits) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits) {
        out.append(minDigits - digits.size(), '0');
    }
    out += digits;
}

// Writes one field of a picture: `letter` repeated `run` times.
void appendField(std::string& out, char letter, std::size_t run, const DateTime& t,
                 HourClock clock) {
    const int width = run >= 2 ? 2 : 1;
    switch (letter) {
        case 'y':
            if (run >= 3) {
                appendNumber(out, t.year, 4);
            } else {
                appendNumber(out, t.year % 100, width);
            }
            break;
        case 'M':
            appendNumber(out, t.month, width);
            break;
        case 'd':
            appendNumber(out, t.day, width);
            break;
        case 'h':
            if (clock == HourClock::twelve) {
                appendNumber(out, t.hour % 12 == 0 ? 12 : t.hour % 12, width);
            } else {
                appendNumber(out, t.hour, width);
            }
            break;
        case 'H':
            appendNumber(out, t.hour, width);
            break;
        case 'm':
            appendNumber(out, t.minute, width);
            break;
        case 's':
            appendNumber(out, t.second, width);
            break;
    }
}

void appendPicture(std::string& out, std::string_view picture, const DateTime& t, HourClock clock) {
    std::size_t i = 0;
    while (i < picture.size()) {
        char c = picture[i];
        if (c == 'y' || c == 'M' || c == 'd' || c == 'h' || c == 'H' || c == 'm' || c == 's') {
            std::size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c) {
                ++run;
            }
            appendField(out, c, run, t, clock);
            i += run;
        } else {
            // Literal character, double-byte ones copied whole.
            std::size_t len = gbkCharLength(picture, i);
            out.append(picture.substr(i, len));
            i += len;
        }
    }
}

std::string_view trimSpaces(std::string_view s) {
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

}  // namespace

DateTime currentChinaDateTime() {
    return unixTimeToDateTime(static_cast<long long>(std::time(nullptr)));
}

bool isValidDateTime(const DateTime& t) {
    return t.year >= 100 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= daysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
           t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

HourClock hourClockOfTimeFormat(std::string_view timeFormat) {
    for (std::size_t i = 0; i + 1 < timeFormat.size(); ++i) {
        if (timeFormat[i] != '%') {
            continue;
        }
        // Skip the optional modifiers of the conversion (E, O, flags, width).
        std::size_t k = i + 1;
        while (k < timeFormat.size() &&
               (timeFormat[k] == 'E' || timeFormat[k] == 'O' || timeFormat[k] == '_' ||
                timeFormat[k] == '-' || timeFormat[k] == '0' || timeFormat[k] == '^' ||
                timeFormat[k] == '#' || (timeFormat[k] >= '1' && timeFormat[k] <= '9'))) {
            ++k;
        }
        if (k >= timeFormat.size()) {
            break;
        }
        char c = timeFormat[k];
        if (c == 'I' || c == 'l' || c == 'r') {
            return HourClock::twelve;
        }
        if (c == 'H' || c == 'k' || c == 'T' || c == 'R') {
            return HourClock::twentyFour;
        }
        i = k;
    }
    return HourClock::twentyFour;
}

HourClock localeHourClock() {
    static const HourClock clock = [] {
        locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
        if (loc == static_cast<locale_t>(0)) {
            return HourClock::twentyFour;
        }
        HourClock result = hourClockOfTimeFormat(nl_langinfo_l(T_FMT, loc));
        freelocale(loc);
        return result;
    }();
    return clock;
}

std::string formatDateTime(const std::optional<DateTime>& when, int style, int part) {
    return formatDateTime(when, style, part, localeHourClock());
}

std::string formatDateTime(const std::optional<DateTime>& when, int style, int part,
                           HourClock clock) {
    const DateTime t = when ? *when : currentChinaDateTime();
    if (!isValidDateTime(t)) {
        return {};
    }
    const Pictures& p = kStyles[style >= 0 && style <= 3 ? style : 0];
    std::string_view datePicture;
    std::string_view timePicture;
    switch (part) {
        case 1:
            datePicture = trimSpaces(p.date);
            break;
        case 2:
            datePicture = p.monthDay;
            break;
        case 3:
            timePicture = p.time;
            break;
        case 4:
            timePicture = p.hourMinute;
            break;
        case 5:
            timePicture = p.minuteSecond;
            break;
        default:
            datePicture = p.date;
            timePicture = p.time;
            break;
    }
    std::string out;
    if (datePicture.size() >= 3) {
        appendPicture(out, datePicture, t, clock);
    }
    if (timePicture.size() >= 3) {
        appendPicture(out, timePicture, t, clock);
    }
    return out;
}

DateTime unixTimeToDateTime(long long stamp) {
    const bool negative = stamp < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(stamp)
                                            : static_cast<unsigned long long>(stamp);
    while (magnitude >= 10'000'000'000ULL) {
        magnitude /= 10;
    }
    long long seconds = static_cast<long long>(magnitude);
    if (negative) {
        seconds = -seconds;
    }
    seconds += 8 * 3600;  // China Standard Time
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    DateTime t;
    civilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest % 3600 / 60);
    t.second = static_cast<int>(rest % 60);
    return t;
}

}  // namespace veltrane

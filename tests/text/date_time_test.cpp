#include "text/date_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace veltrane {
namespace {

TEST(UnixTimeToDateTime, CountsFromChinaStandardTimeEpoch) {
    const std::pair<long long, DateTime> cases[] = {
        {1571983509, {2019, 10, 25, 14, 5, 9}},     // 2019-10-25 06:05:09 UTC
        {1571983509123, {2019, 10, 25, 14, 5, 9}},  // milliseconds
        {1571990017, {2019, 10, 25, 15, 53, 37}},
        {1572000000, {2019, 10, 25, 18, 40, 0}},
        {0, {1970, 1, 1, 8, 0, 0}},
        {86400, {1970, 1, 2, 8, 0, 0}},  // short stamps stay as they are
        {-1, {1970, 1, 1, 7, 59, 59}},
        {-1571983509123, {1920, 3, 10, 1, 54, 51}},  // sign kept, digits cut
        {LLONG_MAX, {2262, 4, 12, 7, 47, 16}},       // cut to 9223372036
        {LLONG_MIN, {1677, 9, 21, 8, 12, 44}},       // cut to -9223372036
        {9999999999, {2286, 11, 21, 1, 46, 39}},
    };
    for (const auto& [stamp, want] : cases) {
        EXPECT_EQ(unixTimeToDateTime(stamp), want) << stamp;
    }
}

struct FormatCase {
    int style;
    int part;
    HourClock clock;
    std::string want;
};

TEST(FormatDateTime, PrintsThePicturesOfStyleAndPart) {
    const DateTime afternoon{2019, 10, 25, 14, 5, 9};
    const auto h24 = HourClock::twentyFour;
    const auto h12 = HourClock::twelve;
    const FormatCase cases[] = {
        {0, 0, h24, "2019年10月25日 14时05分09秒"},
        {1, 0, h24, "2019-10-25 14:05:09"},
        {2, 0, h24, "2019/10/25 14/05/09"},
        {3, 0, h24, "20191025140509"},
        {7, 0, h24, "2019年10月25日 14时05分09秒"},  // unknown style counts as 0
        {-1, 2, h24, "10月25日"},
        {0, 1, h24, "2019年10月25日"},  // trailing space trimmed
        {1, 1, h24, "2019-10-25"},
        {1, 2, h24, "10-25"},
        {1, 3, h24, "14:05:09"},
        {1, 4, h24, "14:05"},
        {1, 5, h24, "05:09"},
        {2, 9, h24, "2019/10/25 14/05/09"},  // unknown part counts as 0
        {2, 0, h12, "2019/10/25 02/05/09"},  // no day-half marker
        {3, 4, h12, "0205"},
    };
    for (const FormatCase& c : cases) {
        EXPECT_EQ(formatDateTime(afternoon, c.style, c.part, c.clock), c.want)
            << "style " << c.style << " part " << c.part;
    }
    EXPECT_EQ(formatDateTime(DateTime{2020, 2, 29, 0, 7, 0}, 1, 3, h12), "12:07:00");
    EXPECT_EQ(formatDateTime(DateTime{2020, 2, 29, 12, 7, 0}, 1, 3, h12), "12:07:00");
    EXPECT_EQ(formatDateTime(DateTime{2020, 2, 29, 0, 7, 0}, 1, 3, h24), "00:07:00");
}

TEST(FormatDateTime, InvalidDateTimeGivesEmptyText) {
    const DateTime invalid[] = {
        {2019, 2, 29, 0, 0, 0}, {2019, 13, 1, 0, 0, 0}, {2019, 1, 0, 0, 0, 0},
        {2019, 1, 1, 24, 0, 0}, {2019, 1, 1, 0, 60, 0}, {2019, 1, 1, 0, 0, -1},
        {99, 1, 1, 0, 0, 0},    {10000, 1, 1, 0, 0, 0},
    };
    for (const DateTime& t : invalid) {
        EXPECT_EQ(formatDateTime(t, 1, 0, HourClock::twentyFour), "") << t.year << "-" << t.month;
    }
}

// Sets the process's time zone for the test's length (a POSIX rule, no zone files needed).
class TimeZoneSet {
  public:
    explicit TimeZoneSet(const char* zone) {
        if (const char* before = std::getenv("TZ")) {
            before_ = before;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZoneSet() {
        if (before_) {
            ::setenv("TZ", before_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    std::optional<std::string> before_;
};

TEST(CurrentChinaDateTime, IsChinaTimeWhateverZoneTheMachineIsSetTo) {
    for (const char* zone : {"EST5EDT", "UTC0", "NZST-12", "CST-8"}) {
        const TimeZoneSet set(zone);
        const DateTime before = unixTimeToDateTime(static_cast<long long>(std::time(nullptr)));
        const DateTime now = currentChinaDateTime();
        const DateTime after = unixTimeToDateTime(static_cast<long long>(std::time(nullptr)));
        EXPECT_TRUE(now == before || now == after) << zone << " " << now.hour << ":" << now.minute;
        const std::string text = formatDateTime(std::nullopt, 1, 4, HourClock::twentyFour);
        EXPECT_TRUE(text == formatDateTime(before, 1, 4, HourClock::twentyFour) ||
                    text == formatDateTime(after, 1, 4, HourClock::twentyFour))
            << zone << " " << text;
    }
}

TEST(FormatDateTime, DefaultsToNowOnTheLocaleClock) {
    const int yearBefore = currentChinaDateTime().year;
    const std::string text = formatDateTime();
    const int yearAfter = currentChinaDateTime().year;
    EXPECT_EQ(text.size(), std::string("2019年10月25日 14时05分09秒").size());
    const std::string year = text.substr(0, 4);
    EXPECT_TRUE(year == std::to_string(yearBefore) || year == std::to_string(yearAfter)) << text;
}

TEST(HourClock, FollowsTheTimeFormatOfTheLocale) {
    const std::pair<const char*, HourClock> cases[] = {
        {"%H:%M:%S", HourClock::twentyFour},      // C, POSIX
        {"%H时%M分%S秒", HourClock::twentyFour},  // zh_CN
        {"%T", HourClock::twentyFour},
        {"%k:%M", HourClock::twentyFour},
        {"%OH:%OM", HourClock::twentyFour},
        {"%r", HourClock::twelve},  // en_US
        {"%I:%M:%S %p", HourClock::twelve},
        {"%l.%M", HourClock::twelve},
        {"%%I %H", HourClock::twentyFour},  // "%%" is a percent sign
        {"", HourClock::twentyFour},
    };
    for (const auto& [format, want] : cases) {
        EXPECT_EQ(hourClockOfTimeFormat(format), want) << format;
    }
}

}  // namespace
}  // namespace veltrane

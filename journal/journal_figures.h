// The figures read from the journal: what the 统计 page draws and `veltrane-tool history`
// prints. Each call is one read (a snapshot: an update writing meanwhile is not half seen).
//
//   waitingOverTime   per update in [from, to): the orders waiting after it (all shops: the
//                     update's totals; one shop: its row) and the shops that failed (all) or
//                     how the shop's listing went (one shop).
//   periodFigures     for the orders of the days [from, to) touches (whole days of China
//                     time), three tables at once: per day (every shop added up, shop ""), per
//                     day and shop, per goods and shop (over the whole period). Each row tells
//                     one story that adds up:
//                       waiting_at_start + seen
//                         = left_in_time + ran_out + unknown + waiting_at_end
//                       waiting_at_start      orders waiting when the day (the period) began:
//                                             seen before it, not yet left
//                       seen                  orders first seen in it
//                       left_in_time/ran_out/unknown
//                                             orders that left in it, by outcome (unknown:
//                                             last seen before the deadline, found gone after
//                                             it, or no deadline known)
//                       waiting_at_end        orders waiting when it ended: the next day's
//                                             waiting_at_start
//                       ran_out_share         ran_out / (left_in_time + ran_out); none
//                                             when neither
//                       median_hours_to_leave the median of (left − order time) over the
//                                             orders that left in time, in hours (the mean of
//                                             the two middle ones for an even count); none
//                                             when there were none
//                     "Waiting" is what the journal knows: an order stays waiting until an
//                     update finds it gone. A day (or goods) row is there when any of its
//                     counts is not zero. Days are days of China time (journal_days.h), written
//                     "2026-12-14". Rows by day then shop name, or by shop name then goods text
//                     (names in the order of their UTF-8 bytes); goods "" is goods never read.
//   oldestListing     when the least recently listed of some shops (a failed update's) was
//                     last listed whole: the time its stored orders are from.
//
// A shop filter names a shop (GBK); an unknown shop gives no rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_result.h"
#include "journal/order_journal.h"

namespace veltrane {

struct FigureQuery {
    std::int64_t from = 0;  // Unix seconds, inclusive
    std::int64_t to = 0;    // exclusive
    std::optional<std::string> shop;
};

// The period of the last `days` days of China time up to `now`: from the start of the day
// days - 1 before now's day to the start of the day after it.
FigureQuery lastDays(int days, std::int64_t now);

struct WaitingPoint {
    std::int64_t time = 0;
    std::int64_t waiting = 0;
    std::int64_t hidden = 0;
    // All shops: how many shops failed. One shop: its ShopListing as a number.
    std::int64_t failures = 0;

    bool operator==(const WaitingPoint&) const = default;
};

JournalResult<std::vector<WaitingPoint>> waitingOverTime(Journal& journal,
                                                         const FigureQuery& query);

struct LeaveFigures {
    std::string key;   // "2026-12-14", or the goods text (GBK; empty: goods unknown)
    std::string shop;  // GBK; empty when shops are added up
    std::int64_t waitingAtStart = 0;
    std::int64_t seen = 0;
    std::int64_t leftInTime = 0;
    std::int64_t ranOut = 0;
    std::int64_t unknown = 0;
    std::int64_t waitingAtEnd = 0;
    std::optional<double> ranOutShare;
    std::optional<double> medianHoursToLeave;

    bool operator==(const LeaveFigures&) const = default;
};

struct PeriodFigures {
    std::vector<LeaveFigures> byDay;
    std::vector<LeaveFigures> byDayAndShop;
    std::vector<LeaveFigures> byGoodsAndShop;

    bool operator==(const PeriodFigures&) const = default;
};

JournalResult<PeriodFigures> periodFigures(Journal& journal, const FigureQuery& query);

// The oldest time (Unix seconds) at which one of `shops` (GBK names) was last listed whole;
// nothing when one of them never was, or the journal does not know it.
JournalResult<std::optional<std::int64_t>> oldestListing(Journal& journal,
                                                         const std::vector<std::string>& shops);

}  // namespace veltrane

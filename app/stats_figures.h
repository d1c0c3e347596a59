// What the page 统计 shows, read from the order journal and made ready to draw: one call,
// loadStats, runs on a worker thread (it opens its own read-only connection and may wait for
// the disk); the result is plain values the GUI thread hands to the charts and the table
// without further work.
//
// For a period (今天: today, 7天 and 30天: the last 7 or 30 days of China time, today
// included) and every shop or one:
//   waiting  the orders waiting after each update: over the last 24 hours for 今天, over the
//            last 7 or 30 times 24 hours for the longer periods; x is the update's Unix time
//   days     every day of the period, in order, with the orders that left in time and those
//            that ran out that day (0 for a day without any) and the day's whole row
//   table    per shop and goods: waiting at the period's start, seen, left in time, ran out,
//            left unknown, waiting at its end, the share that ran out and the median hours to
//            leave (journal/journal_figures.h)
//   shops    the shop names of the period's rows (for every shop only), by name
// An absent journal (never written yet) or one that cannot be read gives a failure and
// nothing else; the journal is never created, changed or moved by a read.
#pragma once

#include <QList>
#include <QPointF>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_figures.h"
#include "journal/journal_result.h"

namespace veltrane {

enum class StatsPeriod { kToday = 0, kSevenDays = 1, kThirtyDays = 2 };

int periodDays(StatsPeriod period);

struct StatsRequest {
    std::string journalPath;  // GBK
    StatsPeriod period = StatsPeriod::kSevenDays;
    std::optional<std::string> shop;  // GBK; none: every shop
    std::int64_t now = 0;             // Unix seconds
};

struct WaitingSeries {
    std::int64_t from = 0;  // the window drawn, Unix seconds
    std::int64_t to = 0;
    QList<QPointF> points;             // (Unix time, orders waiting)
    std::vector<WaitingPoint> detail;  // the same updates, for the tips
};

struct DaySeries {
    std::vector<std::string> days;  // "2026-12-14", every day of the period
    QList<qreal> leftInTime;        // one value per day
    QList<qreal> ranOut;
    std::vector<LeaveFigures> rows;  // per day, a zero row for a day without orders
};

struct StatsData {
    StatsRequest request;
    std::optional<JournalFailure> failure;
    WaitingSeries waiting;
    DaySeries days;
    std::vector<LeaveFigures> table;
    std::vector<std::string> shops;  // GBK
};

StatsData loadStats(const StatsRequest& request);

}  // namespace veltrane

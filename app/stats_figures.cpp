/*
 * Reads the journal through a connection of its own, opened without creation, and builds the
 * page's waiting line, its per-day bars, its table and its shop list from the journal's query
 * helpers. loadStats runs these steps in order and stops at the first failure, returning the
 * request with that failure and empty figures. The waiting window counts back whole 24-hour spans
 * from now, while the days and the table use lastDays, the period's calendar days.
 */
#include "app/stats_figures.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>

#include "journal/journal_days.h"
#include "journal/order_journal.h"

namespace veltrane {
namespace {

// A reader waits for a writer's lock only while SQLite brings the file to a consistent state;
// kept short so that closing the window never waits long on a read.
constexpr std::chrono::milliseconds kReaderBusyTimeout{2000};

// Only the journal of the opened result is kept; a failure passes through as it is.
JournalResult<std::unique_ptr<Journal>> openReader(const std::string& path) {
    JournalOptions options;
    // A journal never written stays absent and comes back as a failure rather than as a new empty
    // file.
    options.create = false;
    options.busyTimeout = kReaderBusyTimeout;
    JournalResult<OpenedJournal> opened = Journal::open(path, options);
    if (!opened) {
        return opened.failure();
    }
    return std::move(opened->journal);
}

JournalStatus loadWaiting(Journal& journal, const StatsRequest& request, WaitingSeries& out) {
    const int days = periodDays(request.period);
    // For 7 days, from is now minus seven times kDaySeconds: a rolling window, not aligned to
    // China days.
    out.from = request.now - days * kDaySeconds;
    out.to = request.now;
    // The update at `now` itself is drawn too.
    JournalResult<std::vector<WaitingPoint>> points =
        waitingOverTime(journal, FigureQuery{out.from, out.to + 1, request.shop});
    if (!points) {
        return points.failure();
    }
    out.detail = std::move(points.value());
    // points mirrors detail index for index, so a point's index picks the update its tip tells of.
    out.points.reserve(static_cast<qsizetype>(out.detail.size()));
    for (const WaitingPoint& point : out.detail) {
        out.points.append(
            QPointF(static_cast<qreal>(point.time), static_cast<qreal>(point.waiting)));
    }
    return std::nullopt;
}

// Every day of the query's period, the journal's row where there is one.
DaySeries daysOf(const FigureQuery& period, const std::vector<LeaveFigures>& rows) {
    DaySeries out;
    auto row = rows.begin();
    // period.to is taken as exclusive, so the day of its last second is the last day; one step per
    // China day, from first to last.
    for (std::int64_t day = chinaDay(period.from); day <= chinaDay(period.to - 1); ++day) {
        const std::string text = dayText(day);
        // A single pass walks the rows alongside the days, relying on the rows being ordered by
        // key; a row keyed before the current day is skipped.
        while (row != rows.end() && row->key < text) {
            ++row;
        }
        // A day with no row keeps a default row under its own key, so its bars get 0 and rows
        // stays one per day.
        LeaveFigures figures;
        figures.key = text;
        if (row != rows.end() && row->key == text) {
            figures = *row;
        }
        out.days.push_back(text);
        out.leftInTime.append(static_cast<qreal>(figures.leftInTime));
        out.ranOut.append(static_cast<qreal>(figures.ranOut));
        out.rows.push_back(std::move(figures));
    }
    return out;
}

std::vector<std::string> shopsOf(const PeriodFigures& figures) {
    std::set<std::string> names;
    for (const LeaveFigures& row : figures.byGoodsAndShop) {
        names.insert(row.shop);
    }
    for (const LeaveFigures& row : figures.byDayAndShop) {
        names.insert(row.shop);
    }
    // Rows without a shop name give the empty string, which is dropped here; the set has also
    // removed duplicates and sorted the names by byte order.
    names.erase(std::string());
    return {names.begin(), names.end()};
}

}  // namespace

int periodDays(StatsPeriod period) {
    switch (period) {
        case StatsPeriod::kToday:
            return 1;
        case StatsPeriod::kSevenDays:
            return 7;
        case StatsPeriod::kThirtyDays:
            return 30;
    }
    // Reached only for a value outside the enum's three, which then reads as one day.
    return 1;
}

StatsData loadStats(const StatsRequest& request) {
    StatsData data;
    data.request = request;
    JournalResult<std::unique_ptr<Journal>> journal = openReader(request.journalPath);
    if (!journal) {
        data.failure = journal.failure();
        return data;
    }
    if (JournalStatus failure = loadWaiting(*journal.value(), request, data.waiting)) {
        // The whole result is replaced, so a half-filled waiting series is not handed on with the
        // failure.
        data = StatsData{request, failure, {}, {}, {}, {}};
        return data;
    }
    FigureQuery period = lastDays(periodDays(request.period), request.now);
    period.shop = request.shop;
    JournalResult<PeriodFigures> figures = periodFigures(*journal.value(), period);
    if (!figures) {
        data = StatsData{request, figures.failure(), {}, {}, {}, {}};
        return data;
    }
    data.days = daysOf(period, figures->byDay);
    // The shop list is filled only when every shop is read; for one shop it stays empty.
    if (!request.shop) {
        data.shops = shopsOf(figures.value());
    }
    // Moved last: daysOf and shopsOf have already read the figures.
    data.table = std::move(figures->byGoodsAndShop);
    return data;
}

}  // namespace veltrane

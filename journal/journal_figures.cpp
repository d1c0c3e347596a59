/*
 * Answers the journal's figure queries: waiting counts over time from the update rows, a period's
 * figures, and the oldest last listing of a set of shops. periodFigures holds one read transaction
 * while it resolves the shop filter and the id-to-name tables, then feeds FigureTally four passes
 * in the order it needs: orders seen, orders left, waits, and orders waiting now, stopping at the
 * first failure. Every query comes in an every-shop and a one-shop form, and the filter picks
 * which one is bound and run.
 */
#include "journal/journal_figures.h"

#include <algorithm>
#include <limits>

#include "journal/figure_tally.h"
#include "journal/sqlite_connection.h"
#include "text/charset.h"

namespace veltrane {

namespace {

// ?1 from, ?2 to, ?3 shop id.
constexpr const char* kWaitingAll =
    "SELECT time, waiting, hidden, failed_shops FROM updates "
    "WHERE time >= ?1 AND time < ?2 ORDER BY time, id";
// The subquery gives the smallest update id whose time is at or after ?1 (0 when there is none),
// bounding s.update_id from below in addition to the time filter.
constexpr const char* kWaitingShop =
    "SELECT u.time, s.waiting, s.hidden, s.listing FROM shop_updates s "
    "JOIN updates u ON u.id = s.update_id "
    "WHERE s.shop_id = ?3 AND s.update_id >= "
    "  (SELECT COALESCE(MIN(id), 0) FROM updates WHERE time >= ?1) "
    "AND u.time >= ?1 AND u.time < ?2 ORDER BY u.time, u.id";
constexpr const char* kShopId = "SELECT id FROM shops WHERE name = ?1";
constexpr const char* kLastListed = "SELECT last_listed FROM shops WHERE name = ?1";
constexpr const char* kShopNames = "SELECT id, name FROM shops";
constexpr const char* kGoodsTexts = "SELECT id, text FROM goods";
// Each reads one covering index over the days (?1 first, ?2 after the last: for the orders
// seen and left, every day from the period's first on), in its order, so that SQL counts
// without sorting and the days come in order: every shop, or the shop ?3.
constexpr const char* kSeenInPeriod =
    "SELECT seen_day, shop_id, COALESCE(goods_id, 0), count(*) FROM orders "
    "WHERE seen_day >= ?1 AND seen_day < ?2 "
    "GROUP BY seen_day, shop_id, goods_id ORDER BY seen_day, shop_id, goods_id";
constexpr const char* kSeenInPeriodOfShop =
    "SELECT seen_day, shop_id, COALESCE(goods_id, 0), count(*) FROM orders "
    "WHERE seen_day >= ?1 AND seen_day < ?2 AND shop_id = ?3 "
    "GROUP BY seen_day, shop_id, goods_id ORDER BY seen_day, shop_id, goods_id";
constexpr const char* kLeftInPeriod =
    "SELECT left_day, shop_id, COALESCE(goods_id, 0), outcome, count(*) FROM orders "
    "WHERE left_day >= ?1 AND left_day < ?2 "
    "GROUP BY left_day, shop_id, goods_id, outcome ORDER BY left_day, shop_id, goods_id, outcome";
constexpr const char* kLeftInPeriodOfShop =
    "SELECT left_day, shop_id, COALESCE(goods_id, 0), outcome, count(*) FROM orders "
    "WHERE left_day >= ?1 AND left_day < ?2 AND shop_id = ?3 "
    "GROUP BY left_day, shop_id, goods_id, outcome ORDER BY left_day, shop_id, goods_id, outcome";
// The orders waiting now (the waiting orders' partial index, then each order's goods).
constexpr const char* kWaitingNow =
    "SELECT shop_id, COALESCE(goods_id, 0), count(*) FROM orders WHERE left_at IS NULL "
    "GROUP BY shop_id, goods_id";
constexpr const char* kWaitingNowOfShop =
    "SELECT shop_id, COALESCE(goods_id, 0), count(*) FROM orders "
    "WHERE left_at IS NULL AND shop_id = ?1 GROUP BY shop_id, goods_id";
// One row per order rather than a count, because the tally needs every single wait for its
// medians; the rows only need to come in day order.
constexpr const char* kWaitsInPeriod =
    "SELECT left_day, shop_id, COALESCE(goods_id, 0), wait FROM orders "
    "WHERE left_day >= ?1 AND left_day < ?2 AND outcome = 1 AND wait IS NOT NULL "
    "ORDER BY left_day";
constexpr const char* kWaitsInPeriodOfShop =
    "SELECT left_day, shop_id, COALESCE(goods_id, 0), wait FROM orders "
    "WHERE left_day >= ?1 AND left_day < ?2 AND shop_id = ?3 AND outcome = 1 "
    "AND wait IS NOT NULL ORDER BY left_day";

// The shop's id; nothing for every shop; 0 when the journal does not know it.
JournalResult<std::optional<std::int64_t>> shopFilter(SqlDatabase& db, const FigureQuery& query) {
    // An empty filter means every shop.
    if (!query.shop) {
        return std::optional<std::int64_t>();
    }
    SqlStatement& select = db.cached(kShopId);
    select.bind(1, gbkToUtf8(*query.shop));
    // A shop name the journal does not know gives id 0 instead of a failure.
    const std::int64_t id = select.step() ? select.integer(0) : 0;
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    return std::optional<std::int64_t>(id);
}

// Reads an (id, text) query into a map, keeping the texts as stored.
JournalResult<std::unordered_map<std::int64_t, std::string>> namesOf(SqlDatabase& db,
                                                                     const char* sql) {
    SqlStatement& select = db.cached(sql);
    std::unordered_map<std::int64_t, std::string> names;
    while (select.step()) {
        names.emplace(select.integer(0), select.text(1));
    }
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    return names;
}

// Every row of `sql` over the days [period's first, endDay) into `count`, called with the
// statement on its row.
template <class Count>
JournalStatus countRows(SqlDatabase& db, const char* everyShop, const char* oneShop,
                        const FigureQuery& query, std::int64_t endDay,
                        std::optional<std::int64_t> shop, Count count) {
    // ?3 is bound only for the one-shop form, the only one that has it.
    SqlStatement& select = db.cached(shop ? oneShop : everyShop);
    // Days run from the day holding query.from up to, but not including, endDay.
    select.bind(1, chinaDay(query.from)).bind(2, endDay);
    if (shop) {
        select.bind(3, *shop);
    }
    while (select.step()) {
        count(select);
    }
    return journalStatusOf(select.finish());
}

}  // namespace

// For days = 7 and today D, the range runs from the start of D − 6 to the start of D + 1: seven
// whole days, today included; days = 1 gives today alone.
FigureQuery lastDays(int days, std::int64_t now) {
    const std::int64_t today = chinaDay(now);
    FigureQuery query;
    query.from = chinaDayStart(today - (days - 1));
    query.to = chinaDayStart(today + 1);
    return query;
}

JournalResult<std::vector<WaitingPoint>> waitingOverTime(Journal& journal,
                                                         const FigureQuery& query) {
    SqlDatabase& db = journal.database();
    const JournalResult<std::optional<std::int64_t>> shop = shopFilter(db, query);
    if (!shop) {
        return shop.failure();
    }
    SqlStatement& select = db.cached(shop.value() ? kWaitingShop : kWaitingAll);
    select.bind(1, query.from).bind(2, query.to);
    if (shop.value()) {
        select.bind(3, *shop.value());
    }
    std::vector<WaitingPoint> points;
    while (select.step()) {
        points.push_back(WaitingPoint{select.integer(0), select.integer(1), select.integer(2),
                                      select.integer(3)});
    }
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    return points;
}

JournalResult<PeriodFigures> periodFigures(Journal& journal, const FigureQuery& query) {
    SqlDatabase& db = journal.database();
    // All the passes read the same state, so the orders waiting now agree with the seen and left
    // counts that the tally subtracts from them to get what was waiting at the period's start.
    SqlTransaction snapshot(db);  // one for every read below
    if (SqlStatus error = snapshot.beginRead()) {
        return journalFailureOf(*error);
    }
    const JournalResult<std::optional<std::int64_t>> shop = shopFilter(db, query);
    if (!shop) {
        return shop.failure();
    }
    JournalResult<std::unordered_map<std::int64_t, std::string>> shops = namesOf(db, kShopNames);
    JournalResult<std::unordered_map<std::int64_t, std::string>> goods = namesOf(db, kGoodsTexts);
    if (!shops || !goods) {
        // When both reads fail, the shops failure is the one reported.
        return shops ? goods.failure() : shops.failure();
    }
    // The day after the one that holds the period's last second: a `to` at the start of day D + 1
    // gives D + 1, while a `to` in the middle of D + 1 gives D + 2, so that part-day is counted
    // too.
    const std::int64_t endDay = chinaDay(query.to - 1) + 1;
    // The seen and left passes read every day up to the end of the journal, since days after the
    // period count towards what was waiting at its start; the waits pass stops at endDay.
    constexpr std::int64_t kEveryDay = std::numeric_limits<std::int64_t>::max();
    FigureTally tally(std::move(shops.value()), std::move(goods.value()), chinaDay(query.from),
                      endDay);
    JournalStatus failure =
        countRows(db, kSeenInPeriod, kSeenInPeriodOfShop, query, kEveryDay, shop.value(),
                  [&](const SqlStatement& row) {
                      tally.addSeen(row.integer(0), row.integer(1), row.integer(2), row.integer(3));
                  });
    if (!failure) {
        failure =
            countRows(db, kLeftInPeriod, kLeftInPeriodOfShop, query, kEveryDay, shop.value(),
                      [&](const SqlStatement& row) {
                          tally.addLeft(row.integer(0), row.integer(1), row.integer(2),
                                        static_cast<OrderOutcome>(row.integer(3)), row.integer(4));
                      });
    }
    if (!failure) {
        failure = countRows(db, kWaitsInPeriod, kWaitsInPeriodOfShop, query, endDay, shop.value(),
                            [&](const SqlStatement& row) {
                                tally.addWait(row.integer(0), row.integer(1), row.integer(2),
                                              row.integer(3));
                            });
    }
    if (!failure) {
        // This statement has no day parameters, so the shop is bound as ?1.
        SqlStatement& select = db.cached(shop.value() ? kWaitingNowOfShop : kWaitingNow);
        if (shop.value()) {
            select.bind(1, *shop.value());
        }
        while (select.step()) {
            tally.addWaitingNow(select.integer(0), select.integer(1), select.integer(2));
        }
        failure = journalStatusOf(select.finish());
    }
    if (failure) {
        return *failure;
    }
    return tally.figures();
}

// Returns nothing when any shop is unknown or was never listed, or when the list is empty;
// otherwise the smallest last_listed.
JournalResult<std::optional<std::int64_t>> oldestListing(Journal& journal,
                                                         const std::vector<std::string>& shops) {
    SqlDatabase& db = journal.database();
    std::optional<std::int64_t> oldest;
    for (const std::string& shop : shops) {
        SqlStatement& select = db.cached(kLastListed);
        select.bind(1, gbkToUtf8(shop));
        const bool listed = select.step() && !select.isNull(0);
        const std::int64_t time = listed ? select.integer(0) : 0;
        if (SqlStatus error = select.finish()) {
            return journalFailureOf(*error);
        }
        if (!listed) {
            return std::optional<std::int64_t>();
        }
        // value_or(time) lets the first listed shop set the starting minimum.
        oldest = std::min(oldest.value_or(time), time);
    }
    return oldest;
}

}  // namespace veltrane

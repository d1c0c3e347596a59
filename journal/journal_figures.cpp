#include "journal/journal_figures.h"

#include <array>

#include "journal/sqlite_connection.h"
#include "text/charset.h"

namespace veltrane {

namespace {

constexpr std::int64_t kDaySeconds = 86400;

// ?1 from, ?2 to, ?3 shop id (NULL: every shop).
constexpr const char* kWaitingAll =
    "SELECT time, waiting, hidden, failed_shops FROM updates "
    "WHERE time >= ?1 AND time < ?2 ORDER BY time, id";
constexpr const char* kWaitingShop =
    "SELECT u.time, s.waiting, s.hidden, s.listing FROM shop_updates s "
    "JOIN updates u ON u.id = s.update_id "
    "WHERE s.shop_id = ?3 AND s.update_id >= "
    "  (SELECT COALESCE(MIN(id), 0) FROM updates WHERE time >= ?1) "
    "AND u.time >= ?1 AND u.time < ?2 ORDER BY u.time, u.id";
constexpr const char* kShopId = "SELECT id FROM shops WHERE name = ?1";

// The figures' SQL, put together from fixed pieces only: {K} is the grouping key of a row
// by its time column, {S} the shop key. ?1 from, ?2 to, ?3 shop id or NULL, ?4 the UTC
// offset of the days (in the day texts only).
constexpr const char* kFiguresTemplate = R"sql(
WITH
seen AS (
  SELECT {K:first_seen} AS k, {S} AS s, COUNT(*) AS n FROM orders
  WHERE first_seen >= ?1 AND first_seen < ?2 AND (?3 IS NULL OR shop_id = ?3)
  GROUP BY 1, 2),
gone AS (
  SELECT {K:left_at} AS k, {S} AS s, SUM(outcome = 1) AS in_time, SUM(outcome = 2) AS ran_out
  FROM orders
  WHERE left_at >= ?1 AND left_at < ?2 AND (?3 IS NULL OR shop_id = ?3)
  GROUP BY 1, 2),
waits AS (
  SELECT {K:left_at} AS k, {S} AS s, left_at - order_time AS w FROM orders
  WHERE left_at >= ?1 AND left_at < ?2 AND (?3 IS NULL OR shop_id = ?3)
    AND outcome = 1 AND order_time IS NOT NULL),
ranked AS (
  SELECT k, s, w, ROW_NUMBER() OVER (PARTITION BY k, s ORDER BY w) AS r,
         COUNT(*) OVER (PARTITION BY k, s) AS c FROM waits),
median AS (
  SELECT k, s, AVG(w) AS m FROM ranked WHERE r IN ((c + 1) / 2, (c + 2) / 2) GROUP BY k, s),
keys AS (SELECT k, s FROM seen UNION SELECT k, s FROM gone)
SELECT {LABEL}, COALESCE(shops.name, ''),
       COALESCE(seen.n, 0), COALESCE(gone.in_time, 0), COALESCE(gone.ran_out, 0), median.m
FROM keys
LEFT JOIN shops ON shops.id = keys.s
{GOODS}
LEFT JOIN seen ON seen.k = keys.k AND seen.s = keys.s
LEFT JOIN gone ON gone.k = keys.k AND gone.s = keys.s
LEFT JOIN median ON median.k = keys.k AND median.s = keys.s
ORDER BY {ORDER}
)sql";

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

std::string figuresSql(FigureKey key, bool perShop) {
    std::string sql = kFiguresTemplate;
    for (const char* column : {"first_seen", "left_at"}) {
        const std::string day = std::string("((") + column + " + ?4) / 86400)";
        replaceAll(sql, std::string("{K:") + column + "}",
                   key == FigureKey::kDay ? day : "COALESCE(goods_id, 0)");
    }
    replaceAll(sql, "{S}", perShop ? "shop_id" : "0");
    if (key == FigureKey::kDay) {
        replaceAll(sql, "{GOODS}", "");
        replaceAll(sql, "{LABEL}", "date(keys.k * 86400, 'unixepoch')");
        replaceAll(sql, "{ORDER}", "keys.k, shops.name");
    } else {
        replaceAll(sql, "{GOODS}", "LEFT JOIN goods ON goods.id = keys.k");
        replaceAll(sql, "{LABEL}", "COALESCE(goods.text, '')");
        replaceAll(sql, "{ORDER}", "shops.name, goods.text");
    }
    return sql;
}

// The four texts, made once; their addresses key the connection's kept statements.
const char* figuresStatement(FigureKey key, bool perShop) {
    static const std::array<std::string, 4> texts{
        figuresSql(FigureKey::kDay, true), figuresSql(FigureKey::kDay, false),
        figuresSql(FigureKey::kGoods, true), figuresSql(FigureKey::kGoods, false)};
    return texts[(key == FigureKey::kDay ? 0 : 2) + (perShop ? 0 : 1)].c_str();
}

// The shop's id; nothing for every shop; 0 when the journal does not know it.
JournalResult<std::optional<std::int64_t>> shopFilter(SqlDatabase& db, const FigureQuery& query) {
    if (!query.shop) {
        return std::optional<std::int64_t>();
    }
    SqlStatement& select = db.cached(kShopId);
    select.bind(1, gbkToUtf8(*query.shop));
    const std::int64_t id = select.step() ? select.integer(0) : 0;
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    return std::optional<std::int64_t>(id);
}

}  // namespace

FigureQuery lastDays(int days, std::int64_t now) {
    const std::int64_t local = now + kChinaUtcOffset;
    const std::int64_t today = local / kDaySeconds - (local % kDaySeconds < 0 ? 1 : 0);
    FigureQuery query;
    query.from = (today - (days - 1)) * kDaySeconds - kChinaUtcOffset;
    query.to = (today + 1) * kDaySeconds - kChinaUtcOffset;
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

JournalResult<std::vector<LeaveFigures>> leaveFigures(Journal& journal, const FigureQuery& query,
                                                      FigureKey key) {
    SqlDatabase& db = journal.database();
    const JournalResult<std::optional<std::int64_t>> shop = shopFilter(db, query);
    if (!shop) {
        return shop.failure();
    }
    SqlStatement& select = db.cached(figuresStatement(key, query.perShop));
    select.bind(1, query.from).bind(2, query.to).bind(3, shop.value());
    if (key == FigureKey::kDay) {
        select.bind(4, std::int64_t{kChinaUtcOffset});
    }
    std::vector<LeaveFigures> rows;
    while (select.step()) {
        LeaveFigures row{utf8ToGbk(select.text(0)),
                         utf8ToGbk(select.text(1)),
                         select.integer(2),
                         select.integer(3),
                         select.integer(4),
                         std::nullopt,
                         std::nullopt};
        if (row.leftInTime + row.ranOut > 0) {
            row.ranOutShare =
                static_cast<double>(row.ranOut) / static_cast<double>(row.leftInTime + row.ranOut);
        }
        if (!select.isNull(5)) {
            row.medianHoursToLeave = select.real(5) / 3600.0;
        }
        rows.push_back(std::move(row));
    }
    if (SqlStatus error = select.finish()) {
        return journalFailureOf(*error);
    }
    return rows;
}

}  // namespace veltrane

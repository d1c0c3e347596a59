#include "full_journal.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "journal/journal_days.h"
#include "journal/order_journal.h"
#include "text/charset.h"

namespace veltrane::bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFillMark = "bench-fill-6";

// Shops, goods, the updates with a row per shop, then the orders.
void fillUpdates(SqlDatabase& db, std::mt19937_64& random) {
    for (int shop = 0; shop < kShops; ++shop) {
        SqlStatement& insert =
            db.cached("INSERT INTO shops(id, name, last_listed) VALUES(?1, ?2, ?3)");
        check(insert.bind(1, std::int64_t{shop + 1}).bind(2, shopName(shop)).bind(3, kEnd).run(),
              "shops");
        for (int g = 0; g < kGoodsPerShop; ++g) {
            SqlStatement& goods = db.cached("INSERT INTO goods(id, text) VALUES(?1, ?2)");
            const std::string text = std::to_string(600000000 + shop * 100 + g) + "[" +
                                     gbkToUtf8("应季水果礼盒 ") + std::to_string(g) + "]";
            check(goods.bind(1, std::int64_t{shop * kGoodsPerShop + g + 1}).bind(2, text).run(),
                  "goods");
        }
    }
    std::uniform_int_distribution<int> waiting(10, 70);
    std::int64_t id = 0;
    for (std::int64_t time = kFirstDay + kUpdateSeconds; time <= kEnd; time += kUpdateSeconds) {
        ++id;
        SqlStatement& update = db.cached(
            "INSERT INTO updates(id, time, waiting, hidden, failed_shops) VALUES(?1, ?2, ?3, 0, "
            "?4)");
        check(update.bind(1, id)
                  .bind(2, time)
                  .bind(3, std::int64_t{kShops * 40})
                  .bind(4, std::int64_t{id % 97 == 0 ? 1 : 0})
                  .run(),
              "updates");
        for (int shop = 0; shop < kShops; ++shop) {
            SqlStatement& row = db.cached(
                "INSERT INTO shop_updates(shop_id, update_id, waiting, hidden, listing) "
                "VALUES(?1, ?2, ?3, 0, 0)");
            check(row.bind(1, std::int64_t{shop + 1})
                      .bind(2, id)
                      .bind(3, std::int64_t{waiting(random)})
                      .run(),
                  "shop_updates");
        }
    }
}

// 70% leave in time (0.5 to 23 hours after the order), 25% run out, 5% leave unknown; what
// has not left by the last update still waits.
void fillOrders(SqlDatabase& db, std::mt19937_64& random) {
    std::uniform_int_distribution<std::int64_t> inDay(0, kDaySeconds - 1);
    std::uniform_int_distribution<std::int64_t> lag(0, kUpdateSeconds);
    std::uniform_int_distribution<std::int64_t> stay(1800, 23 * 3600);
    std::uniform_real_distribution<double> draw(0, 1);
    const std::string variants[] = {gbkToUtf8("5斤装"), gbkToUtf8("10斤装"), gbkToUtf8("礼盒装"),
                                    gbkToUtf8("尝鲜装")};
    std::int64_t serial = 0;
    for (int day = 0; day < kDays; ++day) {
        for (int shop = 0; shop < kShops; ++shop) {
            for (int k = 0; k < kOrdersPerShopDay; ++k) {
                const std::int64_t ordered = kFirstDay + day * kDaySeconds + inDay(random);
                const std::int64_t deadline = ordered + 24 * 3600;
                const double r = draw(random);
                std::int64_t left = r < 0.70 ? ordered + stay(random) : deadline + lag(random);
                const int outcome = r < 0.70 ? 1 : r < 0.95 ? 2 : 3;
                const bool waiting = left > kEnd;
                char number[40];
                std::snprintf(number, sizeof number, "2606%02d-%015lld", day % 100,
                              static_cast<long long>(++serial));
                SqlStatement& insert = db.cached(
                    "INSERT INTO orders(number, shop_id, group_id, goods_id, variant, order_time, "
                    "deadline, first_seen, seen_day, last_seen, left_at, left_day, outcome, wait) "
                    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?12, ?9, ?10, ?13, ?11, ?14)");
                const std::int64_t seen = ordered + lag(random);
                insert.bind(1, std::string_view(number))
                    .bind(2, std::int64_t{shop + 1})
                    .bind(3, std::to_string(1000000000000 + serial))
                    .bind(4, std::int64_t{shop * kGoodsPerShop + k % kGoodsPerShop + 1})
                    .bind(5, variants[k % 4])
                    .bind(6, outcome == 3 ? std::nullopt : std::optional<std::int64_t>(ordered))
                    .bind(7, outcome == 3 ? std::nullopt : std::optional<std::int64_t>(deadline))
                    .bind(8, seen)
                    .bind(9, waiting ? kEnd : left - lag(random))
                    .bind(10, waiting ? std::nullopt : std::optional<std::int64_t>(left))
                    .bind(11, std::int64_t{waiting ? 0 : outcome})
                    .bind(12, chinaDay(seen))
                    .bind(13, waiting ? std::nullopt : std::optional<std::int64_t>(chinaDay(left)))
                    .bind(14, !waiting && outcome == 1 ? std::optional<std::int64_t>(left - ordered)
                                                       : std::nullopt);
                check(insert.run(), "orders");
            }
        }
    }
}

}  // namespace

fs::path benchFolder() {
    const char* chosen = std::getenv("VELTRANE_JOURNAL_BENCH_DIR");
    return chosen != nullptr ? fs::path(chosen)
                             : fs::temp_directory_path() / "veltrane-journal-bench";
}

std::string shopName(int shop) {
    char name[32];
    std::snprintf(name, sizeof name, "店铺%03d", shop);
    return gbkToUtf8(name);
}

void check(const SqlStatus& status, const char* what) {
    if (status) {
        std::fprintf(stderr, "journal bench: %s: %s\n", what, status->message.c_str());
        std::exit(1);
    }
}

// The path (GBK) of the full journal, made when it is not there yet.
const std::string& fullJournal() {
    static const std::string path = [] {
        fs::create_directories(benchFolder());
        const std::string gbk = pathToGbk(benchFolder() / gbkToPath("订单历史.sqlite"));
        {
            JournalResult<OpenedJournal> opened = Journal::open(gbk);
            if (!opened) {
                std::fprintf(stderr, "journal bench: %s\n",
                             gbkToUtf8(journalFailureText(opened.failure())).c_str());
                std::exit(1);
            }
            SqlDatabase& db = opened->journal->database();
            SqlStatement mark = db.prepare("SELECT value FROM meta WHERE key = 'bench'");
            const bool filled = mark.step() && mark.text(0) == kFillMark;
            check(mark.finish(), "meta");
            if (!filled) {
                std::fprintf(stderr, "journal bench: making %s (once)\n", gbkToUtf8(gbk).c_str());
                check(db.exec("DELETE FROM orders; DELETE FROM shop_updates; DELETE FROM updates;"
                              "DELETE FROM goods; DELETE FROM shops; BEGIN;"),
                      "begin");
                std::mt19937_64 random(20261214);
                fillUpdates(db, random);
                fillOrders(db, random);
                SqlStatement& set = db.cached("INSERT OR REPLACE INTO meta VALUES('bench', ?1)");
                check(set.bind(1, std::string_view(kFillMark)).run(), "mark");
                check(db.exec("COMMIT; PRAGMA wal_checkpoint(TRUNCATE);"), "commit");
            }
        }
        return gbk;
    }();
    return path;
}

}  // namespace veltrane::bench

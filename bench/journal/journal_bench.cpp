// The order journal at the size of a large merchant: 180 days x 200 shops x 65 orders a day
// (2.34 million orders) and an update every 5 minutes (51,840 updates, 10.4 million shop rows).
//   - the 统计 page's reads (goal: ready in < 300 ms, < 50 MB added), each on a new
//     connection as the page's worker opens one: waiting orders over 7 days (all shops and
//     one shop), per day (all shops added up and per shop) and per goods over 30 days;
//   - `veltrane-tool history --days 180`;
//   - the file's size per million orders, and its split between tables and indexes;
//   - recordUpdate of one update of 200 shops x 65 waiting orders into that journal.
// The journal is made once (one transaction, prepared statements) under the temporary folder
// and kept for the next run; VELTRANE_JOURNAL_BENCH_DIR names another folder.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "journal/journal_figures.h"
#include "journal/order_journal.h"
#include "text/charset.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;

constexpr int kDays = 180;
constexpr int kShops = 200;
constexpr int kOrdersPerShopDay = 65;
constexpr int kGoodsPerShop = 8;
constexpr int kUpdateSeconds = 300;
constexpr std::int64_t kFirstDay = 1781366400;  // 2026-06-14 00:00 China time
constexpr std::int64_t kEnd = kFirstDay + kDays * kDaySeconds - 3600;  // the last update
constexpr const char* kFillMark = "bench-fill-6";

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

std::unique_ptr<Journal> openReader(const std::string& path) {
    JournalOptions options;
    options.create = false;
    JournalResult<OpenedJournal> opened = Journal::open(path, options);
    if (!opened) {
        std::fprintf(stderr, "journal bench: %s\n",
                     gbkToUtf8(journalFailureText(opened.failure())).c_str());
        std::exit(1);
    }
    return std::move(opened->journal);
}

// VmRSS (now) or VmHWM (the most so far) of this process, in kB.
long residentKb(const char* field = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
        }
    }
    return 0;
}

template <class T>
std::size_t ready(JournalResult<std::vector<T>> rows, benchmark::State& state) {
    if (!rows) {
        state.SkipWithError(gbkToUtf8(journalFailureText(rows.failure())).c_str());
        return 0;
    }
    return rows->size();
}

std::size_t tableRows(JournalResult<PeriodFigures> figures, benchmark::State& state) {
    if (!figures) {
        state.SkipWithError(gbkToUtf8(journalFailureText(figures.failure())).c_str());
        return 0;
    }
    return figures->byDay.size() + figures->byDayAndShop.size() + figures->byGoodsAndShop.size();
}

// The reads the page makes when it is shown, each on the worker's own new connection.
std::size_t readPage(const std::string& path, benchmark::State& state) {
    std::unique_ptr<Journal> journal = openReader(path);
    FigureQuery week = lastDays(7, kEnd);
    FigureQuery month = lastDays(30, kEnd);
    std::size_t rows = ready(waitingOverTime(*journal, week), state);
    week.shop = "店铺007";
    rows += ready(waitingOverTime(*journal, week), state);
    rows += tableRows(periodFigures(*journal, month), state);
    return rows;
}

void BM_PageReads30Days(benchmark::State& state) {
    const std::string& path = fullJournal();
    const long before = residentKb();
    sqlite3_int64 peak = 0;
    for (auto _ : state) {
        sqlite3_memory_highwater(1);
        benchmark::DoNotOptimize(readPage(path, state));
        peak = std::max(peak, sqlite3_memory_highwater(0));
    }
    state.counters["sqlite_peak_MB"] = static_cast<double>(peak) / 1e6;
    // Run alone (--benchmark_filter=Page) for the peak to be the page's own.
    state.counters["rss_peak_added_MB"] = static_cast<double>(residentKb("VmHWM:") - before) / 1e3;
}

void BM_Figures(benchmark::State& state) {
    const std::string& path = fullJournal();
    const int days = static_cast<int>(state.range(0));
    std::size_t rows = 0;
    for (auto _ : state) {
        std::unique_ptr<Journal> journal = openReader(path);
        rows = tableRows(periodFigures(*journal, lastDays(days, kEnd)), state);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_WaitingOverTime(benchmark::State& state) {
    const std::string& path = fullJournal();
    FigureQuery query = lastDays(static_cast<int>(state.range(0)), kEnd);
    if (state.range(1) != 0) {
        query.shop = "店铺007";
    }
    std::size_t points = 0;
    for (auto _ : state) {
        std::unique_ptr<Journal> journal = openReader(path);
        points = ready(waitingOverTime(*journal, query), state);
    }
    state.counters["points"] = static_cast<double>(points);
}

void BM_JournalSize(benchmark::State& state) {
    const std::string& path = fullJournal();
    std::unique_ptr<Journal> journal = openReader(path);
    SqlDatabase& db = journal->database();
    double orders = 0;
    for (auto _ : state) {
        SqlStatement count = db.prepare("SELECT count(*) FROM orders");
        orders = count.step() ? static_cast<double>(count.integer(0)) : 0;
        check(count.finish(), "count");
    }
    const double bytes = static_cast<double>(fs::file_size(gbkToPath(path)));
    state.counters["orders_M"] = orders / 1e6;
    state.counters["file_MB"] = bytes / 1e6;
    state.counters["MB_per_M_orders"] = bytes / 1e6 / (orders / 1e6);
    SqlStatement split = db.prepare(
        "SELECT CASE WHEN name IN ('shop_updates', 'updates', 'updates_by_time') THEN 'updates' "
        "WHEN name = 'orders' OR name LIKE 'sqlite_autoindex_orders%' THEN 'orders' "
        "WHEN name LIKE 'orders_%' THEN 'orders_indexes' ELSE 'rest' END, SUM(pgsize) "
        "FROM dbstat GROUP BY 1");
    while (split.step()) {
        state.counters[split.text(0) + "_MB"] = static_cast<double>(split.integer(1)) / 1e6;
    }
    check(split.finish(), "dbstat");
}

// One update of 200 shops: every shop lists its 65 waiting orders, one of which is new and
// one of last time's gone.
class UpdateFeed {
  public:
    JournalUpdate next() {
        JournalUpdate update;
        update.time = kEnd + (++round_) * kUpdateSeconds;
        for (int shop = 0; shop < kShops; ++shop) {
            JournalShop listed{utf8ToGbk(shopName(shop)), ShopListing::kComplete, 65, 0, {}};
            for (int k = 0; k < 65; ++k) {
                const std::int64_t serial = round_ + k;
                JournalOrder order;
                order.number = "B" + std::to_string(shop) + "-" + std::to_string(serial);
                order.group = std::to_string(2000000000000 + serial);
                order.goods = std::to_string(600000000 + shop * 100 + serial % kGoodsPerShop) +
                              "[应季水果礼盒 " + std::to_string(serial % kGoodsPerShop) + "]";
                order.variant = "礼盒装";
                order.orderTime = update.time - 3600;
                order.deadline = update.time + 20 * 3600;
                listed.orders.push_back(std::move(order));
            }
            update.shops.push_back(std::move(listed));
        }
        return update;
    }

  private:
    std::int64_t round_ = 0;
};

void BM_RecordUpdate200Shops(benchmark::State& state) {
    const fs::path copy = benchFolder() / gbkToPath("订单历史-写.sqlite");
    fs::remove(copy);
    fs::copy_file(gbkToPath(fullJournal()), copy);
    JournalResult<OpenedJournal> opened = Journal::open(pathToGbk(copy));
    if (!opened) {
        state.SkipWithError("the copy does not open");
        return;
    }
    UpdateFeed feed;
    opened->journal->recordUpdate(feed.next());  // 65 waiting orders per shop from here on
    std::size_t added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const JournalUpdate update = feed.next();
        state.ResumeTiming();
        JournalResult<RecordedUpdate> recorded = opened->journal->recordUpdate(update);
        if (!recorded) {
            state.SkipWithError(gbkToUtf8(journalFailureText(recorded.failure())).c_str());
            break;
        }
        added += recorded->newNumbers.size();
    }
    state.counters["new_per_update"] =
        static_cast<double>(added) / static_cast<double>(state.iterations());
    opened->journal.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(copy.string() + suffix);
    }
}

BENCHMARK(BM_JournalSize)->Iterations(1);
BENCHMARK(BM_PageReads30Days)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_WaitingOverTime)
    ->ArgsProduct({{1, 7}, {0, 1}})
    ->ArgNames({"days", "one_shop"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Figures)
    ->ArgName("days")
    ->Arg(1)
    ->Arg(7)
    ->Arg(30)
    ->Arg(180)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordUpdate200Shops)->Unit(benchmark::kMillisecond)->MinTime(5);

}  // namespace
}  // namespace veltrane

BENCHMARK_MAIN();

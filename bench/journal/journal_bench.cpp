// The order journal at the size of a large merchant (bench/journal/full_journal.h).
//   - the 统计 page's reads (goal: ready in < 300 ms, < 50 MB added), each on a new
//     connection as the page's worker opens one: waiting orders over 7 days (all shops and
//     one shop), per day (all shops added up and per shop) and per goods over 30 days;
//   - `veltrane-tool history --days 180`;
//   - the file's size per million orders, and its split between tables and indexes;
//   - recordUpdate of one update of 200 shops x 65 waiting orders into that journal.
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

#include "full_journal.h"
#include "journal/journal_figures.h"
#include "journal/order_journal.h"
#include "text/charset.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using namespace bench;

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

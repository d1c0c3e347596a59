// bench_stats_page: the page 统计 over the journal of a large merchant (180 days x 200 shops x
// 65 orders a day, bench/journal/full_journal.h). Goals: ready to show in < 300 ms, < 50 MB
// added.
//   ready      from reload() to the page showing the read (the reader thread opens the
//              journal, reads the waiting orders and the period's figures and makes the
//              series; the GUI thread hands them to the charts and the table), per period
//              (今天, 7天, 30天) for every shop and for one; wall time, as the user waits it
//   load       the reader thread's part alone (loadStats), on the calling thread
//   drawn      the page painted once more with what it shows (a grab of the whole page)
//   memory     resident memory added by the page once it has shown 30 days of every shop
//              (rss_added_MB), and the highest it went meanwhile (peak_added_MB), in a
//              process that has already drawn text in the window's font, as the running
//              program has (its CJK font is mapped once for the whole program). Run it alone
//              (--benchmark_filter=Memory): memory freed by the benchmarks before it would be
//              reused and hide what the page takes.
// The platform is whatever QT_QPA_PLATFORM says (offscreen when unset).
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QSignalBlocker>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/qt_text.h"
#include "app/stats_page.h"
#include "app/stats_table_model.h"
#include "app/ui_style.h"
#include "full_journal.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using namespace bench;

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::string(field).size()));
        }
    }
    return 0;
}

// Lets the peak resident size (VmHWM) start again from the current one.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A page on the full journal, looking at it from its last update.
std::unique_ptr<StatsPage> makePage() {
    auto page = std::make_unique<StatsPage>();
    page->setClock([] { return kEnd; });
    page->setJournalPath(fullJournal());
    page->resize(1248, 488);
    return page;
}

// Runs `start` and the event loop until the page shows a read.
void waitForRead(StatsPage& page, const std::function<void()>& start) {
    QEventLoop loop;
    const QMetaObject::Connection done =
        QObject::connect(&page, &StatsPage::shown, &loop, &QEventLoop::quit);
    start();
    loop.exec();
    QObject::disconnect(done);
}

// Chooses the period and the shop without reading; then reads.
void choose(StatsPage& page, int period, bool oneShop) {
    const StatsPageControls& c = page.controls();
    const QSignalBlocker quietPeriod(c.period);
    const QSignalBlocker quietShop(c.shop);
    c.period->setCurrentIndex(period);
    c.shop->setCurrentIndex(oneShop ? c.shop->findText(toQt(utf8ToGbk(shopName(7)))) : 0);
}

void BM_StatsPageReady(benchmark::State& state) {
    const int period = static_cast<int>(state.range(0));
    const bool oneShop = state.range(1) != 0;
    std::unique_ptr<StatsPage> page = makePage();
    waitForRead(*page, [&] { page->show(); });  // every shop first: the shop chooser fills
    choose(*page, period, oneShop);
    for (auto _ : state) {
        waitForRead(*page, [&] { page->reload(); });
    }
    state.counters["table_rows"] = page->tableModel().rowCount();
}

void BM_LoadStats(benchmark::State& state) {
    StatsRequest request;
    request.journalPath = fullJournal();
    request.period = static_cast<StatsPeriod>(state.range(0));
    if (state.range(1) != 0) {
        request.shop = utf8ToGbk(shopName(7));
    }
    request.now = kEnd;
    std::size_t rows = 0;
    for (auto _ : state) {
        const StatsData data = loadStats(request);
        if (data.failure) {
            state.SkipWithError(gbkToUtf8(journalFailureText(*data.failure)).c_str());
            break;
        }
        rows = data.table.size();
    }
    state.counters["table_rows"] = static_cast<double>(rows);
}

void BM_StatsPageDrawn(benchmark::State& state) {
    std::unique_ptr<StatsPage> page = makePage();
    waitForRead(*page, [&] { page->show(); });
    choose(*page, 2, false);
    waitForRead(*page, [&] { page->reload(); });
    for (auto _ : state) {
        benchmark::DoNotOptimize(page->grab());
    }
}

// Text drawn in the window's font, Chinese included: what the program has done before its
// page 统计 is first shown.
void drawTextOnce() {
    QLabel label(QStringLiteral(u"店铺登录 待团订单 软件设置 统计 0123456789"));
    label.setFont(windowFont());
    label.grab();
}

void BM_StatsPageMemory(benchmark::State& state) {
    fullJournal();
    drawTextOnce();
    for (auto _ : state) {
        const long before = statusKb("VmRSS:");
        resetPeak();
        // The page drawn empty (no journal yet): its widgets and charts alone.
        auto page = std::make_unique<StatsPage>();
        page->setClock([] { return kEnd; });
        page->resize(1248, 488);
        page->show();
        page->grab();
        const long drawnEmpty = statusKb("VmRSS:");
        waitForRead(*page, [&] { page->setJournalPath(fullJournal()); });
        choose(*page, 2, false);
        waitForRead(*page, [&] { page->reload(); });
        page->grab();
        const long after = statusKb("VmRSS:");
        state.counters["empty_page_MB"] = static_cast<double>(drawnEmpty - before) / 1e3;
        state.counters["rss_added_MB"] = static_cast<double>(after - before) / 1e3;
        state.counters["peak_added_MB"] = static_cast<double>(statusKb("VmHWM:") - before) / 1e3;
    }
}

BENCHMARK(BM_StatsPageReady)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"period", "one_shop"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK(BM_LoadStats)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"period", "one_shop"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);
BENCHMARK(BM_StatsPageDrawn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatsPageMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace veltrane

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    veltrane::bench::fullJournal();  // made before anything is measured
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

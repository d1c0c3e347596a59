// bench_app: the desktop program's start-up, its memory at rest and the time to show 10,000
// orders. Goals: window shown in under 0.5 s, under 150 MB at rest, 10,000 rows in under 0.3 s.
//
//   bench_app [--runs N]
//
// The bench starts the simulated back office (default scenario: four shops, 85 orders), lays
// out a data folder whose shops are logged in and whose store holds the orders, and runs each
// measurement in a fresh process of its own (the bench program itself, in a child mode), as
// the program would start:
//   start-up   process start (as the system records it) to the first paint of the main
//              window; also from main() on. The browser page is not created by the start-up.
//   at rest    VmRSS and VmHWM after the start-up thread has ended and the window has idled
//              for a second, before the browser page is opened.
//   10,000     a store of 10,000 orders: the reload on a worker up to the list painted with
//              all rows; and the window state's setOrderRows on the GUI thread up to painted.
// The platform is whatever QT_QPA_PLATFORM says (offscreen when unset and no display).
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/program.h"
#include "config/profile_file.h"
#include "config/shop_registry.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "net/shop_capture.h"
#include "orders/order_list.h"
#include "orders/order_record.h"
#include "orders/order_store_file.h"
#include "orders/order_update.h"
#include "qr/qr_module.h"
#include "text/charset.h"
#include "tools/sim/sim_server.h"

namespace veltrane {
namespace {

constexpr int kManyOrders = 10000;

// Seconds since the process started, as the system records the start (clock-tick resolution).
double secondsSinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    // Field 22 (starttime), counted after the command name in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 - started;
}

std::map<std::string, long> memoryKb() {
    std::map<std::string, long> kb;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            for (const char* key : {"VmRSS", "VmHWM"}) {
                if (line.startsWith(key)) {
                    kb[key] = line.mid(static_cast<int>(std::strlen(key)) + 1)
                                  .trimmed()
                                  .split(' ')[0]
                                  .toLong();
                }
            }
        }
    }
    return kb;
}

// Notes the first paint of a widget.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget* widget) { widget->installEventFilter(this); }
    bool seen = false;
    double sinceProcessStart = 0;
    qint64 sinceMainMs = 0;
    QElapsedTimer* mainClock = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint) {
            seen = true;
            sinceProcessStart = secondsSinceProcessStart();
            sinceMainMs = mainClock->elapsed();
        }
        return QObject::eventFilter(watched, event);
    }
};

bool waitFor(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}

// ---- child: one start of the program ------------------------------------------------------

int startupChild(const std::string& dataDirectory, QElapsedTimer& mainClock) {
    qr::setUpQrGlobals();
    qr::startQrModule();
    Program program(dataDirectory);
    FirstPaint paint(&program.window());
    paint.mainClock = &mainClock;
    program.start();
    if (!waitFor([&] { return paint.seen; }, 10000) ||
        !waitFor([&] { return program.window().controls().countdownTimer->isActive(); }, 30000)) {
        std::fprintf(stderr, "bench_app: the start-up did not end\n");
        return 1;
    }
    QTest::qWait(1000);  // at rest
    const auto rest = memoryKb();
    std::printf(
        "shown_s=%.3f shown_main_ms=%lld rss_kb=%ld hwm_kb=%ld browser_made=%d shops=%d "
        "orders=%d\n",
        paint.sinceProcessStart, static_cast<long long>(paint.sinceMainMs), rest.at("VmRSS"),
        rest.at("VmHWM"), program.window().browserWidget() != nullptr,
        program.window().shopModel().rowCount(), program.window().orderModel().rowCount());
    return program.finish() ? 0 : 1;
}

// ---- child: the browser page opened (for comparison with the figure at rest) ---------------

int browserChild(const std::string& dataDirectory) {
    qr::setUpQrGlobals();
    qr::startQrModule();
    Program program(dataDirectory);
    const MainWindowControls& c = program.window().controls();
    program.start();
    if (!waitFor([&] { return c.countdownTimer->isActive(); }, 30000)) {
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    c.addShop->click();
    const QString home = c.addressBar->text();
    waitFor(
        [&] {
            return program.browser().view() != nullptr &&
                   program.browser().view()->currentUrl().toString() == home;
        },
        30000);
    const qint64 openedMs = clock.elapsed();
    QTest::qWait(3000);  // the page loads and draws
    const auto opened = memoryKb();
    std::printf("browser_open_ms=%lld browser_rss_kb=%ld\n", static_cast<long long>(openedMs),
                opened.at("VmRSS"));
    return program.finish() ? 0 : 1;
}

// ---- child: 10,000 orders -----------------------------------------------------------------

void writeManyOrders(const AppPaths& paths) {
    std::vector<OrderRecord> records;
    for (int i = 0; i < kManyOrders; ++i) {
        OrderRecord record;
        record.shopName = "小鹿生鲜旗舰店";
        record.orderSn = "240610-" + std::to_string(100000000000000LL + i);
        record.variant = "白色 标准版";
        record.goods = std::to_string(33392795949LL + i % 150) + "[无线蓝牙耳机 降噪超长续航]";
        record.groupId = std::to_string(1913249924361276LL + i);
        record.time = std::to_string(1717999496 - i * 7);
        record.receiver = joinReceiverBlock(
            {"朱芳", "174****8329", "江苏省", "苏州市", "吴中区", "解放路424号阳光花园26栋2304室"});
        records.push_back(record);
    }
    writeOrderRecords(paths.orderStorePath, records);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

int listChild(const std::string& dataDirectory) {
    qr::setUpQrGlobals();
    qr::startQrModule();
    Program program(dataDirectory);
    program.start();
    MainWindow& window = program.window();
    QTreeView* list = window.controls().orderList;
    if (!waitFor([&] { return window.controls().countdownTimer->isActive(); }, 60000)) {
        return 1;
    }
    window.navigateTo(Page::kOrders);
    QTest::qWait(200);

    // The reload on a worker (the menu's and the button's way) until the list shows the rows.
    std::vector<double> reload;
    for (int run = 0; run < 5; ++run) {
        program.state().setOrderRows({});
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        startOrderListReload(program.context());
        waitFor([&] { return window.orderModel().rowCount() == kManyOrders; }, 60000);
        list->viewport()->repaint();
        reload.push_back(clock.nsecsElapsed() / 1e6);
    }

    // The rows handed to the window on the GUI thread until painted.
    const std::vector<OrderRow> rows = program.state().orderRows();
    std::vector<double> show;
    for (int run = 0; run < 5; ++run) {
        program.state().setOrderRows({});
        list->viewport()->repaint();
        std::vector<OrderRow> copy = rows;
        QElapsedTimer clock;
        clock.start();
        program.state().setOrderRows(std::move(copy));
        list->viewport()->repaint();
        show.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("reload_ms=%.1f show_ms=%.1f rows=%d\n", median(reload), median(show),
                window.orderModel().rowCount());
    return program.finish() ? 0 : 1;
}

// ---- parent -------------------------------------------------------------------------------

// A data folder with the simulator's shops logged in and their orders stored.
std::string prepareFolder(sim::SimServer& server, const std::string& name, bool manyOrders) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("veltrane-bench-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    const std::string dataDirectory = pathToGbk(folder);
    const AppPaths paths = prepareDataDirectory(dataDirectory).paths;
    createOrderStoreIfMissing(paths.orderStorePath);
    for (const char* key : {"商家后台", "移动商城", "计数页面"}) {
        writeProfileValue(paths.settingsPath, "服务地址", key, server.baseAddress());
    }
    MemoryWindowState window;
    FakeServices fakes;
    AppContext context(window, fakes.services());
    context.setPaths(paths);
    for (const std::string& shop : server.shopNames()) {
        storeCapturedShop(context, utf8ToGbk(server.login(shop)));
    }
    reloadShopList(context);
    window.setText(TextControl::kUpdateInterval, "5");
    runOrderUpdate(context);
    if (manyOrders) {
        writeManyOrders(paths);
    }
    return dataDirectory;
}

std::map<std::string, double> parseFigures(const QByteArray& output) {
    std::map<std::string, double> figures;
    for (const QByteArray& pair : output.trimmed().split(' ')) {
        const int eq = pair.indexOf('=');
        if (eq > 0) {
            figures[pair.left(eq).toStdString()] = pair.mid(eq + 1).toDouble();
        }
    }
    return figures;
}

std::map<std::string, double> runChild(const QString& mode, const std::string& folder) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {mode, QString::fromStdString(gbkToUtf8(folder))});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        std::fprintf(stderr, "bench_app: %s failed\n", qPrintable(mode));
        return {};
    }
    return parseFigures(child.readAllStandardOutput());
}

int parent(int runs) {
    sim::SimServer server;
    if (server.start(sim::SimConfig{}).empty()) {
        std::fprintf(stderr, "bench_app: %s\n", server.lastError().c_str());
        return 1;
    }
    const std::string startupFolder = prepareFolder(server, "startup", false);
    std::vector<std::map<std::string, double>> starts;
    for (int i = 0; i < runs; ++i) {
        starts.push_back(runChild(QStringLiteral("--startup-child"), startupFolder));
        if (starts.back().empty()) {
            return 1;
        }
    }
    const auto figure = [&](const char* key) {
        std::vector<double> values;
        for (const auto& run : starts) {
            values.push_back(run.at(key));
        }
        std::sort(values.begin(), values.end());
        return values;
    };
    const auto shown = figure("shown_s");
    const auto shownMain = figure("shown_main_ms");
    const auto rss = figure("rss_kb");
    const auto hwm = figure("hwm_kb");
    std::printf("platform: %s, %d runs, %g shops, %g orders at start\n",
                qPrintable(QGuiApplication::platformName()), runs, starts[0].at("shops"),
                starts[0].at("orders"));
    std::printf(
        "start-up, process start to window painted: median %.0f ms (min %.0f, max %.0f)"
        "   goal < 500 ms\n",
        shown[shown.size() / 2] * 1000, shown.front() * 1000, shown.back() * 1000);
    std::printf("start-up, main() to window painted:        median %.0f ms\n",
                shownMain[shownMain.size() / 2]);
    std::printf(
        "memory at rest (browser not made: %s):  VmRSS %.1f MB, VmHWM %.1f MB"
        "   goal < 150 MB\n",
        figure("browser_made").back() == 0 ? "yes" : "NO", rss[rss.size() / 2] / 1024,
        hwm.back() / 1024);

    const auto browser = runChild(QStringLiteral("--browser-child"), startupFolder);
    if (!browser.empty()) {
        std::printf(
            "for comparison, after the browser page is opened: VmRSS %.1f MB "
            "(this process; the engine's helper processes come on top)\n",
            browser.at("browser_rss_kb") / 1024);
    }

    const std::string listFolder = prepareFolder(server, "list", true);
    const auto list = runChild(QStringLiteral("--list-child"), listFolder);
    if (list.empty()) {
        return 1;
    }
    std::printf(
        "10,000 orders, rows handed to the window to painted: median %.1f ms"
        "   goal < 300 ms\n",
        list.at("show_ms"));
    std::printf("10,000 orders, reload from the store on a worker to painted: median %.1f ms\n",
                list.at("reload_ms"));
    for (const std::string& folder : {startupFolder, listFolder}) {
        std::filesystem::remove_all(gbkToPath(folder));
    }
    return 0;
}

}  // namespace
}  // namespace veltrane

int main(int argc, char** argv) {
    QElapsedTimer mainClock;
    mainClock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList args = QApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--startup-child")) {
        return veltrane::startupChild(veltrane::utf8ToGbk(args[2].toStdString()), mainClock);
    }
    if (args.size() == 3 && args[1] == QLatin1String("--browser-child")) {
        return veltrane::browserChild(veltrane::utf8ToGbk(args[2].toStdString()));
    }
    if (args.size() == 3 && args[1] == QLatin1String("--list-child")) {
        return veltrane::listChild(veltrane::utf8ToGbk(args[2].toStdString()));
    }
    int runs = 5;
    if (args.size() == 3 && args[1] == QLatin1String("--runs")) {
        runs = std::max(1, args[2].toInt());
    } else if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench_app [--runs N]\n");
        return 2;
    }
    return veltrane::parent(runs);
}

// app_screenshots OUT_DIR: pictures of every page of the main window, of the QR window (default
// and enlarged), of a new-order notification and of a page of the QR sheet (made with
// pdftoppm), for the README, checked by eye. Runs the program in-process against the simulated
// back office (default scenario, orders of the last day) in a temp data folder: the shops
// logged in, two updates with two new orders between them, then each page. The page 统计
// shows a week of order history written into the journal beforehand.
// Run it under xvfb-run (or any display); QT_QPA_PLATFORM=offscreen works as well.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>

#include <unistd.h>

#include "app/notice_popup.h"
#include "app/program.h"
#include "app/qr_sheet.h"
#include "app/qr_sheet_command.h"
#include "app/qr_window.h"
#include "app/settings_page.h"
#include "app/stats_page.h"
#include "app/time_left_sorting.h"
#include "config/login_seal.h"
#include "config/profile_file.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "journal/journal_file.h"
#include "journal/order_journal.h"
#include "net/shop_capture.h"
#include "orders/order_list.h"
#include "push/push_clock.h"
#include "push/push_paths.h"
#include "push/robot_admin.h"
#include "text/charset.h"
#include "tools/sim/sim_server.h"

namespace veltrane {
namespace {

bool waitFor(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}

// Logs the simulator's shops in and stores them; a shop whose login the back office refuses
// is stored anyway, so that the online check shows it expired.
void registerShops(sim::SimServer& server, const std::string& dataDirectory) {
    MemoryWindowState window;
    FakeServices fakes;
    AppContext context(window, fakes.services());
    context.setPaths(prepareDataDirectory(dataDirectory).paths);
    for (const std::string& name : server.shopNames()) {
        const std::string cookies = utf8ToGbk(server.login(name));
        if (!storeCapturedShop(context, cookies)) {
            const std::string section = utf8ToGbk(name);
            const std::string registry = context.shopRegistryPath();
            writeProfileValue(registry, section, "店铺编号",
                              std::to_string(server.shop(name)->mallId));
            writeProfileValue(registry, section, "登录缓存",
                              sealLoginCache(cookies, loginCacheKey(context.settingsPath())));
            writeProfileValue(registry, section, "更新时间", "2024/06/10 09:30:00");
        }
    }
}

// A week of history in the journal, up to `end`: an update every half hour; each shop gets
// orders through the day, most in the afternoon; three in four fill (or are cancelled) in time,
// a quarter run out at their deadline; the last shop's listing fails for a few hours on the
// third day.
void writeWeekOfHistory(const std::string& journalPath, const std::vector<std::string>& shops,
                        std::int64_t end) {
    struct Planned {
        JournalOrder order;
        std::int64_t leaves;
    };
    constexpr std::int64_t kStep = 1800;
    constexpr std::int64_t kWeek = 7 * 86400;
    const char* goods[] = {"6010001[加厚珊瑚绒毛毯]", "6010002[应季水果礼盒]",
                           "6010003[儿童保温杯]", "6010004[家用收纳箱]"};
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> draw(0, 1);
    std::vector<std::vector<Planned>> planned(shops.size());
    for (std::size_t s = 0; s < shops.size(); ++s) {
        const double busy = 1.0 + 0.5 * static_cast<double>(s);
        int serial = 0;
        for (std::int64_t t = end - kWeek - 86400; t < end; t += 600) {
            const int hour = static_cast<int>(((t + kChinaUtcOffset) % 86400) / 3600);
            const double rate = (hour >= 13 && hour <= 22 ? 0.55 : hour >= 8 ? 0.3 : 0.05) * busy;
            if (draw(random) >= rate) {
                continue;
            }
            JournalOrder order;
            order.number = "2612" + std::to_string(s) + "-" + std::to_string(100000 + ++serial);
            order.group = std::to_string(9100000000000 + serial);
            order.goods = goods[(serial + static_cast<int>(s)) % 4];
            order.orderTime = t;
            order.deadline = t + 86400;
            const double fate = draw(random);
            const std::int64_t leaves =
                fate < 0.75 ? t + 1800 + static_cast<std::int64_t>(draw(random) * 18 * 3600)
                            : *order.deadline;
            planned[s].push_back(Planned{std::move(order), leaves});
        }
    }
    JournalResult<OpenedJournal> opened = Journal::open(journalPath);
    if (!opened) {
        std::fprintf(stderr, "app_screenshots: no journal\n");
        return;
    }
    for (std::int64_t t = end - kWeek; t <= end; t += kStep) {
        JournalUpdate update;
        update.time = t;
        for (std::size_t s = 0; s < shops.size(); ++s) {
            JournalShop shop{shops[s], ShopListing::kComplete, 0, 0, {}};
            for (const Planned& p : planned[s]) {
                if (*p.order.orderTime <= t && p.leaves > t) {
                    shop.orders.push_back(p.order);
                }
            }
            shop.waiting = static_cast<int>(shop.orders.size());
            const std::int64_t sinceStart = t - (end - kWeek);
            if (s + 1 == shops.size() && sinceStart > 2 * 86400 &&
                sinceStart < 2 * 86400 + 4 * 3600) {
                shop.listing = ShopListing::kListingFailed;
            }
            update.shops.push_back(std::move(shop));
        }
        opened->journal->recordUpdate(update);
    }
}

// The notifications the program drew itself (no tray under Xvfb), newest last.
std::vector<NoticePopup*> notices() {
    std::vector<NoticePopup*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* popup = qobject_cast<NoticePopup*>(w); popup != nullptr && popup->isVisible()) {
            found.push_back(popup);
        }
    }
    return found;
}

void closeNotices() {
    for (NoticePopup* popup : notices()) {
        popup->close();
    }
    QApplication::processEvents();
}

void save(QWidget* widget, const QString& file) {
    QApplication::processEvents();
    if (!widget->grab().save(file)) {
        std::fprintf(stderr, "app_screenshots: cannot write %s\n", qPrintable(file));
    } else {
        std::printf("%s\n", qPrintable(file));
    }
}

int run(const QString& out) {
    QDir().mkpath(out);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("veltrane-shots-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "db");
    const std::string dataDirectory = pathToGbk(folder);

    // Orders of the last day, so that the list shows time left, warnings and expired ones.
    const std::int64_t now = currentUnixTime();
    sim::SimConfig config;
    config.baseTime = now - 21 * 3600;
    sim::SimServer server;
    const std::string base = server.start(config);
    if (base.empty()) {
        std::fprintf(stderr, "app_screenshots: %s\n", server.lastError().c_str());
        return 1;
    }
    const std::string settings = makeAppPaths(dataDirectory).settingsPath;
    for (const char* key : {"商家后台", "移动商城", "计数页面"}) {
        writeProfileValue(settings, "服务地址", key, base);
    }
    writeProfileValue(settings, "综合配置", "更新间隔", "10");
    writeProfileValue(settings, "综合配置", "更新特征", "测试");
    writeProfileValue(settings, "综合配置", "更新提示", "真");
    registerShops(server, dataDirectory);
    // A robot of the simulator's, tried once, for the settings page's list.
    const PushPaths push = pushPathsIn(dataDirectory);
    addRobot(push, "值班群",
             base + "/cgi-bin/webhook/send?key=3f9c1a52-8d47-4e0b-b6a1-5c2e7d9f0a14",
             RobotKind::kWeCom, "");
    SystemPushClock pushClock;
    checkRobot(push, "值班群", pushClock, RobotPostOptions{});
    std::vector<std::string> shopNames;
    for (const std::string& name : server.shopNames()) {
        shopNames.push_back(utf8ToGbk(name));
    }
    writeWeekOfHistory(orderJournalPath(makeAppPaths(dataDirectory)), shopNames, now - 600);

    int result = 0;
    {
        Program program(dataDirectory);
        MainWindow& window = program.window();
        const MainWindowControls& c = window.controls();
        program.start();
        if (!waitFor([&] { return c.countdownTimer->isActive(); }, 30000)) {
            std::fprintf(stderr, "app_screenshots: the start-up did not end\n");
            return 1;
        }
        c.updateOrders->click();
        waitFor([&] { return window.orderModel().rowCount() > 0 && c.updateOrders->isEnabled(); },
                30000);
        closeNotices();
        // Two orders arrive at the first shop: the next update names them.
        const std::vector<std::string> shops = server.shopNames();
        for (int i = 0; i < 2; ++i) {
            sim::SimOrder order = server.shop(shops.front())->orders.at(0);
            order.orderSn = "991231-" + std::to_string(100000000000000 + i);
            order.groupOrderId = std::to_string(9000000000000000 + i);
            order.orderTime = now - 300 * (i + 1);
            order.goodsName = i == 0 ? gbkToUtf8("加厚珊瑚绒毛毯") : order.goodsName;
            server.addOrder(shops.front(), order);
        }
        const int before = window.orderModel().rowCount();
        c.updateOrders->click();
        waitFor(
            [&] { return window.orderModel().rowCount() > before && c.updateOrders->isEnabled(); },
            30000);
        if (waitFor([] { return !notices().empty(); }, 5000)) {
            save(notices().front(), out + QStringLiteral("/notification.png"));
        }
        closeNotices();
        QTest::qWait(1500);  // a tick or two of the countdown

        save(&window, out + QStringLiteral("/page0-shops.png"));

        window.navigateTo(Page::kOrders);
        for (int row : {1, 2, 4}) {
            program.state().setOrderChecked(row, true);
        }
        program.state().setCurrentOrderRow(2);
        save(&window, out + QStringLiteral("/page1-orders.png"));
        // Sorted by time left, most first (two clicks on its title): the new orders on top, bold.
        c.orderList->header()->sectionClicked(kTimeLeftColumn);
        c.orderList->header()->sectionClicked(kTimeLeftColumn);
        c.orderList->scrollToTop();
        save(&window, out + QStringLiteral("/page1-orders-by-time-left.png"));
        c.orderList->header()->sectionClicked(kTimeLeftColumn);  // back to store order

        // The sheet of the checked orders' codes, its first page as a picture.
        for (int row = 0; row < 12; ++row) {
            program.state().setOrderChecked(row, true);
        }
        const QString pdf = QDir(out).filePath(QStringLiteral("qr-sheet.pdf"));
        if (writeQrSheet(checkedOrderSheetEntries(program.context(), now), pdf,
                         orderTimeText(std::to_string(now)))) {
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-png"),
                               QStringLiteral("-singlefile"), pdf,
                               QDir(out).filePath(QStringLiteral("qr-sheet-page1"))});
            QFile::remove(pdf);
            std::printf("%s\n",
                        qPrintable(QDir(out).filePath(QStringLiteral("qr-sheet-page1.png"))));
        }
        program.state().setAllOrdersChecked(false);

        window.navigateTo(Page::kSettings);
        save(&window, out + QStringLiteral("/page2-settings.png"));
        QPushButton* advanced = c.settingsPage->controls().advancedToggle;
        advanced->click();
        save(&window, out + QStringLiteral("/page2-settings-advanced.png"));
        advanced->click();

        bool statsShown = false;
        QObject::connect(c.statsPage, &StatsPage::shown, [&] { statsShown = true; });
        window.navigateTo(Page::kStats);
        waitFor([&] { return statsShown; }, 30000);
        save(&window, out + QStringLiteral("/page4-stats.png"));

        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* qr = qobject_cast<QrWindow*>(w); qr != nullptr && qr->isVisible()) {
                    poll.stop();
                    QTest::qWait(300);
                    save(qr, out + QStringLiteral("/qr-window.png"));
                    qr->resize(520, 547);  // the code is drawn anew at the larger size
                    QTest::qWait(300);
                    save(qr, out + QStringLiteral("/qr-window-large.png"));
                    qr->reject();
                }
            }
        });
        poll.start();
        for (QAction* action : c.orderMenu->actions()) {
            if (action->text() == QStringLiteral(u"显示当前订单分享二维码")) {
                action->trigger();
            }
        }

        c.addShop->click();
        const QString home = QString::fromStdString(base + "/home");
        waitFor([&] { return c.addressBar->text() == home; }, 30000);
        QTest::qWait(3000);  // the page draws
        save(&window, out + QStringLiteral("/page3-browser.png"));

        result = program.finish() ? 0 : 1;
    }
    server.stop();
    std::filesystem::remove_all(folder);
    return result;
}

}  // namespace
}  // namespace veltrane

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        std::fprintf(stderr, "usage: app_screenshots OUT_DIR\n");
        return 2;
    }
    return veltrane::run(QString::fromLocal8Bit(argv[1]));
}

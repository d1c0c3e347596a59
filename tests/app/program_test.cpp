// The running program on the real window, against the simulated back office: the start-up,
// the buttons, menus, labels and edit boxes wired to their commands, the threads they run on,
// the QR window and the ways the program ends.
#include "app/program.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/click_label.h"
#include "app/notice_popup.h"
#include "app/qr_window.h"
#include "app/qt_text.h"
#include "app/settings_page.h"
#include "config/profile_file.h"
#include "data_folder.h"
#include "links/share_link.h"
#include "orders/order_record.h"
#include "orders/order_store_file.h"
#include "orders/order_time_left.h"
#include "qr/qr_error.h"
#include "qt_test_env.h"
#include "tests/qr/qr_samples.h"
#include "text/pending_input.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::clickButton;
using testing::DataFolder;
using testing::waitUntil;
using testing::whenBoxShown;

constexpr long long kDeerMall = 445566778;
// The longest wait for a state the program reaches by itself (a loaded machine is slow).
constexpr int kStateMs = 30000;

// The text of the one QR symbol in the picture, if zbar finds one.
std::optional<std::string> decodeQr(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_Grayscale8);
    qr::testing::GreyImage grey{image.width(), image.height(), {}};
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = image.constScanLine(y);
        grey.pixels.insert(grey.pixels.end(), line, line + image.width());
    }
    return qr::testing::decodeWithZbar(grey);
}

QAction* menuItem(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

template <typename W>
W* topLevel() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<W*>(w); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        base = folder.startSim({testing::shop("小鹿生鲜旗舰店", 3, kDeerMall),
                                testing::shop("云朵家居专营店", 2, 778899001)});
        folder.registerShops({"小鹿生鲜旗舰店", "云朵家居专营店"});
    }

    void TearDown() override {
        if (program) {
            EXPECT_TRUE(program->finish());
            program.reset();
        }
        // The notices outlive the program that drew them; the next test starts without.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* notice = qobject_cast<NoticePopup*>(w)) {
                notice->close();
            }
        }
    }

    // Starts the program and waits for the end of its start-up (the countdown ticks).
    void startProgram() {
        program = std::make_unique<Program>(folder.gbk());
        program->start();
        ASSERT_TRUE(waitUntil([&] { return c().countdownTimer->isActive(); }, kStateMs));
    }

    void updateOrders(int expectedRows) {
        c().updateOrders->click();
        ASSERT_TRUE(waitUntil(
            [&] { return program->window().orderModel().rowCount() == expectedRows; }, kStateMs));
    }

    const MainWindowControls& c() { return program->window().controls(); }

    // The link of the order list's row (store order), as the system browser gets it.
    QString shareLinkOfRow(int row) {
        const OrderRow order = *program->state().orderRow(row);
        return toQt(shareLinkFor(base, folder.profileValue("店铺.cfg", order.shopName, "店铺编号"),
                                 order.groupId));
    }

    DataFolder folder;
    std::string base;
    std::unique_ptr<Program> program;
};

TEST_F(ProgramTest, StartupFillsTheWindowAndStartsTheTimers) {
    startProgram();
    EXPECT_EQ(program->window().frameGeometry().size(), QSize(1269, 550));
    EXPECT_EQ(program->window().shopModel().rowCount(), 2);
    EXPECT_EQ(c().shopNavigation->text(), u"店铺登录[2/2]"_s);
    EXPECT_EQ(c().countdownTimer->interval(), 1000);
    EXPECT_GT(program->context().countdownSeconds.load(), 290);  // 5 minutes, ticking
    EXPECT_LE(program->context().countdownSeconds.load(), 300);
    EXPECT_TRUE(c().onlineCheckTimer->isActive());
    EXPECT_EQ(c().onlineCheckTimer->interval(), 300000);
    EXPECT_EQ(c().addressBar->text(), QString::fromStdString(base + "/home"));
    EXPECT_EQ(c().updateInterval->text(), u"5"_s);
    EXPECT_FALSE(c().usageCounter->text().contains(u"获取数据失败"_s));
    // The browser page is made only when it is first shown.
    EXPECT_EQ(program->window().browserWidget(), nullptr);
    // The data folder in use shows in the tray icon's tip and the settings page's tip.
    const QString folderLine = u"数据目录: "_s + toQt(folder.gbk());
    EXPECT_EQ(program->window().trayIcon().toolTip(),
              u"点击可以显示运行[Veltrane]\n"_s + folderLine);
    EXPECT_EQ(c().settingsPage->toolTip(), folderLine);
    EXPECT_EQ(c().settingsPage->controls().dataFolder->text(), toQt(folder.gbk()));
}

TEST_F(ProgramTest, TheUpdateButtonBringsTheOrdersAndTheCountersIn) {
    startProgram();
    updateOrders(5);
    // Rows, counter label and stored counters each reach their place on their own turn.
    EXPECT_TRUE(
        waitUntil([&] { return c().orderNavigation->text() == u"待团订单[5/5]"_s; }, kStateMs))
        << c().orderNavigation->text().toStdString();
    EXPECT_TRUE(waitUntil(
        [&] { return folder.profileValue("店铺.cfg", "小鹿生鲜旗舰店", "等待成团") == "3"; },
        kStateMs));
    ASSERT_TRUE(waitUntil([&] { return c().updateOrders->isEnabled(); }, kStateMs));
    EXPECT_TRUE(c().countdownTimer->isActive());
}

TEST_F(ProgramTest, AFailedUpdateTurnsTheCountdownLineIntoAWarningWhoseTipNamesTheShops) {
    startProgram();
    EXPECT_TRUE(
        waitUntil([&] { return c().countdown->text().startsWith(u"距离自动更新"_s); }, kStateMs));
    sim::SimFault down;
    down.status = 503;
    folder.sim().setFault(sim::SimEndpoint::OrderList, down);
    c().updateOrders->click();
    const QString failed = u"上次更新 2 个店铺失败, "_s;
    ASSERT_TRUE(waitUntil([&] { return c().countdown->text().startsWith(failed); }, kStateMs))
        << c().countdown->text().toStdString();
    EXPECT_TRUE(c().countdown->text().endsWith(u" 秒后重试"_s));
    EXPECT_EQ(c().countdown->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    const QString tip = c().countdown->toolTip();
    EXPECT_TRUE(
        tip.contains(u"上次更新 2 个店铺失败: 小鹿生鲜旗舰店(服务器), 云朵家居专营店(服务器)"_s))
        << tip.toStdString();
    EXPECT_EQ(c().shopList->toolTip(), tip);

    // The next update that goes through brings the countdown back.
    folder.sim().clearFaults();
    c().updateOrders->click();
    ASSERT_TRUE(waitUntil(
        [&] { return c().countdown->text().startsWith(u"距离自动更新订单倒计时: "_s); }, kStateMs))
        << c().countdown->text().toStdString();
    EXPECT_EQ(c().countdown->toolTip(), QString());
}

TEST_F(ProgramTest, TheOnlineCheckEndsWithItsResultLine) {
    startProgram();
    // The start-up's own check has its line too.
    ASSERT_TRUE(waitUntil([&] { return !c().checkResult->text().isEmpty(); }, kStateMs));
    EXPECT_TRUE(c().checkResult->text().endsWith(u": 有效 2, 已失效 0, 未连通 0"_s))
        << c().checkResult->text().toStdString();

    sim::SimFault gone;
    gone.reset = true;
    gone.times = 1;  // one of the two shops gets no answer
    folder.sim().setFault(sim::SimEndpoint::MallInfo, gone);
    c().checkResult->clear();
    QTest::mouseClick(c().checkOnline, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !c().checkResult->text().isEmpty(); }, kStateMs));
    EXPECT_TRUE(QRegularExpression(u"^在线检测 \\d\\d:\\d\\d: 有效 1, 已失效 0, 未连通 1$"_s)
                    .match(c().checkResult->text())
                    .hasMatch())
        << c().checkResult->text().toStdString();
    EXPECT_EQ(c().checkResult->palette().color(QPalette::WindowText), QColor(255, 0, 0));
}

TEST_F(ProgramTest, AnUpdateThatReachesTheShopsTakesThemOffTheChecksWarning) {
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return !c().checkResult->text().isEmpty(); }, kStateMs));
    sim::SimFault down;
    down.status = 503;
    folder.sim().setFault(sim::SimEndpoint::MallInfo, down);
    c().checkResult->clear();
    QTest::mouseClick(c().checkOnline, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !c().checkResult->text().isEmpty(); }, kStateMs));
    EXPECT_TRUE(c().checkResult->text().endsWith(u": 有效 0, 已失效 0, 未连通 2"_s))
        << c().checkResult->text().toStdString();

    folder.sim().clearFaults();  // the back office is back: the next update lists both shops
    updateOrders(5);
    ASSERT_TRUE(waitUntil(
        [&] { return c().checkResult->text().endsWith(u": 有效 2, 已失效 0, 未连通 0"_s); },
        kStateMs))
        << c().checkResult->text().toStdString();
    EXPECT_EQ(c().checkResult->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

TEST_F(ProgramTest, ANewWarningLimitColoursTheOrdersAtOnce) {
    startProgram();
    // Three orders placed an hour ago: 23 hours left of the default 24.
    std::vector<OrderRow> rows(3);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].number = std::to_string(i + 1);
        rows[i].placedAt = currentUnixTime() - 3600;
    }
    program->state().setOrderRows(rows);
    ASSERT_TRUE(refreshOrderTimeLeft(program->context()));
    const auto warned = [&] {
        int count = 0;
        for (const OrderRow& row : program->window().orderModel().rows()) {
            count += row.warn ? 1 : 0;
        }
        return count;
    };
    ASSERT_EQ(warned(), 0);

    program->window().navigateTo(Page::kSettings);
    auto* edit = c().settingsPage->findChild<QLineEdit*>(u"设置_提醒时限"_s);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, u"30"_s);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    // No waiting for the minute's count: the rows are coloured as the value is saved.
    EXPECT_EQ(folder.profileValue("设置.cfg", "综合配置", "提醒时限"), "30");
    EXPECT_EQ(warned(), 3);
}

TEST_F(ProgramTest, AClickOnTheNewOrderNoticeShowsTheWindowOnTheOrderPage) {
    startProgram();
    // The tray menu's 立即更新 starts the update, from the tray as the window is in it.
    program->window().showMinimized();
    ASSERT_TRUE(waitUntil([&] { return !program->window().isVisible(); }));
    QAction* updateNow = menuItem(program->window().trayIcon().contextMenu(), u"立即更新"_s);
    ASSERT_NE(updateNow, nullptr);
    updateNow->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return program->window().orderModel().rowCount() == 5; }, kStateMs));
    // No tray under the test platform: the program draws the notice.
    NoticePopup* notice = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            notice = topLevel<NoticePopup>();
            return notice != nullptr;
        },
        kStateMs));
    EXPECT_FALSE(program->window().isVisible());
    QTest::mouseClick(notice, Qt::LeftButton);
    EXPECT_TRUE(program->window().isVisible());
    EXPECT_FALSE(program->window().isMinimized());
    EXPECT_EQ(c().tabs->currentIndex(), 1);
    EXPECT_EQ(c().slideBar->x(), c().orderNavigation->x());
}

TEST_F(ProgramTest, ClosingDuringAnUpdateEndsWithinSecondsWithTheFilesIntact) {
    startProgram();
    sim::SimFault slow;
    slow.delayMs = 1500;
    folder.sim().setFault(sim::SimEndpoint::OrderDetail, slow);
    c().updateOrders->click();
    ASSERT_TRUE(waitUntil([&] { return folder.sim().visits(sim::SimEndpoint::OrderDetail) > 0; }));

    // A setting changed and not saved yet: the confirmed close saves it.
    program->state().setText(TextControl::kUpdateInterval, "8");
    ASSERT_EQ(folder.profileValue("设置.cfg", "综合配置", "更新间隔"), "5");
    QSignalSpy ended(program.get(), &Program::endRequested);
    whenBoxShown([](QMessageBox* box) { clickButton(box, u"是(&Y)"_s); });
    program->window().close();
    ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }));
    EXPECT_EQ(ended[0][0].toInt(), 0);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(program->finish(std::chrono::seconds(10)));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));

    OrderStoreFile store;
    ASSERT_TRUE(store.open(program->context().orderStorePath()));
    EXPECT_TRUE(store.count() == 0 || store.count() == 5) << store.count();
    store.close();
    EXPECT_EQ(folder.profileValue("设置.cfg", "综合配置", "更新间隔"), "8");
    EXPECT_EQ(folder.profileValue("店铺.cfg", "云朵家居专营店", "店铺编号"), "778899001");
}

TEST_F(ProgramTest, AReloadThatWaitsForTheStoreLeavesTheWindowResponsive) {
    startProgram();
    // Another thread holds the store span, as an update does while it writes.
    std::promise<void> held;
    std::promise<void> release;
    std::thread update([&] {
        OrderStoreFile store(&program->context().locks.orderStore);
        ASSERT_TRUE(store.open(program->context().orderStorePath()));
        ASSERT_TRUE(store.startReplacing(1));
        OrderRecord record;
        record.shopName = "小鹿生鲜旗舰店";
        record.orderSn = "240610-1";
        record.groupId = "987654321";
        record.time = "1571990017";
        store.append(record);
        held.set_value();
        release.get_future().wait();
        EXPECT_TRUE(store.finishReplacing());
    });
    held.get_future().wait();

    whenBoxShown([](QMessageBox* box) {
        EXPECT_EQ(box->text(), u"是否重新加载列表？"_s);
        clickButton(box, u"是(&Y)"_s);
    });
    menuItem(c().orderMenu, u"重新加载数据库待团订单"_s)->trigger();
    bool ticked = false;
    QTimer::singleShot(50, [&] { ticked = true; });
    EXPECT_TRUE(waitUntil([&] { return ticked; }, 2000));  // the GUI thread is not blocked
    EXPECT_EQ(program->window().orderModel().rowCount(), 0);

    release.set_value();
    update.join();
    EXPECT_TRUE(waitUntil([&] { return program->window().orderModel().rowCount() == 1; }));
}

TEST_F(ProgramTest, TheIntervalIsCheckedWhenItsEditBoxLosesTheFocus) {
    startProgram();
    QLineEdit* interval = c().updateInterval;
    const auto typeAndLeave = [&](const char* text) {
        interval->selectAll();
        QTest::keyClicks(interval, QString::fromLatin1(text));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(interval, &out);
    };
    QString notice;
    whenBoxShown([&](QMessageBox* box) {
        notice = box->text();
        clickButton(box, u"确定"_s);
    });
    typeAndLeave("3");
    EXPECT_EQ(notice, u"短时间内更新不能过于频繁,必须大于5分钟"_s);
    EXPECT_EQ(folder.profileValue("设置.cfg", "综合配置", "更新间隔"), "5");

    typeAndLeave("9");
    EXPECT_EQ(program->context().countdownSeconds.load(), 540);
    EXPECT_EQ(folder.profileValue("设置.cfg", "综合配置", "更新间隔"), "9");
}

TEST_F(ProgramTest, ThePreviewLabelPlaysTheChime) {
    startProgram();
    program->window().navigateTo(Page::kSettings);
    QTest::mouseClick(c().soundPreview, Qt::LeftButton);
    EXPECT_EQ(program->sound().starts(), 1);
}

TEST_F(ProgramTest, AnUpdateNamesItsNewOrdersAndTheSheetItemWantsCheckedOrders) {
    startProgram();
    updateOrders(5);
    // No tray under the test platform: the program draws the notification.
    NoticePopup* notice = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* popup = qobject_cast<NoticePopup*>(w); popup && popup->isVisible()) {
                    notice = popup;
                }
            }
            return notice != nullptr;
        },
        5000));
    EXPECT_EQ(notice->title(), u"新增待成团订单"_s);
    notice->close();

    QString text;
    whenBoxShown([&](QMessageBox* box) {
        text = box->text();
        clickButton(box, u"确定"_s);
    });
    menuItem(c().orderMenu, u"保存勾选订单二维码..."_s)->trigger();
    EXPECT_EQ(text, u"请先勾选需要保存二维码的订单!"_s);
}

TEST_F(ProgramTest, TheQrWindowShowsTheCurrentOrdersLink) {
    startProgram();
    updateOrders(5);
    program->state().setCurrentOrderRow(0);
    const OrderRow row = *program->state().orderRow(0);
    const std::string mallId = folder.profileValue("店铺.cfg", row.shopName, "店铺编号");
    const std::string link = shareLinkFor(base, mallId, row.groupId);

    QString title;
    QPoint centreOff;
    QString caption;
    QPixmap picture;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* window = topLevel<QrWindow>()) {
            poll.stop();
            title = window->windowTitle();
            centreOff =
                window->frameGeometry().center() - program->window().frameGeometry().center();
            caption = window->caption()->toolTip();
            EXPECT_EQ(window->pictureBox()->objectName(), u"图片框_二维码"_s);
            picture = window->pictureBox()->pixmap();
            window->reject();
        }
    });
    poll.start();
    menuItem(c().orderMenu, u"显示当前订单分享二维码"_s)->trigger();  // returns when it closes

    EXPECT_EQ(title, u"分享成团链接二维码"_s);
    EXPECT_LE(centreOff.manhattanLength(), 4);  // over the middle of the main window
    EXPECT_TRUE(
        caption.startsWith(toQt(row.shopName) + u"\n"_s + toQt(row.goods) + u"\n剩余时间："_s))
        << caption.toStdString();
    EXPECT_EQ(picture.size(), QSize(QrWindow::kDefaultPictureSide, QrWindow::kDefaultPictureSide));
    EXPECT_EQ(decodeQr(picture), link);
}

TEST_F(ProgramTest, CopyingTheCurrentLinkUsesTheSystemClipboard) {
    startProgram();
    updateOrders(5);
    program->state().setCurrentOrderRow(1);
    const OrderRow row = *program->state().orderRow(1);
    const std::string link =
        shareLinkFor(base, folder.profileValue("店铺.cfg", row.shopName, "店铺编号"), row.groupId);
    QString notice;
    whenBoxShown([&](QMessageBox* box) {
        notice = box->text();
        clickButton(box, u"确定"_s);
    });
    menuItem(c().orderMenu, u"复制单项选择单分享链接"_s)->trigger();
    EXPECT_EQ(notice, u"复制当前分享成团链接成功！"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), toQt(link));
}

// Receives the links handed to the system browser (QDesktopServices) instead of a browser.
class LinkCatcher : public QObject {
    Q_OBJECT

  public:
    LinkCatcher() { QDesktopServices::setUrlHandler(u"http"_s, this, "open"); }
    ~LinkCatcher() override { QDesktopServices::unsetUrlHandler(u"http"_s); }
    QStringList opened;

  public slots:
    void open(const QUrl& url) { opened << url.toString(); }
};

TEST_F(ProgramTest, ADoubleClickOnAnOrderOpensItsLinkOnlyAfterOk) {
    startProgram();
    updateOrders(5);
    program->window().navigateTo(Page::kOrders);
    const QString link = shareLinkOfRow(3);
    QTreeView* list = c().orderList;
    const QPoint onRow = list->visualRect(list->model()->index(3, 2)).center();

    for (const QString& answer : {u"取消"_s, u"确定"_s}) {
        LinkCatcher catcher;
        QString question;
        whenBoxShown([&](QMessageBox* box) {
            question = box->windowTitle() + u"|"_s + box->text();
            clickButton(box, answer);
        });
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onRow);
        EXPECT_EQ(question, u"打开分享成团链接|将打开当前订单的分享成团链接,是否继续?"_s);
        EXPECT_EQ(catcher.opened, answer == u"确定"_s ? QStringList{link} : QStringList{})
            << answer.toStdString();
    }
}

TEST_F(ProgramTest, AMinutesCountWhileADoubleClickAsksOpensThatOrderAndKeepsItChosen) {
    startProgram();
    updateOrders(5);
    program->window().navigateTo(Page::kOrders);
    const OrderRow row = *program->state().orderRow(3);
    const QString link = shareLinkOfRow(3);
    // The rows as a minute after the reload: their time left is out of date.
    program->state().updateOrderRows([](OrderRow& stale) {
        stale.timeLeft = "1时0分";
        return true;
    });

    QTreeView* list = c().orderList;
    const QPoint onRow = list->visualRect(list->model()->index(3, 2)).center();
    LinkCatcher catcher;
    bool counted = false;
    whenBoxShown([&](QMessageBox* box) {
        counted = refreshOrderTimeLeft(program->context());
        clickButton(box, u"确定"_s);
    });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_TRUE(counted);
    EXPECT_EQ(program->state().orderRow(3)->timeLeft, row.timeLeft);  // brought up to date
    EXPECT_EQ(catcher.opened, QStringList{link});
    EXPECT_EQ(program->state().currentOrderRow(), 3);
    EXPECT_EQ(list->currentIndex().row(), 3);
    EXPECT_TRUE(list->selectionModel()->isRowSelected(3));
}

TEST_F(ProgramTest, TheGoodsComboTheFilterBoxAndItsButtonNarrowTheList) {
    startProgram();
    updateOrders(5);
    program->window().navigateTo(Page::kOrders);
    QAbstractItemModel* model = c().orderList->model();
    const auto shown = [&](int column) {
        QStringList texts;
        for (int row = 0; row < model->rowCount(); ++row) {
            texts << model->data(model->index(row, column)).toString();
        }
        return texts;
    };
    QComboBox* combo = c().goodsFilter;
    ASSERT_GE(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), u"全部商品"_s);

    // The second entry, chosen with the keyboard: only its goods show.
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    const QString goods = combo->itemText(1);
    ASSERT_TRUE(waitUntil(
        [&] {
            return model->rowCount() > 0 && model->rowCount() < 5 &&
                   shown(3) == QStringList(model->rowCount(), goods);
        },
        30000));
    const int ofGoods = model->rowCount();
    EXPECT_EQ(c().orderNavigation->text(), u"待团订单[%1/5]"_s.arg(ofGoods));

    // A city typed in the filter box narrows the list on Enter, not before.
    const QString city = model->data(model->index(0, 9)).toString();
    QInputMethodEvent typed;  // Chinese arrives through the input method
    typed.setCommitString(city);
    QApplication::sendEvent(c().orderFilter, &typed);
    QTest::keyClick(c().orderFilter, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] {
            return shown(9) == QStringList(model->rowCount(), city) &&
                   c().orderNavigation->text() == u"待团订单[%1/5]"_s.arg(model->rowCount());
        },
        30000));

    // The box emptied and the button: every order of the goods again.
    QTest::keyClick(c().orderFilter, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c().orderFilter, Qt::Key_Backspace);
    QTest::mouseClick(c().filterOrders, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == ofGoods; }, 30000));

    // The top entry: every order.
    QTest::keyClick(combo, Qt::Key_Up);
    ASSERT_TRUE(waitUntil([&] { return model->rowCount() == 5; }, 30000));
    EXPECT_EQ(c().orderNavigation->text(), u"待团订单[5/5]"_s);
}

TEST_F(ProgramTest, ColumnWidthsTheUserSetsComeBackAfterARestart) {
    startProgram();
    c().orderList->header()->resizeSection(11, 260);  // as a drag on the title's edge does
    whenBoxShown([](QMessageBox* box) { clickButton(box, u"是(&Y)"_s); });
    ASSERT_TRUE(program->window().close());
    ASSERT_TRUE(program->finish());
    program.reset();
    EXPECT_EQ(folder.profileValue("设置.cfg", "综合配置", "订单列宽"),
              "50,120,150,100,100,80,80,90,60,60,60,260,80");

    startProgram();
    ASSERT_TRUE(waitUntil([&] { return c().orderList->columnWidth(11) == 260; }, 30000));
    EXPECT_EQ(c().orderList->columnWidth(2), 150);
}

TEST_F(ProgramTest, AQrErrorShowsTheReportSavesTheSettingsAndEndsTheProgram) {
    startProgram();
    program->state().setText(TextControl::kUpdateInterval, "8");
    QSignalSpy ended(program.get(), &Program::endRequested);
    QString title;
    QString text;
    whenBoxShown([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        clickButton(box, u"确定"_s);
    });
    qr::reportError("二维码模块", "编码", "没有编码内容");
    EXPECT_EQ(title, u"程序运行异常提示"_s);
    EXPECT_EQ(text, u"异常来源：[二维码模块]\r\n方法名称：编码()\r\n异常信息：没有编码内容"_s);
    EXPECT_EQ(folder.profileValue("设置.cfg", "综合配置", "更新间隔"), "8");
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended[0][0].toInt(), 0);
}

TEST_F(ProgramTest, ADataFolderThatCannotBeMadeEndsTheProgram) {
    DataFolder broken;
    std::ofstream(broken.file("db")) << "a file where the folder belongs";
    program = std::make_unique<Program>(broken.gbk());
    QSignalSpy ended(program.get(), &Program::endRequested);
    QString text;
    whenBoxShown([&](QMessageBox* box) {
        text = box->windowTitle() + u"|"_s + box->text();
        clickButton(box, u"确定"_s);
    });
    program->start();
    ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }, 10000));
    EXPECT_EQ(ended[0][0].toInt(), 1);
    EXPECT_EQ(text, u"初始化失败|初始化失败!数据库目录创建失败!"_s);
    EXPECT_FALSE(c().countdownTimer->isActive());
}

TEST_F(ProgramTest, TheInputPumpRunsOnTheGuiThreadOnly) {
    startProgram();
    int delivered = 0;
    QTimer::singleShot(0, [&] { ++delivered; });
    std::thread([] { pumpPendingInput(); }).join();
    EXPECT_EQ(delivered, 0);
    pumpPendingInput();
    EXPECT_EQ(delivered, 1);
}

}  // namespace
}  // namespace veltrane

#include "program_test.moc"

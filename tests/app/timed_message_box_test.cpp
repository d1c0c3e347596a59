#include "app/timed_message_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "qt_test_env.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;

using testing::buttonTexts;
using testing::clickButton;
using testing::visibleMessageBox;
using testing::waitUntil;
using testing::whenBoxShown;

struct StyleCase {
    int style;
    QStringList buttons;
    QMessageBox::Icon icon;
    std::vector<int> results;  // per button, in order
};

const StyleCase kStyles[] = {
    {kStyleOk, {u"确定"_s}, QMessageBox::NoIcon, {kResultOk}},
    {kStyleYesNoWarning, {u"是(&Y)"_s, u"否(&N)"_s}, QMessageBox::Warning, {kResultYes, kResultNo}},
    {kStyleOkCancelInfo,
     {u"确定"_s, u"取消"_s},
     QMessageBox::Information,
     {kResultOk, kResultCancel}},
    {kStyleYesNoInfo,
     {u"是(&Y)"_s, u"否(&N)"_s},
     QMessageBox::Information,
     {kResultYes, kResultNo}},
};

class TimedMessageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        owner.setWindowTitle(QStringLiteral("owner"));
        owner.resize(200, 100);
        messenger.setMainWindow(&owner);
    }
    void TearDown() override {
        messenger.shutDown();
        waitUntil([] { return visibleMessageBox() == nullptr; }, 2000);
    }

    QWidget owner;
    TimedMessenger messenger;
};

TEST_F(TimedMessageTest, StylesGiveTheirButtonsIconsAndResults) {
    for (const StyleCase& c : kStyles) {
        for (int i = 0; i < c.buttons.size(); ++i) {
            QString title, text;
            QStringList buttons;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            whenBoxShown([&](QMessageBox* box) {
                title = box->windowTitle();
                text = box->text();
                buttons = buttonTexts(box);
                icon = box->icon();
                clickButton(box, c.buttons[i]);
            });
            TimedBox box{u"问题"_s, u"标题"_s, c.style, BoxOwner::kNone, 5000};
            EXPECT_EQ(messenger.show(box), c.results[static_cast<std::size_t>(i)])
                << "style " << c.style << " button " << i;
            EXPECT_EQ(title, u"标题"_s);
            EXPECT_EQ(text, u"问题"_s);
            EXPECT_EQ(buttons, c.buttons) << "style " << c.style;
            EXPECT_EQ(icon, c.icon) << "style " << c.style;
        }
    }
}

TEST_F(TimedMessageTest, UnansweredBoxClosesItselfWithTheTimeOutCode) {
    QElapsedTimer clock;
    clock.start();
    TimedBox box{u"无人回答"_s};
    box.style = kStyleYesNoWarning;
    box.owner = BoxOwner::kNone;
    box.timeoutMs = 150;
    EXPECT_EQ(messenger.show(box), kResultTimedOut);
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_EQ(visibleMessageBox(), nullptr);
}

TEST_F(TimedMessageTest, AQuestionWithoutATimeOutWaitsForItsAnswer) {
    owner.show();
    TimedMessage question;
    question.text = "删除吗?";
    question.style = kStyleYesNoWarning;
    question.owner = MessageOwner::kMainWindow;
    question.timeoutMs = kNoMessageTimeout;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = messenger.showTimedMessage(question); });
    ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr; }));
    QMessageBox* box = visibleMessageBox();
    EXPECT_EQ(box->findChild<QTimer*>(QLatin1String(kTimeOutTimerName)), nullptr);
    EXPECT_EQ(result, -1);
    clickButton(box, u"是(&Y)"_s);
    ASSERT_TRUE(waitUntil([&] { return result != -1; }, 30000));
    worker.join();
    EXPECT_EQ(result, kResultYes);
}

TEST_F(TimedMessageTest, AWorkflowNoticeWithItsDefaultsStaysFiveSecondsThenTimesOut) {
    // The way a workflow raises "添加成功!": GBK text, every other field left at its default.
    owner.show();
    TimedMessage message;
    message.text = "添加成功!";
    std::atomic<int> result{-1};
    std::thread worker([&] { result = messenger.showTimedMessage(message); });
    ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr; }));
    QMessageBox* box = visibleMessageBox();
    EXPECT_EQ(box->windowTitle(), u"友情提醒"_s);
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(buttonTexts(box), QStringList{u"确定"_s});
    EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
    // Wide enough for its title beside the title bar's icon and buttons.
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->windowTitle()) + 100);
    // Up on a five-second time-out of its own, then gone by itself (however loaded the
    // machine, the time-out is what decides, not when this test looks).
    auto* timeOut = box->findChild<QTimer*>(QLatin1String(kTimeOutTimerName));
    ASSERT_NE(timeOut, nullptr);
    EXPECT_EQ(timeOut->interval(), 5000);
    EXPECT_TRUE(timeOut->isSingleShot());
    EXPECT_TRUE(timeOut->isActive());
    EXPECT_EQ(result, -1);
    ASSERT_TRUE(waitUntil([&] { return result != -1; }, 30000));
    worker.join();
    EXPECT_EQ(result, kResultTimedOut);
    EXPECT_EQ(visibleMessageBox(), nullptr);
}

TEST_F(TimedMessageTest, MainWindowOwnsItsBoxes) {
    QWidget* parent = nullptr;
    whenBoxShown([&](QMessageBox* box) {
        parent = box->parentWidget();
        clickButton(box, u"确定"_s);
    });
    TimedBox box{u"x"_s};
    box.owner = BoxOwner::kMainWindow;  // shown at once although the owner is hidden
    EXPECT_EQ(messenger.show(box), kResultOk);
    EXPECT_EQ(parent, &owner);
}

TEST_F(TimedMessageTest, WorkerThreadWaitsForItsOwnAnswer) {
    owner.show();
    std::atomic<int> result{-1};
    std::thread worker([&] {
        TimedBox box{u"继续?"_s, u"打开分享成团链接"_s, kStyleOkCancelInfo, BoxOwner::kMainWindow,
                     5000};
        result = messenger.show(box);
    });
    ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr; }));
    QMessageBox* box = visibleMessageBox();
    EXPECT_EQ(box->parentWidget(), &owner);
    EXPECT_EQ(buttonTexts(box), (QStringList{u"确定"_s, u"取消"_s}));
    EXPECT_EQ(result, -1) << "the worker must wait for the answer";
    clickButton(box, u"取消"_s);
    worker.join();
    EXPECT_EQ(result, kResultCancel);
}

TEST_F(TimedMessageTest, TwoWorkersShowBoxesAtOnce) {
    owner.show();
    std::atomic<int> first{-1}, second{-1};
    auto ask = [&](std::atomic<int>& out, int timeoutMs) {
        TimedBox box{u"x"_s, u"t"_s, kStyleOk, BoxOwner::kMainWindow, timeoutMs};
        out = messenger.show(box);
    };
    std::thread a(ask, std::ref(first), 300);
    std::thread b(ask, std::ref(second), 300);
    auto countBoxes = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            n += qobject_cast<QMessageBox*>(w) != nullptr && w->isVisible();
        }
        return n;
    };
    EXPECT_TRUE(waitUntil([&] { return countBoxes() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return first != -1 && second != -1; }));
    a.join();
    b.join();
    EXPECT_EQ(first, kResultTimedOut);
    EXPECT_EQ(second, kResultTimedOut);
}

TEST_F(TimedMessageTest, NoticeWithoutOwnerWaitsForAVisibleWindow) {
    std::atomic<int> result{-1};
    std::thread worker([&] {
        TimedBox box{u"添加成功!"_s};
        box.timeoutMs = 100;
        result = messenger.show(box);
    });
    // No window of the program is visible: the notice is not shown, whatever the wait.
    QTest::qWait(300);
    EXPECT_EQ(visibleMessageBox(), nullptr);
    EXPECT_EQ(result, -1);
    owner.show();
    ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr; }));
    EXPECT_EQ(visibleMessageBox()->parentWidget(), &owner);
    // Its time-out counts from when it is shown.
    ASSERT_TRUE(waitUntil([&] { return result != -1; }));
    worker.join();
    EXPECT_EQ(result, kResultTimedOut);
}

TEST_F(TimedMessageTest, TheTrayIconsWindowIsNoWindowToOwnANotice) {
    // On X11 the tray icon is a small frameless top-level window of the program that the window
    // manager does not frame; it stays visible while the main window is in the tray. This one
    // stands in for it where no tray runs (the real icon is added where one does).
    QWidget trayWindow(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    trayWindow.resize(22, 22);
    trayWindow.show();
    QSystemTrayIcon tray;
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        QPixmap icon(16, 16);
        icon.fill(Qt::blue);
        tray.setIcon(QIcon(icon));
        tray.show();
    }
    ASSERT_TRUE(waitUntil([&] { return trayWindow.isVisible(); }));
    const qint64 pid = QCoreApplication::applicationPid();
    EXPECT_EQ(findProcessWindow(pid, 50), nullptr);

    std::atomic<int> result{-1};
    std::thread worker([&] {
        TimedBox box{u"数据库打开失败,无法更新待成团订单!"_s};
        box.timeoutMs = 100;
        result = messenger.show(box);
    });
    QTest::qWait(400);
    EXPECT_EQ(visibleMessageBox(), nullptr) << "shown beside the tray icon";
    EXPECT_EQ(result, -1) << "closed unseen";
    owner.show();
    ASSERT_TRUE(waitUntil([] { return visibleMessageBox() != nullptr; }));
    EXPECT_EQ(visibleMessageBox()->parentWidget(), &owner);
    ASSERT_TRUE(waitUntil([&] { return result != -1; }));
    worker.join();
}

TEST_F(TimedMessageTest, ShutDownReleasesWaitingWorkers) {
    std::atomic<int> result{-1};
    std::thread worker([&] {
        TimedBox box{u"x"_s};  // no window is visible: it would wait
        result = messenger.show(box);
    });
    QTest::qWait(100);
    messenger.shutDown();
    worker.join();
    EXPECT_EQ(result, kResultTimedOut);
    // Later calls from workers do not wait either.
    std::thread late([&] { result = messenger.show(TimedBox{u"y"_s}); });
    late.join();
    EXPECT_EQ(result, kResultTimedOut);
}

TEST_F(TimedMessageTest, FindProcessWindowSeesOnlyVisibleWindows) {
    const qint64 pid = QCoreApplication::applicationPid();
    EXPECT_EQ(findProcessWindow(pid, 50), nullptr);
    owner.show();
    EXPECT_EQ(findProcessWindow(pid, 50), &owner);
    EXPECT_EQ(findProcessWindow(pid + 1, 50), nullptr);
    owner.hide();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(findProcessWindow(pid, 100), nullptr);
    EXPECT_GE(clock.elapsed(), 100);
}

TEST_F(TimedMessageTest, FoundOwnerOnTheGuiThreadWaitsUntilAWindowShows) {
    QTimer::singleShot(100, &owner, [this] { owner.show(); });
    QWidget* parent = nullptr;
    whenBoxShown([&](QMessageBox* box) {
        parent = box->parentWidget();
        clickButton(box, u"确定"_s);
    });
    EXPECT_EQ(messenger.show(TimedBox{u"x"_s}), kResultOk);
    EXPECT_EQ(parent, &owner);
}

}  // namespace
}  // namespace veltrane

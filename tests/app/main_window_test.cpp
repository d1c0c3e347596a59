#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>

#include <gtest/gtest.h>

#include "app/click_label.h"
#include "app/timed_message_box.h"
#include "app/ui_style.h"
#include "qt_test_env.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::buttonTexts;
using testing::clickButton;
using testing::visibleMessageBox;
using testing::waitUntil;
using testing::whenBoxShown;

constexpr int kWindow = -1;  // a control outside the tab control
constexpr int kInGroupBox = -2;

struct ControlCase {
    QString name;
    int page;
    QRect geometry;
    QString text;  // the form's initial text (null: not checked)
    bool hidden = false;
};

QString textOf(QWidget* w) {
    if (auto* l = qobject_cast<QLabel*>(w)) {
        return l->text();
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        return b->text();
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        return e->text();
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        return g->title();
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
        return e->toPlainText();
    }
    return {};
}

const ControlCase kControls[] = {
    {u"导航_店铺登录"_s, kWindow, {8, 8, 100, 20}, u"店铺登录"_s},
    {u"导航_待团订单"_s, kWindow, {116, 8, 100, 20}, u"待团订单"_s},
    {u"导航_软件设置"_s, kWindow, {224, 8, 100, 20}, u"软件设置"_s},
    {u"导航_备用按钮"_s, kWindow, {332, 8, 100, 20}, u"备用按钮"_s, true},
    {u"导航_统计"_s, kWindow, {332, 8, 100, 20}, u"统计"_s},
    {u"滑动"_s, kWindow, {8, 34, 100, 2}, {}},
    {u"图片框1"_s, kWindow, {14, 34, 9999, 2}, {}},
    {u"选择夹1"_s, kWindow, {8, 40, 1248, 488}, {}},
    {u"按钮_增加店铺"_s, 0, {8, 8, 80, 24}, u"增加新的店铺"_s},
    {u"按钮_检测在线"_s, 0, {90, 8, 128, 24}, u"手动检测店铺在线状态"_s},
    {u"按钮_更新订单"_s, 0, {220, 8, 144, 24}, u"一键提前更新待成团订单"_s},
    {u"透明标签_倒计时"_s, 0, {372, 8, 224, 24}, u"距离自动更新订单倒计时:"_s},
    {u"透明标签_使用次数"_s, 0, {632, 8, 288, 24}, u"当前软件已为全网用户提供: 获取数据失败!"_s},
    {u"透明标签6"_s,  // shown once a contact link is set
     0,
     {928, 8, 312, 24},
     u"软件使用异常?功能异常?意见反馈?点此联系作者更新!"_s,
     true},
    {u"按钮1"_s, 0, {640, 0, 48, 40}, u"刷新数据库内待成团订单"_s, true},
    {u"超级列表框_店铺"_s, 0, {8, 40, 1232, 232}, {}},
    {u"分组框1"_s, 0, {8, 271, 1232, 193}, u"功能简介[v1.1.2版本]:"_s},
    {u"透明标签_检测结果"_s, 0, {180, 271, 1060, 20}, u""_s},
    {u"编辑框1"_s,
     kInGroupBox,
     {8, 23, 1216, 160},
     u"1.支持多店铺采集未成团订单。\n\n2.支持未成团订单过滤显示。(如:收件信息包含xx的不予显示)\n\n"
     u"3.支持单个和批量导出待成团订单对应的分享成团链接。\n\n"
     u"4.支持批量打开待成团订单对应的分享成团链接。\n\n"
     u"5.支持二维码显示待成团订单对应的分享成团链接。"_s},
    {u"透明标签1"_s, 1, {8, 5, 56, 24}, u"筛选商品:"_s},
    {u"组合框_筛选商品"_s, 1, {64, 6, 392, 25}, {}},
    {u"透明标签2"_s, 1, {462, 6, 288, 24}, u"筛选显示收件姓名|省|市|区|地址包含此特征的订单:"_s},
    {u"编辑框_订单_过滤"_s, 1, {734, 5, 104, 24}, u""_s},
    {u"按钮_订单_显示全部"_s,
     1,
     {839, 5, 264, 24},
     u"无视软件设置的屏蔽设置,显示出所有未成团订单"_s},
    {u"按钮_订单_筛选"_s, 1, {1104, 5, 136, 24}, u"按照筛选条件过滤"_s},
    {u"超级列表框_订单"_s, 1, {8, 32, 1232, 432}, {}},
    {u"按钮_后退"_s, 3, {4, 4, 24, 24}, u"<"_s},
    {u"按钮_前进"_s, 3, {30, 4, 24, 24}, u">"_s},
    {u"按钮_刷新"_s, 3, {56, 4, 24, 24}, u"の"_s},
    {u"编辑框_地址栏"_s, 3, {82, 4, 936, 24}, {}},
    {u"按钮_浏览"_s, 3, {1021, 4, 45, 24}, u"浏览"_s},
    {u"按钮_新增店铺"_s, 3, {1067, 4, 176, 24}, u"登录完成后点此完成新增店铺"_s},
};

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() : window(messages) {
        messages.setMainWindow(&window);
        window.setConfirmationTimeoutMs(200);
        window.setLinkOpener([this](const QString& link) { opened << link; });
        window.show();
    }
    ~MainWindowTest() override { messages.shutDown(); }

    template <typename T = QWidget>
    T* control(const QString& name) {
        return window.findChild<T*>(name);
    }
    QColor textColor(const QString& name) {
        return control(name)->palette().color(QPalette::WindowText);
    }

    TimedMessenger messages;
    MainWindow window;
    QStringList opened;
};

TEST_F(MainWindowTest, EveryControlOfTheTable) {
    auto* tabs = control<QTabWidget>(u"选择夹1"_s);
    ASSERT_NE(tabs, nullptr);
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name.toStdString());
        QWidget* w = control(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->geometry(), c.geometry);
        if (c.page == kWindow) {
            EXPECT_EQ(w->parentWidget(), &window);
        } else if (c.page == kInGroupBox) {
            EXPECT_EQ(w->parentWidget(), control(u"分组框1"_s));
        } else {
            EXPECT_EQ(w->parentWidget(), tabs->widget(c.page));
        }
        if (!c.text.isNull()) {
            EXPECT_EQ(textOf(w), c.text);
        }
        EXPECT_EQ(w->isHidden(), c.hidden);
    }
}

TEST_F(MainWindowTest, WindowPagesAndTimers) {
    EXPECT_EQ(window.windowTitle(), u"Veltrane（时间均为北京时间）"_s);
    // The outer size, frame included.
    ASSERT_TRUE(waitUntil([&] { return window.frameGeometry().size() == QSize(1269, 550); }, 2000))
        << window.frameGeometry().width() << "x" << window.frameGeometry().height();
    auto* tabs = control<QTabWidget>(u"选择夹1"_s);
    ASSERT_EQ(tabs->count(), 5);
    const QStringList titles{u"店铺登录"_s, u"待团订单"_s, u"软件设置"_s, u"新增店铺"_s, u"统计"_s};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(tabs->tabText(i), titles[i]);
    }
    EXPECT_FALSE(tabs->tabBar()->isVisible());
    EXPECT_EQ(tabs->currentIndex(), 0);

    auto* online = control<QTimer>(u"时钟_检测店铺在线状态"_s);
    auto* countdown = control<QTimer>(u"时钟_订单更新周期"_s);
    ASSERT_NE(online, nullptr);
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(online->isActive());
    EXPECT_EQ(online->interval(), 300000);
    EXPECT_FALSE(countdown->isActive());
}

TEST_F(MainWindowTest, ColoursAndFonts) {
    const struct {
        QString name;
        QColor color;
        bool bold;
    } cases[] = {
        {u"导航_店铺登录"_s, QColor(0, 0, 0), false},
        {u"导航_待团订单"_s, QColor(128, 128, 128), false},
        {u"导航_软件设置"_s, QColor(128, 128, 128), false},
        {u"透明标签_倒计时"_s, QColor(255, 0, 0), true},
        {u"透明标签_使用次数"_s, QColor(255, 0, 255), true},
        {u"透明标签6"_s, QColor(255, 80, 128), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(textColor(c.name), c.color);
        const QFont font = control(c.name)->font();
        EXPECT_EQ(font.families().value(0), u"微软雅黑"_s);
        EXPECT_EQ(font.bold(), c.bold);
        // Where 微软雅黑 is missing, an installed font that writes Chinese stands in.
        const QString family = QFontInfo(font).family();
        EXPECT_TRUE(
            QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
            << family.toStdString();
    }
    for (const QString& nav : {u"导航_店铺登录"_s, u"导航_待团订单"_s, u"导航_软件设置"_s}) {
        EXPECT_EQ(control(nav)->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(control(u"滑动"_s)->palette().color(QPalette::Window), QColor(0, 136, 255));
    EXPECT_EQ(control(u"图片框1"_s)->palette().color(QPalette::Window), QColor(223, 223, 223));
}

TEST_F(MainWindowTest, EmojiInNamesAreDrawnInColour) {
    // Receivers and goods carry emoji; the window's font falls back to an installed colour
    // emoji font for them (not to an empty box).
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font = windowFont();
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(picture.rect(), Qt::AlignCenter, u"\U0001F60A"_s);
    painter.end();
    int coloured = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            coloured += QColor(picture.pixel(x, y)).hsvSaturation() > 100 ? 1 : 0;
        }
    }
    EXPECT_GT(coloured, 100);
}

TEST_F(MainWindowTest, NavigationMovesTheBarAndSwitchesPages) {
    const struct {
        QString label;
        int page;
        int barX;
    } cases[] = {
        {u"导航_待团订单"_s, 1, 116},
        {u"导航_软件设置"_s, 2, 224},
        {u"导航_店铺登录"_s, 0, 8},
    };
    const QStringList labels{u"导航_店铺登录"_s, u"导航_待团订单"_s, u"导航_软件设置"_s};
    auto* tabs = control<QTabWidget>(u"选择夹1"_s);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        QTest::mouseClick(control(c.label), Qt::LeftButton);
        EXPECT_EQ(control(u"滑动"_s)->geometry(), QRect(c.barX, 34, 100, 2));
        EXPECT_EQ(tabs->currentIndex(), c.page);
        for (const QString& l : labels) {
            EXPECT_EQ(textColor(l), l == c.label ? QColor(0, 0, 0) : QColor(128, 128, 128));
        }
    }
    // A right click does not navigate.
    QTest::mouseClick(control(u"导航_待团订单"_s), Qt::RightButton);
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(MainWindowTest, NewShopPageLeavesTheBarAlone) {
    QTest::mouseClick(control(u"导航_待团订单"_s), Qt::LeftButton);
    EXPECT_EQ(control(u"精易Web浏览器1"_s), nullptr) << "the browser is made on first show";
    window.showPage(Page::kNewShop);
    auto* tabs = control<QTabWidget>(u"选择夹1"_s);
    EXPECT_EQ(tabs->currentIndex(), 3);
    EXPECT_EQ(control(u"滑动"_s)->geometry(), QRect(116, 34, 100, 2));
    EXPECT_EQ(textColor(u"导航_待团订单"_s), QColor(0, 0, 0));
    QWidget* browser = control(u"精易Web浏览器1"_s);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->parentWidget(), tabs->widget(3));
    EXPECT_EQ(browser->geometry(), QRect(4, 30, 1238, 435));
    window.showPage(Page::kShops);
    EXPECT_EQ(control(u"滑动"_s)->geometry(), QRect(116, 34, 100, 2));
    window.showPage(Page::kNewShop);
    EXPECT_EQ(window.findChildren<QWidget*>(u"精易Web浏览器1"_s).size(), 1);
}

TEST_F(MainWindowTest, MinimiseHidesToTheTrayAndALeftClickRestores) {
    window.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    // A double click or a right click on the icon does nothing.
    for (auto reason : {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::Context}) {
        emit window.trayIcon().activated(reason);
        QTest::qWait(20);
        EXPECT_FALSE(window.isVisible());
    }
    emit window.trayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    QTest::qWait(20);
    EXPECT_TRUE(window.isVisible()) << "restoring must not hide it again";
}

TEST_F(MainWindowTest, TrayIconAndTip) {
    EXPECT_EQ(window.trayIcon().toolTip(), u"点击可以显示运行[Veltrane]"_s);
    const QIcon icon = window.trayIcon().icon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(128, 125)));
}

TEST_F(MainWindowTest, TheOrderListsNoticeShowsAboveTheListAndInTheTrayTipUntilCleared) {
    auto* list = control<QTreeView>(u"超级列表框_订单"_s);
    auto* bar = control<QLabel>(u"透明标签_订单列表时间"_s);
    const QRect placed = list->geometry();
    const QString tip = window.trayIcon().toolTip();
    EXPECT_TRUE(bar->isHidden());

    const QString line = u"列表为 10:32 的订单, 上次更新 1 个店铺失败: 店A(网络)"_s;
    window.showOrderListNotice(line);
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->text(), line);
    EXPECT_EQ(window.trayIcon().toolTip(), tip + u"\n"_s + line);
    EXPECT_EQ(list->geometry(), placed.adjusted(0, bar->height(), 0, 0)) << "the list makes room";
    EXPECT_LE(bar->geometry().bottom(), list->geometry().top());
    // A larger window keeps the room.
    window.resize(window.size() + QSize(200, 100));
    ASSERT_TRUE(waitUntil([&] { return list->width() == placed.width() + 200; }));
    EXPECT_EQ(list->y(), placed.y() + bar->height());
    EXPECT_EQ(bar->width(), list->width());

    window.showOrderListNotice(QString());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(window.trayIcon().toolTip(), tip);
    EXPECT_EQ(list->y(), placed.y());
}

TEST_F(MainWindowTest, CloseUnansweredKeepsTheWindowOpen) {
    bool confirmed = false;
    QObject::connect(&window, &MainWindow::closeConfirmed, [&] { confirmed = true; });
    QString title, text;
    QStringList buttons;
    QMessageBox::Icon icon{};
    QWidget* owner = nullptr;
    whenBoxShown([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        buttons = buttonTexts(box);
        icon = box->icon();
        owner = box->parentWidget();
    });
    EXPECT_FALSE(window.close());  // the 200 ms time-out declines
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(title, u"警告"_s);
    EXPECT_EQ(text, u"软件支持最小化到托盘!是否退出程序？退出后无法监控待成团订单!"_s);
    EXPECT_EQ(buttons, (QStringList{u"是(&Y)"_s, u"否(&N)"_s}));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(owner, &window);
}

TEST_F(MainWindowTest, CloseAnswers) {
    bool confirmed = false;
    QObject::connect(&window, &MainWindow::closeConfirmed, [&] { confirmed = true; });
    whenBoxShown([](QMessageBox* box) { clickButton(box, u"否(&N)"_s); });
    EXPECT_FALSE(window.close());
    EXPECT_FALSE(confirmed);
    whenBoxShown([](QMessageBox* box) { clickButton(box, u"是(&Y)"_s); });
    EXPECT_TRUE(window.close());
    EXPECT_TRUE(confirmed);
}

TEST_F(MainWindowTest, ContactLinkShowsOnlyWhileSetAndAsksFirst) {
    auto* contact = control(u"透明标签6"_s);
    EXPECT_FALSE(contact->isVisible()) << "no link, nothing to open";
    window.setContactLink(u"tencent://message/?uin=1"_s);
    EXPECT_TRUE(contact->isVisible());
    QString title;
    whenBoxShown([&](QMessageBox* box) {
        title = box->windowTitle();
        EXPECT_EQ(box->text(), u"是否打开QQ聊天窗口进行反馈？"_s);
        EXPECT_EQ(box->icon(), QMessageBox::Information);
        clickButton(box, u"是(&Y)"_s);
    });
    QTest::mouseClick(control(u"透明标签6"_s), Qt::LeftButton);
    EXPECT_EQ(title, u"提示"_s);
    EXPECT_EQ(opened, QStringList{u"tencent://message/?uin=1"_s});
    // Unanswered: nothing opens.
    QTest::mouseClick(control(u"透明标签6"_s), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1);
    window.setContactLink(QString());
    EXPECT_FALSE(contact->isVisible());
}

TEST_F(MainWindowTest, CtrlTabStepsThroughTheFourLabelsPagesAndMovesTheBar) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* tabs = control<QTabWidget>(u"选择夹1"_s);
    const auto press = [&](bool back) {
        QWidget* target =
            QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &window;
        if (back) {
            QTest::keyClick(target, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            QTest::keyClick(target, Qt::Key_Tab, Qt::ControlModifier);
        }
    };
    const struct {
        const char* what;
        bool fromBrowserPage;
        bool back;
        int page;
        int barX;
    } steps[] = {
        {"Ctrl+Tab", false, false, 1, 116},
        {"Ctrl+Tab", false, false, 2, 224},
        {"Ctrl+Tab to 统计", false, false, 4, 332},
        {"Ctrl+Tab past the last label", false, false, 0, 8},
        {"Ctrl+Shift+Tab past the first label", false, true, 4, 332},
        {"Ctrl+Shift+Tab", false, true, 2, 224},
        {"Ctrl+Tab from the browser page", true, false, 4, 332},
        {"Ctrl+Shift+Tab from the browser page", true, true, 2, 224},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.fromBrowserPage) {
            window.showPage(Page::kNewShop);
            control<QLineEdit>(u"编辑框_地址栏"_s)->setFocus();
        }
        press(step.back);
        EXPECT_EQ(tabs->currentIndex(), step.page);
        EXPECT_EQ(control(u"滑动"_s)->x(), step.barX);
    }
}

TEST_F(MainWindowTest, TheTrayMenuShowsUpdatesAndQuitsAfterTheCloseQuestion) {
    QMenu* menu = window.trayIcon().contextMenu();
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* a : menu->actions()) {
        items << (a->isSeparator() ? u"-"_s : a->text());
    }
    ASSERT_EQ(items, (QStringList{u"显示窗口"_s, u"立即更新"_s, u"-"_s, u"退出"_s}));
    const auto item = [&](int i) { return menu->actions()[i]; };

    window.showMinimized();
    ASSERT_TRUE(waitUntil([&] { return !window.isVisible(); }));
    item(0)->trigger();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());

    int updates = 0;
    QObject::connect(&window, &MainWindow::updateRequested, [&] { ++updates; });
    item(1)->trigger();
    EXPECT_EQ(updates, 1);

    // 退出 asks what the close button asks, also with the window in the tray.
    bool confirmed = false;
    QObject::connect(&window, &MainWindow::closeConfirmed, [&] { confirmed = true; });
    for (const QString& answer : {u"否(&N)"_s, u"是(&Y)"_s}) {
        window.hide();
        QString asked;
        whenBoxShown([&](QMessageBox* box) {
            asked = box->windowTitle() + u"|"_s + box->text();
            clickButton(box, answer);
        });
        item(3)->trigger();
        EXPECT_EQ(asked, u"警告|软件支持最小化到托盘!是否退出程序？退出后无法监控待成团订单!"_s);
        EXPECT_EQ(confirmed, answer == u"是(&Y)"_s);
    }
}

TEST_F(MainWindowTest, PopupMenusListTheirItemsInOrder) {
    auto items = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions()) {
            list << (a->isSeparator() ? u"-"_s : a->text());
        }
        return list;
    };
    auto* orderMenu = control<QMenu>(u"订单_菜单"_s);
    auto* shopMenu = control<QMenu>(u"店铺_菜单"_s);
    ASSERT_NE(orderMenu, nullptr);
    ASSERT_NE(shopMenu, nullptr);
    EXPECT_EQ(items(orderMenu),
              (QStringList{u"-"_s, u"全选列表内所有待团订单"_s, u"反选列表内所有待团订单"_s, u"-"_s,
                           u"复制单项选择单分享链接"_s, u"复制选中项分享成团链接"_s, u"-"_s,
                           u"显示当前订单分享二维码"_s, u"保存勾选订单二维码..."_s, u"-"_s,
                           u"批量打开选中订单分享团"_s, u"-"_s, u"重新加载数据库待团订单"_s, u"-"_s,
                           u"清空当前列表所有订单项"_s}));
    EXPECT_EQ(items(shopMenu),
              (QStringList{u"删除选择店铺"_s, u"清空所有店铺"_s, u"-"_s, u"删除失效店铺"_s}));
    EXPECT_EQ(window.findChildren<QMenuBar*>().size(), 0);

    // Every separator is drawn, the leading one of 订单_菜单 too.
    orderMenu->popup(window.mapToGlobal(QPoint(100, 100)));
    ASSERT_TRUE(waitUntil([&] { return orderMenu->isVisible(); }));
    const QList<QAction*> actions = orderMenu->actions();
    EXPECT_GT(orderMenu->actionGeometry(actions.first()).height(), 0);
    EXPECT_LT(orderMenu->actionGeometry(actions.first()).bottom(),
              orderMenu->actionGeometry(actions[1]).top());
    orderMenu->hide();
}

TEST_F(MainWindowTest, TheFeatureSummaryShowsAllFiveItemsWithoutAScrollBar) {
    auto* summary = control<QPlainTextEdit>(u"编辑框1"_s);
    ASSERT_TRUE(waitUntil([&] { return summary->isVisible(); }));
    QApplication::processEvents();
    EXPECT_EQ(summary->verticalScrollBar()->maximum(), 0);
    EXPECT_FALSE(summary->verticalScrollBar()->isVisible());
    // The last line lies inside the box.
    QTextCursor end(summary->document());
    end.movePosition(QTextCursor::End);
    EXPECT_LE(summary->cursorRect(end).bottom(), summary->viewport()->height());
}

TEST_F(MainWindowTest, ListColumns) {
    const struct {
        QString name;
        QStringList titles;
        std::vector<int> widths;
    } cases[] = {
        {u"超级列表框_店铺"_s,
         {u"序号"_s, u"店名"_s, u"编号"_s, u"待团"_s, u"筛选团"_s, u"登录缓存"_s, u"更新时间"_s},
         {50, 150, 150, 60, 60, 590, 150}},
        {u"超级列表框_订单"_s,
         {u"序号"_s, u"店名"_s, u"套餐"_s, u"商品"_s, u"团号"_s, u"时间"_s, u"姓名"_s, u"电话"_s,
          u"省域"_s, u"市域"_s, u"区域"_s, u"地址"_s, u"剩余时间"_s},
         {50, 120, 150, 100, 100, 80, 80, 90, 60, 60, 60, 170, 80}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        auto* view = control<QTreeView>(c.name);
        ASSERT_EQ(view->model()->columnCount(), c.titles.size());
        for (int i = 0; i < c.titles.size(); ++i) {
            EXPECT_EQ(view->model()->headerData(i, Qt::Horizontal).toString(), c.titles[i]);
            EXPECT_EQ(view->columnWidth(i), c.widths[static_cast<std::size_t>(i)]);
        }
    }
}

// Rows enough for a vertical scroll bar, each cell as wide as the back office fills them.
std::vector<OrderRow> fullOrderRows(int count) {
    std::vector<OrderRow> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        OrderRow& row = rows[static_cast<std::size_t>(i)];
        row.number = std::to_string(i + 1);
        row.shopName = "小鹿生鲜旗舰店";
        row.variant = "5斤中果";
        row.goods = "【新鲜直发】海南贵妃芒果 5斤装";
        row.groupId = "1234567890123456";
        row.time = "2024年6月10日15时53分37秒";
        row.receiver = "欧阳梓萱";
        row.mobile = "138****5678";
        row.province = "广东省";
        row.city = "深圳市";
        row.district = "南山区";
        row.address = "科技园南路123号锦绣家园12栋1203室（菜鸟驿站代收）";
        row.timeLeft = "23时59分";
    }
    return rows;
}

TEST_F(MainWindowTest, AtTheSmallestSizeTheTimeLeftColumnShowsWithoutScrolling) {
    window.orderModel().setRows(fullOrderRows(100));
    window.navigateTo(Page::kOrders);
    auto* list = control<QTreeView>(u"超级列表框_订单"_s);
    ASSERT_TRUE(waitUntil([&] { return list->verticalScrollBar()->isVisible(); }, 30000));
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    QHeaderView* header = list->header();
    EXPECT_EQ(header->visualIndex(12), 12) << "剩余时间 stays the last column";
    EXPECT_LE(header->sectionViewportPosition(12) + header->sectionSize(12),
              list->viewport()->width());
}

TEST_F(MainWindowTest, TheWindowCanBeEnlargedAndTheListsGrowWithIt) {
    ASSERT_TRUE(waitUntil([&] { return window.frameGeometry().size() == QSize(1269, 550); }));
    EXPECT_EQ(window.minimumSize(), window.size()) << "the default is the smallest size";
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    const QSize smallest = window.size();

    window.resize(smallest + QSize(300, 200));
    ASSERT_TRUE(waitUntil([&] { return window.size() == smallest + QSize(300, 200); }));
    const struct {
        QString name;
        QRect geometry;
    } grown[] = {
        {u"选择夹1"_s, {8, 40, 1548, 688}},         {u"超级列表框_店铺"_s, {8, 40, 1532, 432}},
        {u"分组框1"_s, {8, 471, 1532, 193}},        {u"编辑框1"_s, {8, 23, 1516, 160}},
        {u"超级列表框_订单"_s, {8, 32, 1532, 632}}, {u"编辑框_地址栏"_s, {82, 4, 1236, 24}},
        {u"按钮_浏览"_s, {1321, 4, 45, 24}},        {u"按钮_新增店铺"_s, {1367, 4, 176, 24}},
        {u"按钮_订单_筛选"_s, {1104, 5, 136, 24}},  // the others keep their places
        {u"透明标签6"_s, {928, 8, 312, 24}},
    };
    for (const auto& c : grown) {
        EXPECT_EQ(control(c.name)->geometry(), c.geometry) << c.name.toStdString();
    }
    window.showPage(Page::kNewShop);  // the browser, made now, takes the grown size at once
    EXPECT_EQ(control(u"精易Web浏览器1"_s)->geometry(), QRect(4, 30, 1538, 635));

    window.resize(600, 300);  // not below the smallest size
    ASSERT_TRUE(waitUntil([&] { return window.size() == smallest; }));
    EXPECT_EQ(control(u"超级列表框_订单"_s)->geometry(), QRect(8, 32, 1232, 432));
    EXPECT_EQ(control(u"精易Web浏览器1"_s)->geometry(), QRect(4, 30, 1238, 435));
}

TEST_F(MainWindowTest, APageEndsInsideTheClientAreaWhenATallFrameLeavesLess) {
    // A title bar of 25 pixels and a border of 1 (openbox) leave 1267 x 524 of 1269 x 550.
    const QSize client(1267, 524);
    window.setMinimumSize(client);
    window.resize(client);
    ASSERT_TRUE(waitUntil([&] { return window.size() == client; }));
    const QRect tabs = control(u"选择夹1"_s)->geometry();
    EXPECT_LE(tabs.bottom(), client.height() - 1);
    EXPECT_LE(tabs.right(), client.width() - 1);
    EXPECT_EQ(tabs.top(), 40);
    for (const char16_t* inside : {u"分组框1", u"超级列表框_订单"}) {
        const QWidget* widget = control(QString::fromUtf16(inside));
        EXPECT_LE(widget->geometry().bottom(), widget->parentWidget()->height() - 1);
    }
}

TEST_F(MainWindowTest, ACutOffCellShowsItsWholeTextInATip) {
    window.orderModel().setRows(fullOrderRows(3));
    window.navigateTo(Page::kOrders);
    auto* list = control<QTreeView>(u"超级列表框_订单"_s);
    QAbstractItemModel* model = list->model();
    const auto tipOver = [&](int column) {
        QToolTip::hideText();  // the tip goes after a short delay
        EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }, 30000));
        const QPoint at = list->visualRect(model->index(1, column)).center();
        QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &hover);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipOver(11), u"科技园南路123号锦绣家园12栋1203室（菜鸟驿站代收）"_s);
    EXPECT_EQ(tipOver(3), u"【新鲜直发】海南贵妃芒果 5斤装"_s);
    EXPECT_EQ(tipOver(5), u"2024年6月10日15时53分37秒"_s);
    EXPECT_EQ(tipOver(4), u"1234567890123456"_s);
    EXPECT_EQ(tipOver(0), QString()) << "a text that fits has no tip";
    EXPECT_EQ(tipOver(12), QString());
    list->setColumnWidth(11, 600);  // wide enough now
    EXPECT_EQ(tipOver(11), QString());
}

TEST_F(MainWindowTest, OrderListShowsGbkRowsWithCheckBoxes) {
    std::vector<OrderRow> rows(10000);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].number = std::to_string(i + 1);
        rows[i].shopName = "旗舰店";
        rows[i].checked = i % 2 == 0;
    }
    std::vector<std::pair<int, bool>> toggles;
    window.orderModel().setCheckHandler(
        [&](int row, bool checked) { toggles.emplace_back(row, checked); });
    window.orderModel().setRows(std::move(rows));
    QAbstractItemModel* model = control<QTreeView>(u"超级列表框_订单"_s)->model();
    ASSERT_EQ(model->rowCount(), 10000);
    EXPECT_EQ(model->data(model->index(9999, 0)).toString(), u"10000"_s);
    EXPECT_EQ(model->data(model->index(5, 1)).toString(), u"旗舰店"_s);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->data(model->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model->flags(model->index(1, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(1, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(window.orderModel().rows()[1].checked);
    EXPECT_EQ(toggles, (std::vector<std::pair<int, bool>>{{1, true}}));
    // The shop list has no check boxes.
    QAbstractItemModel* shops = control<QTreeView>(u"超级列表框_店铺"_s)->model();
    window.shopModel().setRows(std::vector<ShopRow>(1));
    EXPECT_FALSE(shops->flags(shops->index(0, 0)) & Qt::ItemIsUserCheckable);
}

}  // namespace
}  // namespace veltrane

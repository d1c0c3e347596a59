#include "app/qt_window_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <thread>

#include "app/click_label.h"
#include "app/main_window.h"
#include "app/time_left_sorting.h"
#include "app/timed_message_box.h"
#include "qt_test_env.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::waitUntil;

std::vector<OrderRow> orders(int count, const std::string& shop = "店一") {
    std::vector<OrderRow> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows[static_cast<std::size_t>(i)].number = std::to_string(i + 1);
        rows[static_cast<std::size_t>(i)].shopName = shop;
    }
    return rows;
}

class QtWindowStateTest : public ::testing::Test {
  protected:
    QtWindowStateTest() : window(messages), state(window) { window.show(); }
    ~QtWindowStateTest() override { messages.shutDown(); }

    const MainWindowControls& c() const { return window.controls(); }
    void settle() { QTest::qWait(10); }

    TimedMessenger messages;
    MainWindow window;
    QtWindowState state;
};

TEST_F(QtWindowStateTest, StartsAsTheForm) {
    EXPECT_EQ(state.text(TextControl::kShopNavigation), "店铺登录");
    EXPECT_EQ(state.timerPeriod(Timer::kOnlineCheck), 300000);
    EXPECT_EQ(state.timerPeriod(Timer::kOrderUpdate), 0);
    EXPECT_TRUE(c().onlineCheckTimer->isActive());
    EXPECT_FALSE(c().countdownTimer->isActive());
    EXPECT_EQ(state.currentPage(), Page::kShops);
    EXPECT_TRUE(c().updateOrders->isEnabled());
}

TEST_F(QtWindowStateTest, WorkerWritesNeverWaitForTheGuiAndArriveTogether) {
    QSignalSpy resets(&window.orderModel(), &QAbstractItemModel::modelReset);
    // The GUI thread does not run its event loop while the worker writes: a worker that
    // waited for it would never finish.
    std::thread worker([this] {
        for (int i = 1; i <= 50; ++i) {
            state.setOrderRows(orders(i));
        }
        state.setShopRows(
            {ShopRow{"1", "旗舰店", "1001", "3", "0", "sealed", "2024/01/02 03/04/05"}});
        state.setGoodsItems({"乙", "甲"});
        state.setCurrentGoodsIndex(1);
        state.setText(TextControl::kOrderNavigation, "待团订单[3/5]");
        state.setText(TextControl::kUpdateInterval, "15");
        state.setEnabled(Button::kUpdateOrders, false);
        state.setUpdateNoticeChecked(true);
        state.setTimerPeriod(Timer::kOrderUpdate, 1000);
        state.setCurrentPage(Page::kNewShop);
    });
    worker.join();
    // The data is there at once for every reader ...
    EXPECT_EQ(state.orderRowCount(), 50);
    EXPECT_EQ(c().orderList->model()->rowCount(), 0) << "not yet on screen";
    // ... and on screen after one pass of the event loop, in one refresh per part.
    settle();
    EXPECT_EQ(c().orderList->model()->rowCount(), 50);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(c().shopList->model()->data(c().shopList->model()->index(0, 1)).toString(),
              u"旗舰店"_s);
    EXPECT_EQ(c().goodsFilter->count(), 2);
    EXPECT_EQ(c().goodsFilter->itemText(0), u"乙"_s);
    EXPECT_EQ(c().goodsFilter->currentIndex(), 1);
    EXPECT_EQ(c().orderNavigation->text(), u"待团订单[3/5]"_s);
    EXPECT_EQ(c().updateInterval->text(), u"15"_s);
    EXPECT_FALSE(c().updateOrders->isEnabled());
    EXPECT_TRUE(c().updateNotice->isChecked());
    EXPECT_TRUE(c().countdownTimer->isActive());
    EXPECT_EQ(c().countdownTimer->interval(), 1000);
    EXPECT_EQ(c().tabs->currentIndex(), 3);
}

TEST_F(QtWindowStateTest, GuiThreadWritesTakeEffectAtOnce) {
    state.setTimerPeriod(Timer::kOrderUpdate, 1000);
    EXPECT_TRUE(c().countdownTimer->isActive());
    state.setTimerPeriod(Timer::kOrderUpdate, 0);
    EXPECT_FALSE(c().countdownTimer->isActive()) << "stopped before its next tick";
    state.setEnabled(Button::kCaptureShop, false);
    EXPECT_FALSE(c().captureShop->isEnabled());
    // A page set by a workflow does not move the navigation bar.
    state.setCurrentPage(Page::kNewShop);
    EXPECT_EQ(c().tabs->currentIndex(), 3);
    EXPECT_EQ(c().slideBar->x(), 8);
}

TEST_F(QtWindowStateTest, ChecksFromWorkersKeepTheListInPlace) {
    state.setOrderRows(orders(100));
    QSignalSpy resets(&window.orderModel(), &QAbstractItemModel::modelReset);
    std::thread worker([this] {
        state.setAllOrdersChecked(true);
        state.setOrderChecked(7, false);
    });
    worker.join();
    settle();
    EXPECT_EQ(resets.count(), 0);
    QAbstractItemModel* model = c().orderList->model();
    EXPECT_EQ(model->data(model->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->data(model->index(7, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(state.checkedOrderRows().size(), 99u);
}

TEST_F(QtWindowStateTest, WhatTheUserChangesIsRead) {
    state.setOrderRows(orders(5));
    QAbstractItemModel* model = c().orderList->model();
    model->setData(model->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    ASSERT_EQ(state.checkedOrderRows().size(), 1u);
    EXPECT_EQ(state.checkedOrderRows()[0].number, "3");

    c().orderList->setCurrentIndex(model->index(4, 3));
    EXPECT_EQ(state.currentOrderRow(), 4);

    QInputMethodEvent typed;  // Chinese arrives through the input method
    typed.setCommitString(u"北京"_s);
    QApplication::sendEvent(c().updateFeature, &typed);
    EXPECT_EQ(state.text(TextControl::kUpdateFeature), "北京");

    QTest::mouseClick(c().updateNotice, Qt::LeftButton);
    EXPECT_TRUE(state.updateNoticeChecked());

    QTest::mouseClick(c().settingsNavigation, Qt::LeftButton);
    EXPECT_EQ(state.currentPage(), Page::kSettings);

    state.setGoodsItems({"甲", "乙"});
    c().goodsFilter->activated(1);
    EXPECT_EQ(state.currentGoodsIndex(), 1);
}

TEST_F(QtWindowStateTest, UserChecksOnAListAlreadyReplacedAreDropped) {
    state.setOrderRows(orders(5, "旧"));
    std::thread worker([this] { state.setOrderRows(orders(5, "新")); });
    worker.join();
    // The screen still shows the old rows; the user ticks one of them.
    QAbstractItemModel* model = c().orderList->model();
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(state.checkedOrderRows().empty());
    settle();
    EXPECT_EQ(model->data(model->index(1, 1)).toString(), u"新"_s);
    EXPECT_EQ(model->data(model->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(state.checkedOrderRows().size(), 1u);
}

// Rows 1-4 with 300 s, unknown, -5 s and 100 s left; the third has expired, the fourth warns,
// the second is new.
std::vector<OrderRow> timedOrders() {
    std::vector<OrderRow> rows = orders(4);
    const std::optional<std::int64_t> left[] = {300, std::nullopt, -5, 100};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].secondsLeft = left[i];
    }
    rows[2].expired = true;
    rows[3].warn = true;
    rows[1].isNew = true;
    return rows;
}

QStringList shownNumbers(QAbstractItemModel* model) {
    QStringList numbers;
    for (int row = 0; row < model->rowCount(); ++row) {
        numbers << model->data(model->index(row, 0)).toString();
    }
    return numbers;
}

TEST_F(QtWindowStateTest, WarningRowsAreRedExpiredRowsGreyAndNewRowsBold) {
    state.setOrderRows(timedOrders());
    settle();
    QAbstractItemModel* model = c().orderList->model();
    EXPECT_EQ(model->columnCount(), 13);
    EXPECT_EQ(model->headerData(12, Qt::Horizontal).toString(), u"剩余时间"_s);
    const struct {
        QColor background;  // invalid: the list's own
        QColor text;
    } looks[] = {
        {{}, {}},
        {{}, {}},
        {QColor(232, 232, 232), QColor(128, 128, 128)},
        {QColor(255, 215, 215), QColor(176, 0, 0)},
    };
    for (int row = 0; row < 4; ++row) {
        for (int column : {1, 12}) {
            const QVariant background = model->data(model->index(row, column), Qt::BackgroundRole);
            const QVariant text = model->data(model->index(row, column), Qt::ForegroundRole);
            EXPECT_EQ(background.isValid() ? background.value<QBrush>().color() : QColor(),
                      looks[row].background)
                << row;
            EXPECT_EQ(text.isValid() ? text.value<QBrush>().color() : QColor(), looks[row].text)
                << row;
        }
        const QVariant font = model->data(model->index(row, 3), Qt::FontRole);
        EXPECT_EQ(font.isValid() && font.value<QFont>().bold(), row == 1) << row;
    }
}

TEST_F(QtWindowStateTest, ShopsWhoseLoginExpiredAreGrey) {
    state.setShopRows(
        {ShopRow{"1", "甲店", "1001", "3", "0", "0538AB", "2024/01/02 03/04/05"},
         ShopRow{"2", "乙店", "1002", "0", "0", "登录已失效", "2024/01/02 03/04/05"}});
    settle();
    QAbstractItemModel* model = c().shopList->model();
    for (int column : {1, 5}) {
        EXPECT_FALSE(model->data(model->index(0, column), Qt::BackgroundRole).isValid());
        EXPECT_EQ(model->data(model->index(1, column), Qt::BackgroundRole).value<QBrush>().color(),
                  QColor(232, 232, 232));
        EXPECT_EQ(model->data(model->index(1, column), Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(128, 128, 128));
    }
}

TEST_F(QtWindowStateTest, TheTimeLeftTitleSortsTheViewWhileRowNumbersStayInStoreOrder) {
    QHeaderView* header = c().orderList->header();
    state.setOrderRows(timedOrders());
    settle();
    QAbstractItemModel* model = c().orderList->model();
    EXPECT_EQ(shownNumbers(model), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));

    header->sectionClicked(3);  // another title: nothing
    EXPECT_EQ(shownNumbers(model), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    header->sectionClicked(12);  // the savable ones, least first; unknown; expired
    EXPECT_EQ(shownNumbers(model), (QStringList{u"4"_s, u"1"_s, u"2"_s, u"3"_s}));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    // What the user does on the sorted view reaches the rows in store order.
    model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    ASSERT_EQ(state.checkedOrderRows().size(), 1u);
    EXPECT_EQ(state.checkedOrderRows()[0].number, "4");
    c().orderList->setCurrentIndex(model->index(1, 3));
    EXPECT_EQ(state.currentOrderRow(), 0);
    state.setCurrentOrderRow(2);
    settle();
    EXPECT_EQ(c().orderList->currentIndex().row(), 3);

    // New rows from a worker are shown sorted as well.
    std::thread worker([this] {
        std::vector<OrderRow> rows = timedOrders();
        rows[0].secondsLeft = -100;
        state.setOrderRows(rows);
    });
    worker.join();
    settle();
    EXPECT_EQ(shownNumbers(model), (QStringList{u"4"_s, u"2"_s, u"1"_s, u"3"_s}));

    header->sectionClicked(12);
    EXPECT_EQ(shownNumbers(model), (QStringList{u"4"_s, u"2"_s, u"3"_s, u"1"_s}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    header->sectionClicked(12);
    EXPECT_EQ(shownNumbers(model), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    EXPECT_FALSE(header->isSortIndicatorShown());
}

// The commands on the checked rows (copy, open, the QR sheet) take them as the list shows
// them, from any thread.
TEST_F(QtWindowStateTest, TheCheckedRowsComeInTheOrderTheListShows) {
    QHeaderView* header = c().orderList->header();
    std::vector<OrderRow> rows = timedOrders();
    for (OrderRow& row : rows) {
        row.checked = true;
    }
    rows[2].checked = false;
    state.setOrderRows(rows);
    settle();
    QAbstractItemModel* model = c().orderList->model();
    const auto checkedNumbers = [this] {
        QStringList numbers;
        std::thread worker([&] {
            for (const OrderRow& row : state.checkedOrderRows()) {
                numbers << toQt(row.number);
            }
        });
        worker.join();
        return numbers;
    };
    for (int click = 0; click < 3; ++click) {
        QStringList shown = shownNumbers(model);
        shown.removeAll(u"3"_s);
        EXPECT_EQ(checkedNumbers(), shown) << click;
        header->sectionClicked(12);
    }
    EXPECT_EQ(checkedNumbers(), (QStringList{u"1"_s, u"2"_s, u"4"_s}));
}

// 200 orders, the first with 20000 seconds left and each later one a minute less.
std::vector<OrderRow> manyTimedOrders() {
    std::vector<OrderRow> rows = orders(200);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i].secondsLeft = 20000 - static_cast<std::int64_t>(i) * 60;
        rows[i].timeLeft = std::to_string(*rows[i].secondsLeft / 60) + "分";
        rows[i].address = "某路" + std::to_string(i) + "号";
    }
    return rows;
}

// What the view shows of the list: the current row (store order), the selected rows (store
// order), the scroll bars' positions.
struct ViewPlace {
    int current;
    std::vector<int> selected;
    int across;
    int down;
    bool operator==(const ViewPlace&) const = default;
};

void PrintTo(const ViewPlace& place, std::ostream* out) {
    *out << "current " << place.current << ", selected";
    for (const int row : place.selected) {
        *out << " " << row;
    }
    *out << ", scrolled " << place.across << " across, " << place.down << " down";
}

ViewPlace placeOf(QTreeView* view, OrderTableModel& model) {
    ViewPlace place{model.storeRow(view->currentIndex().row()),
                    {},
                    view->horizontalScrollBar()->value(),
                    view->verticalScrollBar()->value()};
    for (const QModelIndex& row : view->selectionModel()->selectedRows()) {
        place.selected.push_back(model.storeRow(row.row()));
    }
    return place;
}

TEST_F(QtWindowStateTest, TheMinutesCountAndSortingLeaveCurrentRowSelectionChecksAndScrolling) {
    QTreeView* list = c().orderList;
    QAbstractItemModel* model = list->model();
    window.navigateTo(Page::kOrders);
    state.setOrderRows(manyTimedOrders());
    settle();
    list->setColumnWidth(11, 500);  // wider than the view: it scrolls across
    model->setData(model->index(7, 0), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(model->index(3, 2)).center());
    ASSERT_TRUE(waitUntil([&] { return list->horizontalScrollBar()->maximum() > 0; }, 30000));
    list->verticalScrollBar()->setValue(2);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    const ViewPlace before = placeOf(list, window.orderModel());
    ASSERT_EQ(before.current, 3);
    ASSERT_GT(before.across, 0);

    // The minute's count: every row changes, from the GUI thread and from a worker.
    const auto oneMinuteLater = [](OrderRow& row) {
        *row.secondsLeft -= 60;
        row.timeLeft = std::to_string(*row.secondsLeft / 60) + "分";
        return true;
    };
    state.updateOrderRows(oneMinuteLater);
    EXPECT_EQ(placeOf(list, window.orderModel()), before);
    std::thread worker([&] { state.updateOrderRows(oneMinuteLater); });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return model->data(model->index(3, 12)).toString() == u"328分"_s; },
                          30000));
    EXPECT_EQ(placeOf(list, window.orderModel()), before);
    EXPECT_EQ(state.currentOrderRow(), 3);
    ASSERT_EQ(state.checkedOrderRows().size(), 1u);
    EXPECT_EQ(state.checkedOrderRows()[0].number, "8");

    // A click on the 剩余时间 title sorts under the view: the rows move, the view stays put.
    QHeaderView* header = list->header();
    const int title = header->sectionViewportPosition(kTimeLeftColumn) + 20;
    ASSERT_LT(title, header->width()) << "the title is in sight";
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(title, header->height() / 2));
    ASSERT_EQ(window.orderModel().timeLeftSort(), std::optional<bool>(true));
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), u"200"_s);
    EXPECT_EQ(placeOf(list, window.orderModel()), before);
    // In the sorted view a count that moves rows keeps the current order current.
    state.updateOrderRows([](OrderRow& row) {
        if (row.number == "4") {
            *row.secondsLeft = 1;  // now the least time left
        }
        return row.number == "4";
    });
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), u"4"_s);
    EXPECT_EQ(list->currentIndex().row(), 0);
    EXPECT_EQ(state.currentOrderRow(), 3);
    EXPECT_EQ(list->horizontalScrollBar()->value(), before.across);
}

// The order number of the row at the top of the view.
std::string topOrder(QTreeView* view, OrderTableModel& model) {
    const int row = model.storeRow(view->indexAt(QPoint(0, 0)).row());
    return row < 0 ? std::string() : model.rows()[static_cast<std::size_t>(row)].orderNumber;
}

TEST_F(QtWindowStateTest, NewRowsKeepTheTopOrderInSightAndTheCurrentOrderCurrent) {
    QTreeView* list = c().orderList;
    window.navigateTo(Page::kOrders);
    std::vector<OrderRow> rows = manyTimedOrders();
    for (OrderRow& row : rows) {
        row.orderNumber = "n" + row.number;
    }
    state.setOrderRows(rows);
    settle();
    list->scrollTo(window.orderModel().index(49, 0), QAbstractItemView::PositionAtTop);
    list->setCurrentIndex(window.orderModel().index(55, 2));
    ASSERT_EQ(topOrder(list, window.orderModel()), "n50");

    // A reload from a worker: five orders above the view have left, two arrived in front.
    rows.erase(rows.begin() + 10, rows.begin() + 15);
    rows.insert(rows.begin(), {OrderRow{.orderNumber = "a"}, OrderRow{.orderNumber = "b"}});
    std::thread worker([&] {
        state.setOrderRows(rows);
        state.setCurrentOrderRow(52);  // n56 as the reload finds it
    });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return window.orderModel().rowCount() == 197; }, 30000));
    EXPECT_EQ(topOrder(list, window.orderModel()), "n50");
    EXPECT_EQ(window.orderModel().storeRow(list->currentIndex().row()), 52);
    EXPECT_EQ(state.currentOrderRow(), 52);

    // The order at the top has left as well: the view stays where it was.
    const int down = list->verticalScrollBar()->value();
    rows.erase(rows.begin() + 46);
    state.setOrderRows(rows);
    EXPECT_EQ(list->verticalScrollBar()->value(), down);
}

TEST_F(QtWindowStateTest, ColumnWidthsGoBothWaysBetweenTheListAndTheState) {
    QTreeView* list = c().orderList;
    EXPECT_TRUE(state.orderColumnWidths().empty()) << "none set yet";
    list->header()->resizeSection(11, 260);  // as a drag on the title's edge does
    std::vector<int> widths = state.orderColumnWidths();
    ASSERT_EQ(widths.size(), 13u);
    EXPECT_EQ(widths[11], 260);
    EXPECT_EQ(widths[0], 50);

    std::thread worker([this] {
        state.setOrderColumnWidths({40, 100, 140, 100, 100, 80, 80, 90, 60, 60, 60, 150, 90});
    });
    worker.join();
    ASSERT_TRUE(waitUntil([&] { return list->columnWidth(12) == 90; }, 30000));
    EXPECT_EQ(list->columnWidth(0), 40);
    EXPECT_EQ(list->columnWidth(11), 150);
}

TEST_F(QtWindowStateTest, OutOfRangeWritesChangeNothing) {
    EXPECT_FALSE(state.setOrderChecked(3, true));
    EXPECT_FALSE(state.setShopCell(0, 1, "x"));
    state.setShopRows({ShopRow{}});
    EXPECT_FALSE(state.setShopCell(0, 7, "x"));
    EXPECT_TRUE(state.setShopCell(0, 5, "登录已失效"));
    EXPECT_EQ(c().shopList->model()->data(c().shopList->model()->index(0, 5)).toString(),
              u"登录已失效"_s);
}

}  // namespace
}  // namespace veltrane

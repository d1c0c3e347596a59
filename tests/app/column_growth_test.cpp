// The order list's columns growing into a larger window.
#include "app/column_growth.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <numeric>

#include "app/main_window.h"
#include "app/qt_window_state.h"
#include "app/timed_message_box.h"
#include "qt_test_env.h"

namespace veltrane {
namespace {

using testing::waitUntil;

TEST(GrownColumnWidths, ExtraWidthGoesToTheCutColumnsUpToWhatTheyNeed) {
    const struct {
        const char* what;
        std::vector<int> base;
        std::vector<int> needed;
        int available;
        std::vector<int> widths;
    } cases[] = {
        {"no extra width", {50, 100, 100}, {40, 300, 200}, 250, {50, 100, 100}},
        {"narrower than the columns", {50, 100, 100}, {40, 300, 200}, 120, {50, 100, 100}},
        {"nothing cut", {50, 100, 100}, {50, 90, 0}, 900, {50, 100, 100}},
        {"enough for every cut column", {50, 100, 100}, {40, 300, 200}, 900, {50, 300, 200}},
        {"shared by what each lacks", {50, 100, 100}, {40, 300, 200}, 400, {50, 200, 150}},
        {"rounding given out", {10, 10, 10}, {20, 20, 20}, 32, {11, 11, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(grownColumnWidths(c.base, c.needed, c.available), c.widths) << c.what;
    }
}

// Rows whose 商品, 团号, 时间 and 地址 are cut at the columns' first widths.
std::vector<OrderRow> longRows(int count) {
    std::vector<OrderRow> rows(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        OrderRow& row = rows[static_cast<std::size_t>(i)];
        row.number = std::to_string(i + 1);
        row.orderNumber = "n" + row.number;
        row.shopName = "小鹿店";
        row.goods = "【新鲜直发】海南贵妃芒果 5斤装";
        row.groupId = "1234567890123456789";
        row.time = "2024年6月10日15时53分37秒";
        row.address = "科技园南路123号锦绣家园12栋1203室（菜鸟驿站代收）";
        row.timeLeft = "23时59分";
    }
    return rows;
}

class OrderColumnGrowthTest : public ::testing::Test {
  protected:
    OrderColumnGrowthTest() : window(messages), state(window) { window.show(); }
    ~OrderColumnGrowthTest() override { messages.shutDown(); }

    QTreeView* list() { return window.controls().orderList; }
    std::vector<int> shownWidths() {
        std::vector<int> widths;
        for (int i = 0; i < OrderRow::kColumnCount; ++i) {
            widths.push_back(list()->columnWidth(i));
        }
        return widths;
    }

    TimedMessenger messages;
    MainWindow window;
    QtWindowState state;
};

TEST_F(OrderColumnGrowthTest, ALargerWindowWidensTheCutColumnsAndKeepsTheDraggedWidths) {
    window.navigateTo(Page::kOrders);
    state.setOrderRows(longRows(50));
    const QSize smallest = window.minimumSize();
    ASSERT_TRUE(waitUntil([&] { return window.size() == smallest; }, 30000));
    const std::vector<int> first = shownWidths();

    window.resize(smallest + QSize(500, 0));
    ASSERT_TRUE(waitUntil([&] { return list()->columnWidth(11) > first[11]; }, 30000));
    const std::vector<int> grown = shownWidths();
    for (const int cut : {3, 4, 5, 11}) {
        EXPECT_GT(grown[static_cast<std::size_t>(cut)], first[static_cast<std::size_t>(cut)])
            << "column " << cut;
    }
    for (const int whole : {0, 1, 2, 12}) {
        EXPECT_EQ(grown[static_cast<std::size_t>(whole)], first[static_cast<std::size_t>(whole)])
            << "column " << whole;
    }
    EXPECT_LE(std::accumulate(grown.begin(), grown.end(), 0), list()->viewport()->width());
    EXPECT_TRUE(state.orderColumnWidths().empty()) << "grown widths are not the user's";

    list()->header()->resizeSection(2, 200);  // as a drag on the title's edge does
    std::vector<int> dragged;
    for (const ColumnSpec& column : kOrderColumns) {
        dragged.push_back(column.width);
    }
    dragged[2] = 200;
    EXPECT_EQ(state.orderColumnWidths(), dragged);

    window.resize(smallest);
    ASSERT_TRUE(waitUntil([&] { return window.size() == smallest; }, 30000));
    EXPECT_EQ(shownWidths(), dragged);
}

}  // namespace
}  // namespace veltrane

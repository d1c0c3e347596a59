// The order-list reload: exclusion filter, counters, goods combo, time texts, labels, notice.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/profile_file.h"
#include "config/shop_registry.h"
#include "core/decimal_value.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "core/message_codes.h"
#include "orders/order_list.h"
#include "orders/order_time_left.h"
#include "orders/order_update.h"
#include "orders/shop_order_counts.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"

namespace veltrane {
namespace {

// Fixture whose helpers drive the order list through the fixture's fake window and context, and
// read the result back as the rows and texts that window holds.
class OrderListTest : public MonitorFixture {
  protected:
    // A registered shop without login (its section as a capture would leave it).
    void addShopSection(const std::string& name, const std::string& id) {
        // Only 店铺编号 is written, so the section exists with no 等待成团 or 筛选成团 keys until a reload
        // writes them.
        writeProfileValue(paths().shopRegistryPath, name, "店铺编号", id);
    }
    // Shows the registered shops as shop rows, so a later reload has shop rows to mirror its
    // counters into, as shopRow(0)->waiting is checked below.
    void showShops() { reloadShopList(context()); }

    // Collects the city of each shown row in display order, so a test can see which orders the
    // exclusion removed.
    std::vector<std::string> shownCities() {
        std::vector<std::string> cities;
        for (const OrderRow& row : window().orderRows()) {
            cities.push_back(row.city);
        }
        return cities;
    }

    // The group ids of the shown rows, "+" after a ticked one, "*" after the current one.
    std::string shownGroups() {
        std::string groups;
        // When the current order is filtered out, this index matches no shown row, so no "*" is
        // written; the narrowing test relies on that.
        const int current = window().currentOrderRow();
        int index = 0;
        for (const OrderRow& row : window().orderRows()) {
            // Rows 11 and 14 with 14 ticked and current give "11 14+*"; the first id gets no
            // leading space because groups is still empty.
            groups += (groups.empty() ? "" : " ") + row.groupId + (row.checked ? "+" : "") +
                      (index++ == current ? "*" : "");
        }
        return groups;
    }

    // Applies what the filter controls show, as Enter in the filter box does, and narrows.
    void filterBy(int goodsIndex, const std::string& text) {
        // The combo index and the text are both set before takeOrderFilterText, which takes the
        // goods entry as well as the text, so no takeChosenGoods call is needed; narrowOrderList
        // then reapplies the filter to the rows already loaded, without reading the store.
        window().setCurrentGoodsIndex(goodsIndex);
        window().setText(TextControl::kOrderFilter, text);
        takeOrderFilterText(window());
        narrowOrderList(context());
    }

    // Five orders of 甲店 (goods 1[A] or 2[B]; 北京, 上海 or 广州) with group ids 11 to 15.
    void storeFiveOrders() {
        // Five orders with group ids 11 to 15. 1[A] is first seen in record 0 and 2[B] in record
        // 1, so the goods combo lists 2[B] at index 1 and 1[A] at index 2, which is what the goods
        // indices in the tests below pick.
        writeStore({makeRecord("甲店", "1[A]", "北京市", "1571990017", "11"),
                    makeRecord("甲店", "2[B]", "上海市", "1571990017", "12"),
                    makeRecord("甲店", "1[A]", "上海市", "1571990017", "13"),
                    makeRecord("甲店", "2[B]", "北京市", "1571990017", "14"),
                    makeRecord("甲店", "1[A]", "广州市", "1571990017", "15")});
    }
};

TEST(OrderTimeText, WritesTheDateWithoutZerosAndShortensTheTimeOfDay) {
    const struct {
        const char* stamp;
        const char* text;
    } cases[] = {
        {"1571990017", "2019年10月25日15时53分37秒"},
        {"1571990017123", "2019年10月25日15时53分37秒"},  // milliseconds are cut off
        {"1572000000", "2019年10月25日18时40分"},
        {"1571997600", "2019年10月25日18时"},
        {"1571932800", "2019年10月25日"},  // midnight in China time
        {"", "1970年1月1日8时"},
        {"abc", "1970年1月1日8时"},
        {"1571929505", "2019年10月24日23时5分5秒"},
    };
    // Units that are zero at the end are dropped: 1572000000 has zero seconds and ends at 分,
    // 1571997600 ends at 时, and midnight keeps only the date; inner units have no leading zeros
    // (23时5分5秒). A 13-digit stamp is read as milliseconds, and text that is not a number counts as
    // stamp zero, shown in UTC+8.
    for (const auto& c : cases) {
        EXPECT_EQ(orderTimeText(c.stamp), c.text) << c.stamp;
    }
}

TEST(OrderListNotice, SaysHowOldTheListIsAndWhatFailedUntilAnUpdateListsEveryShop) {
    constexpr std::int64_t kNow = 1717992000;  // 2024-06-10 12:00:00 China time
    UpdateReport twoShops;
    twoShops.failedShops = {{"店A", ShopFailureKind::kNetwork, "reset"},
                            {"店B", ShopFailureKind::kLogin, "43001"}};
    // Same failed shops plus a journal problem; the notice leaves the journal out, and a report
    // holding only a journal problem gives no notice at all.
    UpdateReport withJournal = twoShops;
    withJournal.journalProblem = "订单历史被占用";
    // A write failure with no failed shops still gives a notice, with the data-write text in place
    // of the shop list.
    UpdateReport notWritten;
    notWritten.writeFailed = true;
    UpdateReport onlyJournal;
    onlyJournal.journalProblem = "订单历史被占用";
    // listedAt is the time the list was last read whole; when it is empty the notice begins with
    // 列表未能更新 instead of the list's time.
    const struct {
        const char* what;
        UpdateReport report;
        std::optional<std::int64_t> listedAt;
        const char* notice;
    } cases[] = {
        {"every shop listed", {}, kNow - 60, ""},
        {"the journal's problem alone", onlyJournal, kNow - 60, ""},
        {"listed today", twoShops, kNow - 3 * 3600 + 5 * 60 + 9,
         "列表为 09:05 的订单, 上次更新 2 个店铺失败: 店A(网络), 店B(登录)"},
        {"listed the day before", twoShops, kNow - 24 * 3600 + 3600,
         "列表为 6月9日 13:00 的订单, 上次更新 2 个店铺失败: 店A(网络), 店B(登录)"},
        {"never listed whole", twoShops, std::nullopt,
         "列表未能更新, 上次更新 2 个店铺失败: 店A(网络), 店B(登录)"},
        {"journal problem left out", withJournal, kNow - 60,
         "列表为 11:59 的订单, 上次更新 2 个店铺失败: 店A(网络), 店B(登录)"},
        {"store not written", notWritten, kNow - 60, "列表未能更新, 上次更新失败: 数据写入失败"},
    };
    // kNow is 12:00:00 China time. kNow - 10800 + 309 is 09:05:09 the same day, shown as 09:05
    // with no date. kNow - 86400 + 3600 is 13:00 the day before, so the month and day are added.
    for (const auto& c : cases) {
        EXPECT_EQ(orderListNotice(c.report, c.listedAt, kNow), c.notice) << c.what;
    }
}

// Even with no orders, the reload writes both counters as "0" into the shop's section instead of
// leaving them absent.
TEST_F(OrderListTest, EmptyStoreGivesEmptyListComboAndZeroCounters) {
    addShopSection("甲店", "1");
    showShops();
    reloadOrderList(context());

    EXPECT_EQ(window().orderRowCount(), 0);
    EXPECT_TRUE(window().goodsItems().empty());
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[0/0]");
    EXPECT_EQ(registryValue("甲店", "等待成团"), "0");
    EXPECT_EQ(registryValue("甲店", "筛选成团"), "0");
}

// The update feature text hides matching orders. The registry counts all 3 orders as waiting and
// the 1 hidden one as filtered, and mirrors both into the shop row; shown rows are renumbered, so
// the second shown row is "2".
TEST_F(OrderListTest, FeatureHidesOrdersAndShowAllIgnoresItOnce) {
    addShopSection("甲店", "1");
    showShops();
    writeStore({makeRecord("甲店", "1[A]", "上海市"), makeRecord("甲店", "1[A]", "北京市"),
                makeRecord("甲店", "1[A]", "广州市")});
    window().setText(TextControl::kUpdateFeature, "北京");

    reloadOrderList(context());
    EXPECT_EQ(shownCities(), (std::vector<std::string>{"上海市", "广州市"}));
    EXPECT_EQ(window().orderRow(1)->number, "2");
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[2/3]");
    EXPECT_EQ(registryValue("甲店", "等待成团"), "3");
    EXPECT_EQ(registryValue("甲店", "筛选成团"), "1");
    EXPECT_EQ(window().shopRow(0)->waiting, "3");
    EXPECT_EQ(window().shopRow(0)->hidden, "1");

    // showAllOrdersOnce reloads without the exclusion, writes 筛选成团 back to 0, keeps the button
    // enabled and clears showAllOnce, so the next plain reload hides 北京 again.
    showAllOrdersOnce(context());
    EXPECT_EQ(window().orderRowCount(), 3);
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[3/3]");
    EXPECT_EQ(registryValue("甲店", "筛选成团"), "0");
    EXPECT_TRUE(window().isEnabled(Button::kShowAllOrders));
    EXPECT_FALSE(context().showAllOnce.load());

    reloadOrderList(context());
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[2/3]");
}

// The counter's second number stays at the store's 5 whatever the exclusion, goods or text hide.
TEST_F(OrderListTest, TheGoodsAndTheFilterTextNarrowTheListAndTheCounterSaysHowMany) {
    storeFiveOrders();
    // With 广州 excluded, 15 never shows, under any filter.
    window().setText(TextControl::kUpdateFeature, "广州");  // the exclusion hides 15
    reloadOrderList(context());
    ASSERT_EQ(window().goodsItems(), (std::vector<std::string>{"全部商品", "2[B]", "1[A]"}));
    EXPECT_EQ(shownGroups(), "11 12 13 14");
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[4/5]");

    // The text is trimmed and matched against receiver, province, city, district and address, but
    // not the mobile number; entry 1 of the combo is 2[B] and entry 2 is 1[A].
    const struct {
        int goods;         // entry of the combo
        const char* text;  // in the filter box
        const char* shown;
        const char* counter;
    } cases[] = {
        {2, "", "11 13", "待团订单[2/5]"},
        {2, "上海", "13", "待团订单[1/5]"},
        {0, "北京", "11 14", "待团订单[2/5]"},
        {0, " 北京 ", "11 14", "待团订单[2/5]"},
        {0, "张三", "11 12 13 14", "待团订单[4/5]"},   // receiver name
        {0, "某省", "11 12 13 14", "待团订单[4/5]"},   // province
        {0, "某区", "11 12 13 14", "待团订单[4/5]"},   // district
        {0, "某路1", "11 12 13 14", "待团订单[4/5]"},  // address
        {0, "5678", "", "待团订单[0/5]"},              // the mobile number is not searched
        {0, "广州", "", "待团订单[0/5]"},              // excluded stays excluded
        {1, "北京", "14", "待团订单[1/5]"},
        {0, "", "11 12 13 14", "待团订单[4/5]"},
    };
    for (const auto& c : cases) {
        filterBy(c.goods, c.text);
        EXPECT_EQ(shownGroups(), c.shown) << c.goods << " " << c.text;
        EXPECT_EQ(window().text(TextControl::kOrderNavigation), c.counter)
            << c.goods << " " << c.text;
        // Row numbers restart at "1" on the first shown row after each narrowing; OrderRow{}
        // stands in when nothing shows.
        EXPECT_EQ(window().orderRow(0).value_or(OrderRow{}).number,
                  std::string(c.shown).empty() ? "" : "1");
    }
}

// A window state built with kCountOnly keeps no rows, yet each reload still gives it the shown
// count and writes the counter text; the filter is set on it directly, with goods named by text
// rather than by combo index.
TEST_F(OrderListTest, AWindowStateThatKeepsNoRowsIsToldHowManyTheFilterWouldShow) {
    storeFiveOrders();
    MemoryWindowState counting(OrderRowKeeping::kCountOnly);
    FakeServices fakes;
    AppContext headless(counting, fakes.services());
    headless.setPaths(paths());
    // The section is added after the store is written and before the shop list is read, so the
    // counters have a section to go into.
    addShopSection("甲店", "1");
    reloadShopList(headless);
    counting.setText(TextControl::kUpdateFeature, "广州");  // the exclusion hides 15

    const struct {
        const char* goods;
        const char* text;
        int shown;
        const char* counter;
    } cases[] = {
        {"", "", 4, "待团订单[4/5]"},
        {"1[A]", "", 2, "待团订单[2/5]"},
        {"1[A]", "上海", 1, "待团订单[1/5]"},
        {"", "北京", 2, "待团订单[2/5]"},
        {"", "某路1", 4, "待团订单[4/5]"},
        {"", "广州", 0, "待团订单[0/5]"},  // excluded stays excluded
        {"3[C]", "", 4, "待团订单[4/5]"},  // goods the store no longer holds: dropped
    };
    // Seven reloads leave 等待成团 at 5 and 筛选成团 at 1 below, so each reload rewrites the counters
    // instead of adding to them.
    for (const auto& c : cases) {
        counting.setOrderFilter(OrderFilter{c.goods, c.text});
        reloadOrderList(headless);
        EXPECT_EQ(counting.orderRowCount(), c.shown) << c.goods << " " << c.text;
        EXPECT_EQ(counting.text(TextControl::kOrderNavigation), c.counter)
            << c.goods << " " << c.text;
        EXPECT_TRUE(counting.orderRows().empty());
        EXPECT_TRUE(counting.listedOrderRows().empty());
    }
    EXPECT_EQ(registryValue("甲店", "等待成团"), "5");
    EXPECT_EQ(registryValue("甲店", "筛选成团"), "1");
}

// A combo choice is taken and narrows at once, while typed text waits for takeOrderFilterText:
// 2[B] alone gives 12 and 14, adding 北京 gives 14, and going back to every goods keeps 北京 and gives
// 11 and 14.
TEST_F(OrderListTest, ChoosingGoodsNarrowsAtOnceAndTheTypedTextWaitsForEnter) {
    storeFiveOrders();
    reloadOrderList(context());
    window().setText(TextControl::kOrderFilter, "北京");  // typed, not applied
    window().setCurrentGoodsIndex(1);                     // 2[B]
    takeChosenGoods(window());
    narrowOrderList(context());
    EXPECT_EQ(shownGroups(), "12 14");
    takeOrderFilterText(window());
    narrowOrderList(context());
    EXPECT_EQ(shownGroups(), "14");
    window().setCurrentGoodsIndex(0);
    takeChosenGoods(window());
    narrowOrderList(context());
    EXPECT_EQ(shownGroups(), "11 14");  // the applied text stays
}

// Check marks and the current row follow their orders, not their row positions.
// setAllOrdersChecked ticks only the shown rows, so the hidden 13 keeps its own mark, and 14
// becomes current again once it shows.
TEST_F(OrderListTest, CheckMarksAndTheCurrentRowGoWithTheirOrdersThroughTheNarrowing) {
    storeFiveOrders();
    reloadOrderList(context());
    window().setOrderChecked(2, true);  // 13
    window().setCurrentOrderRow(3);     // 14
    filterBy(0, "北京");
    EXPECT_EQ(shownGroups(), "11 14*");
    window().setAllOrdersChecked(true);  // ticks what shows
    ASSERT_EQ(window().checkedOrderRows().size(), 2u);
    EXPECT_EQ(window().checkedOrderRows()[1].groupId, "14");
    filterBy(0, "");
    EXPECT_EQ(shownGroups(), "11+ 12 13+ 14+* 15");
    filterBy(0, "上海");  // the current order is hidden: no current row
    EXPECT_EQ(shownGroups(), "12 13+");
}

// Through a reload, a mark on an order that left the store goes away with it, marks on orders
// hidden at the time are kept, a new order arrives unticked, and the current order stays current.
TEST_F(OrderListTest, CheckMarksAndTheCurrentRowGoWithTheirOrdersThroughAReload) {
    storeFiveOrders();
    reloadOrderList(context());
    window().setOrderChecked(0, true);  // 11, leaves the store
    window().setOrderChecked(1, true);  // 12, hidden by the filter below
    window().setOrderChecked(3, true);  // 14
    // "市" matches every city here, so this filter hides nothing and 13 can be ticked while
    // showing.
    filterBy(0, "市");
    window().setOrderChecked(2, true);  // 13, ticked while 12 is hidden
    filterBy(0, "北京");
    ASSERT_EQ(shownGroups(), "11+ 14+");

    // An update: 11 has left, 16 arrived in front.
    writeStore({makeRecord("甲店", "1[A]", "北京市", "1571990017", "16"),
                makeRecord("甲店", "2[B]", "上海市", "1571990017", "12"),
                makeRecord("甲店", "1[A]", "上海市", "1571990017", "13"),
                makeRecord("甲店", "2[B]", "北京市", "1571990017", "14"),
                makeRecord("甲店", "1[A]", "广州市", "1571990017", "15")});
    reloadOrderList(context());
    EXPECT_EQ(shownGroups(), "16 14+");
    filterBy(0, "");
    EXPECT_EQ(shownGroups(), "16 12+ 13+ 14+ 15");
    window().setCurrentOrderRow(4);  // 15
    reloadOrderList(context());
    EXPECT_EQ(shownGroups(), "16 12+ 13+ 14+ 15*");
    EXPECT_EQ(window().checkedOrderRows().size(), 3u);
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[5/5]");
}

// A reload keeps the applied goods while the store still holds them. Once they are gone, the goods
// part falls back to every goods (combo index 0) and the text part is kept.
TEST_F(OrderListTest, AReloadKeepsTheFilterWhileTheStoreHoldsTheChosenGoods) {
    storeFiveOrders();
    reloadOrderList(context());
    filterBy(2, "上海");  // 1[A] in 上海
    reloadOrderList(context());
    EXPECT_EQ(shownGroups(), "13");
    EXPECT_EQ(window().currentGoodsIndex(), 2);
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[1/5]");

    // 1[A] is gone from the store: every goods shows again, the text still narrows.
    writeStore({makeRecord("甲店", "2[B]", "上海市", "1571990017", "12"),
                makeRecord("甲店", "2[B]", "北京市", "1571990017", "14")});
    reloadOrderList(context());
    EXPECT_EQ(window().orderFilter(), (OrderFilter{"", "上海"}));
    EXPECT_EQ(window().currentGoodsIndex(), 0);
    EXPECT_EQ(shownGroups(), "12");

    // 按钮_订单_显示全部 drops the filter as well.
    showAllOrdersOnce(context());
    EXPECT_EQ(window().orderFilter(), OrderFilter{});
    EXPECT_EQ(window().text(TextControl::kOrderFilter), "");
    EXPECT_EQ(shownGroups(), "12 14");
}

// The second order is 1717992000 - 1717924320 = 67680 s old; 86400 - 67680 = 18720 s shows as
// 5时12分, and one minute later as 5时11分. The first order's stamp gives no time left, either at the
// reload or on refresh.
TEST_F(OrderListTest, TheMinutesCountReadsTheOrderTimeAsTheReloadDid) {
    constexpr std::int64_t kNow = 1717992000;  // 2024-06-10 12:00:00 China time
    fakes().clock.setUnixTime(kNow);
    writeStore({makeRecord("甲店", "1[A]", "x", "1718000000}", "11"),
                makeRecord("甲店", "1[A]", "x", "1717924320", "12")});
    reloadOrderList(context());
    EXPECT_EQ(window().orderRow(0)->timeLeft, "");
    EXPECT_EQ(window().orderRow(1)->timeLeft, "5时12分");

    fakes().clock.setUnixTime(kNow + 60);
    // The refresh recomputes the time left from the fake clock on the rows already shown, without
    // a reload.
    ASSERT_TRUE(refreshOrderTimeLeft(context()));
    EXPECT_EQ(window().orderRow(0)->timeLeft, "");
    EXPECT_FALSE(window().orderRow(0)->secondsLeft.has_value());
    EXPECT_EQ(window().orderRow(1)->timeLeft, "5时11分");
}

// Each column of a row comes from the one record, and the receiver block is split into its six
// receiver columns.
TEST_F(OrderListTest, RowsCarryTheRecordAndTheSplitReceiverBlock) {
    writeStore({makeRecord("甲店", "123[A]", "北京市", "1571990017", "55")});
    reloadOrderList(context());

    const OrderRow row = *window().orderRow(0);
    EXPECT_EQ(row.number, "1");
    EXPECT_EQ(row.shopName, "甲店");
    EXPECT_EQ(row.variant, "默认套餐");
    EXPECT_EQ(row.goods, "123[A]");
    EXPECT_EQ(row.groupId, "55");
    EXPECT_EQ(row.time, "2019年10月25日15时53分37秒");
    EXPECT_EQ(row.receiver, "张三");
    EXPECT_EQ(row.mobile, "138****5678");
    EXPECT_EQ(row.province, "某省");
    EXPECT_EQ(row.city, "北京市");
    EXPECT_EQ(row.district, "某区");
    EXPECT_EQ(row.address, "某路1号");
}

// Goods are matched whole, so 21[A] does not take in 1[A]. Each goods sits by its first
// appearance, the latest on top: 1[A] at record 0, 2[B] at 1, 21[A] at 3 gives 21[A], 2[B], 1[A]
// under 全部商品.
TEST_F(OrderListTest, ComboListsEachGoodsOnceLatestFirstSeenOnTop) {
    writeStore({makeRecord("甲店", "1[A]", "x"), makeRecord("甲店", "2[B]", "x"),
                makeRecord("甲店", "1[A]", "x"), makeRecord("甲店", "21[A]", "x")});
    reloadOrderList(context());
    // "1[A]" is part of "21[A]" but is a goods of its own; the top entry stands for every goods.
    EXPECT_EQ(window().goodsItems(),
              (std::vector<std::string>{"全部商品", "21[A]", "2[B]", "1[A]"}));
    EXPECT_EQ(window().currentGoodsIndex(), 0);
}

// Writing the counters must not recreate the section of 乙店 (still a shop row) or of 旧店. Only the
// 旧店 北京 record matches the exclusion, so 甲店 gets 1 waiting and 0 hidden, and 3 of the 4 records
// still show as rows.
TEST_F(OrderListTest, ADeletedShopNeverComesBackThroughItsOrderCounts) {
    // 乙店 is still listed, its section deleted since the list was read (by another process or
    // while an update ran); 旧店 was deleted long ago and still has orders in the store.
    addShopSection("甲店", "1");
    addShopSection("乙店", "2");
    showShops();
    ASSERT_TRUE(ProfileFile::deleteSection(paths().shopRegistryPath, "乙店"));
    writeStore({makeRecord("甲店", "1[A]", "x"), makeRecord("乙店", "1[A]", "x"),
                makeRecord("旧店", "2[B]", "北京"), makeRecord("旧店", "2[B]", "x")});
    window().setText(TextControl::kUpdateFeature, "北京");
    reloadOrderList(context());

    EXPECT_EQ(ProfileFile::sectionNames(paths().shopRegistryPath),
              std::vector<std::string>{"甲店"});
    EXPECT_EQ(registryValue("甲店", "等待成团"), "1");
    EXPECT_EQ(registryValue("甲店", "筛选成团"), "0");
    ASSERT_EQ(window().shopRowCount(), 1);
    EXPECT_EQ(window().text(TextControl::kShopNavigation), "店铺登录[1/1]");
    EXPECT_EQ(window().orderRows().size(), 3u);  // their orders still show until the next update
}

// The progress callback deletes 乙店 on its first call, while the update runs. Afterwards the
// registry and the shop list hold only 甲店, which counts 2 orders, the number passed to its
// shopSpec.
TEST_F(OrderListTest, AShopDeletedWhileAnUpdateRunsStaysDeleted) {
    startSim({shopSpec("甲店", 2), shopSpec("乙店", 3)});
    registerShop("甲店");
    registerShop("乙店");
    bool deleted = false;
    // The deletion is tried only until it succeeds, so later progress calls leave the file alone.
    ASSERT_TRUE(runOrderUpdate(context(), {}, nullptr, [&](const UpdateProgress&) {
        if (!deleted) {
            deleted = ProfileFile::deleteSection(paths().shopRegistryPath, "乙店");
        }
    }));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(ProfileFile::sectionNames(paths().shopRegistryPath),
              std::vector<std::string>{"甲店"});
    EXPECT_EQ(registryValue("甲店", "等待成团"), "2");
    ASSERT_EQ(window().shopRowCount(), 1);
    EXPECT_EQ(window().shopRow(0)->name, "甲店");
}

// The store cuts the 210-byte shop name to its field width. The counts must still land on the full
// name's section, and no section of the cut name may appear.
TEST_F(OrderListTest, ALongShopNameCutByTheStoreCountsForItsShop) {
    const std::string longName = std::string(150, 'L') + std::string(60, 'x');  // 210 bytes
    addShopSection(longName, "1");
    showShops();
    writeStore({makeRecord(longName, "1[A]", "x"), makeRecord(longName, "1[A]", "y")});
    reloadOrderList(context());
    EXPECT_EQ(ProfileFile::sectionNames(paths().shopRegistryPath),
              std::vector<std::string>{longName});  // no phantom shop of the cut name
    EXPECT_EQ(registryValue(longName, "等待成团"), "2");
}

// The per-record description, literally: one profile read and write per counted order, in
// shops that have a section.
void countOneByOne(const std::string& path, const std::string& shop, const char* key) {
    if (!ProfileDocument::load(path).hasSection(shop)) {
        return;
    }
    const long long value = decimalValue(readProfileValue(path, shop, key, "0"));
    writeProfileValue(path, shop, key, std::to_string(value + 1));
}

// Listed shops that have a section are zeroed first; then every order adds 1 to 等待成团, and hidden
// ones also add 1 to 筛选成团.
void recountOneByOne(const std::string& path, const std::vector<std::string>& listed,
                     const std::vector<CountedOrder>& orders) {
    for (const std::string& shop : listed) {
        if (ProfileDocument::load(path).hasSection(shop)) {
            writeProfileValue(path, shop, "等待成团", "0");
            writeProfileValue(path, shop, "筛选成团", "0");
        }
    }
    for (const CountedOrder& order : orders) {
        countOneByOne(path, order.shopName, "等待成团");
        if (order.hidden) {
            countOneByOne(path, order.shopName, "筛选成团");
        }
    }
}

// recountShopOrders must leave the same bytes as the per-order reference. Section lookup ignores
// letter case: Shop is zeroed, then SHOP and shop add 2. 旧店 is not listed, so its 7 only grows by
// its two orders to 9. 甲店 goes from 9 to 2 waiting and 1 hidden. 新店 never gets a section.
TEST_F(OrderListTest, RecountInOneWriteLeavesTheFileAsCountingOrderByOrderDoes) {
    // Listed shops, a stale counter of an unlisted section, letter-case variants of one
    // section, a shop without section and a blank shop name.
    const std::string start =
        "[甲店]\r\n店铺编号=1\r\n等待成团=9\r\n[Shop]\r\n等待成团=4\r\n[旧店]\r\n等待成团=7\r\n"
        "筛选成团=2\r\n";
    const std::vector<std::string> listed = {"甲店", "Shop"};
    const std::vector<CountedOrder> orders = {
        {"甲店", false}, {"SHOP", true},  {"旧店", true}, {"新店", false},
        {"shop", false}, {"", false},     {"", true},     {"甲店", true},
        {"新店", true},  {"旧店", false}, {" ", false},
    };
    const std::string fast = paths().shopRegistryPath;
    const std::string slow = paths().dataDirectory + "/db/one_by_one.cfg";
    // Both files start from the same CRLF bytes, so any difference in layout after the recount
    // fails the byte comparison.
    std::ofstream(gbkToPath(fast), std::ios::binary) << start;
    std::ofstream(gbkToPath(slow), std::ios::binary) << start;

    ASSERT_TRUE(recountShopOrders(fast, listed, orders));
    recountOneByOne(slow, listed, orders);

    EXPECT_EQ(fileBytes(fast), fileBytes(slow));
    EXPECT_EQ(readProfileValue(fast, "shop", "等待成团"), "2");
    EXPECT_EQ(readProfileValue(fast, "旧店", "等待成团"), "9");
    EXPECT_FALSE(ProfileDocument::load(fast).hasSection("新店"));
}

TEST_F(OrderListTest, NoticeSoundsWhenTheStoreHoldsMoreThanBeforeTheUpdate) {
    // The store holds 7 orders, so a sound plays only when the notice box is ticked and the
    // previous count was below 7.
    std::vector<OrderRecord> seven(7, makeRecord("甲店", "1[A]", "x"));
    writeStore(seven);
    const struct {
        bool boxTicked;
        int previous;
        int plays;
    } cases[] = {{true, 5, 1}, {true, 7, 0}, {false, 5, 0}, {true, 0, 1}};
    // previousOrderCount is set before each reload, so every case is judged against its own
    // previous value, not one left by the case before.
    for (const auto& c : cases) {
        const int before = fakes().sound.playCount();
        window().setUpdateNoticeChecked(c.boxTicked);
        context().previousOrderCount.store(c.previous);
        reloadOrderList(context());
        EXPECT_EQ(fakes().sound.playCount() - before, c.plays)
            << "ticked " << c.boxTicked << ", before " << c.previous;
    }
}

TEST_F(OrderListTest, StoreThatCannotOpenEmptiesTheListAndTouchesNothingElse) {
    writeStore({makeRecord("甲店", "1[A]", "x")});
    reloadOrderList(context());
    // Four arbitrary bytes replace the store, so the reload's open fails.
    std::ofstream(gbkToPath(paths().orderStorePath), std::ios::binary | std::ios::trunc) << "XXXX";
    context().showAllOnce.store(true);
    window().setEnabled(Button::kShowAllOrders, false);

    // A store that does not open clears the rows and the goods combo. It leaves the counter at its
    // last value, does not consume showAllOnce, leaves the button disabled, and shows one message.
    reloadOrderList(context());

    EXPECT_EQ(window().orderRowCount(), 0);
    EXPECT_TRUE(window().goodsItems().empty());
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[1/1]");
    EXPECT_TRUE(context().showAllOnce.load());
    EXPECT_FALSE(window().isEnabled(Button::kShowAllOrders));
    EXPECT_EQ(fakes().messages.shownTexts(),
              std::vector<std::string>{"数据库打开失败,无法从数据库更新待成团订单!"});
}

// No queued answer counts as No. Clearing removes the rows but keeps the counter and the goods
// combo, and a later narrowing has nothing left to show. Only a confirmed reload reads the store
// again. The four boxes are two for clearing and two for reloading.
TEST_F(OrderListTest, ClearAndReloadCommandsAskFirst) {
    writeStore({makeRecord("甲店", "1[A]", "x"), makeRecord("甲店", "1[A]", "y")});
    reloadOrderList(context());

    EXPECT_FALSE(confirmClearOrderList(context()));  // unanswered: declined
    EXPECT_EQ(window().orderRowCount(), 2);

    fakes().messages.queueAnswer(kResultYes);
    EXPECT_TRUE(confirmClearOrderList(context()));
    EXPECT_EQ(window().orderRowCount(), 0);
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[2/2]");
    EXPECT_EQ(window().goodsItems().size(), 2u);
    narrowOrderList(context());  // a later narrowing brings nothing back
    EXPECT_EQ(window().orderRowCount(), 0);

    fakes().messages.queueAnswer(kResultNo);
    EXPECT_FALSE(confirmReloadOrderList(context()));
    EXPECT_EQ(window().orderRowCount(), 0);
    fakes().messages.queueAnswer(kResultYes);
    EXPECT_TRUE(confirmReloadOrderList(context()));
    EXPECT_EQ(window().orderRowCount(), 2);

    const std::vector<TimedMessage> shown = fakes().messages.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, "是否清空列表？");
    EXPECT_EQ(shown[2].text, "是否重新加载列表？");
    for (const TimedMessage& box : shown) {
        EXPECT_EQ(box.title, "警告");
        EXPECT_EQ(box.style, kStyleYesNoWarning);
        EXPECT_EQ(box.owner, MessageOwner::kMainWindow);
    }
}

}  // namespace
}  // namespace veltrane

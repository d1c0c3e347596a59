// The order update cycle against the simulated back office.
#include <gtest/gtest.h>

#include <ctime>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/profile_file.h"
#include "core/message_codes.h"
#include "net/context_trust.h"
#include "net/online_check.h"
#include "orders/order_answers.h"
#include "orders/order_list.h"
#include "orders/order_store_file.h"
#include "orders/order_update.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veltrane {
namespace {

using sim::SimEndpoint;

// Adds two helpers to the monitor fixture: one to read what the simulated back office lists for a
// shop, and one to read what the store holds. Tests compare the two as lists of order numbers in
// GBK.
class OrderUpdateTest : public MonitorFixture {
  protected:
    // The order numbers the back office lists for a shop, in list order (GBK).
    std::vector<std::string> listedNumbers(const std::string& shop) {
        std::vector<std::string> numbers;
        // The simulator keys shops by UTF-8 names while the tests use GBK names, so the name is
        // converted on the way in. Each order number is converted back so it can be compared with
        // stored records.
        const std::optional<sim::SimShop> listed = sim().shop(gbkToUtf8(shop));
        for (const sim::SimOrder& order : listed->orders) {
            numbers.push_back(utf8ToGbk(order.orderSn));
        }
        return numbers;
    }

    // Keeps the order of the records, so an equality check also checks that the store keeps the
    // listing order.
    static std::vector<std::string> numbersOf(const std::vector<OrderRecord>& records) {
        std::vector<std::string> numbers;
        for (const OrderRecord& record : records) {
            numbers.push_back(record.orderSn);
        }
        return numbers;
    }
};

// 65 orders at 30 per page need pages 1, 2 and 3 (30, 30 and 5 orders). Each of the 65 orders then
// needs one detail request.
TEST_F(OrderUpdateTest, FetchesEveryPageThenEveryDetailInListOrder) {
    startSim({shopSpec("甲店", 65)});
    registerShop("甲店");
    // An interval of "10" is what gives the countdown of 600 seconds checked at the end (10 × 60).
    window().setText(TextControl::kUpdateInterval, "10");
    // Drops the requests made while the shop was registered, so only the update's own requests are
    // counted.
    sim().clearRequests();

    ASSERT_TRUE(runOrderUpdate(context()));

    std::vector<std::string> targets;
    for (const sim::SimRequest& request : requestsTo(SimEndpoint::OrderList)) {
        targets.push_back(request.target);
    }
    EXPECT_EQ(targets, (std::vector<std::string>{"/chats/ungroupOrders?pageNo=1&pageSize=30",
                                                 "/chats/ungroupOrders?pageNo=2&pageSize=30",
                                                 "/chats/ungroupOrders?pageNo=3&pageSize=30"}));
    const std::vector<sim::SimRequest> details = requestsTo(SimEndpoint::OrderDetail);
    ASSERT_EQ(details.size(), 65u);
    EXPECT_EQ(details[0].method, "POST");

    // The store must hold the orders in the same order as the back office lists them, across all
    // three pages.
    const std::vector<OrderRecord> stored = storedOrders();
    EXPECT_EQ(numbersOf(stored), listedNumbers("甲店"));

    // One record checked field by field against what the back office holds.
    const sim::SimOrder first = sim().shop(gbkToUtf8("甲店"))->orders[0];
    const OrderRecord& record = stored[0];
    EXPECT_EQ(record.shopName, "甲店");
    EXPECT_EQ(record.variant, utf8ToGbk(first.spec));
    // The goods field joins the goods id and the name in brackets. For example, id 7 with name X
    // is stored as "7[X]".
    EXPECT_EQ(record.goods, std::to_string(first.goodsId) + "[" + utf8ToGbk(first.goodsName) + "]");
    EXPECT_EQ(record.groupId, first.groupOrderId);
    EXPECT_EQ(record.time, std::to_string(first.orderTime));
    EXPECT_EQ(record.receiver,
              joinReceiverBlock({utf8ToGbk(first.receiveName), utf8ToGbk(first.buyerMobile),
                                 utf8ToGbk(first.provinceName), utf8ToGbk(first.cityName),
                                 utf8ToGbk(first.districtName), utf8ToGbk(first.shippingAddress)}));

    // The run ends with the list reloaded, the button back and the countdown restarted.
    EXPECT_EQ(window().orderRowCount(), 65);
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[65/65]");
    EXPECT_EQ(registryValue("甲店", "等待成团"), "65");
    EXPECT_TRUE(window().isEnabled(Button::kUpdateOrders));
    EXPECT_EQ(window().timerPeriod(Timer::kOrderUpdate), kCountdownPeriodMs);
    // 600 comes from the interval of 10 set above. With no interval set, the other tests expect
    // 300.
    EXPECT_EQ(context().countdownSeconds.load(), 600);
    // The store was empty before this run, so the count carried over from before the update is 0.
    EXPECT_EQ(context().previousOrderCount.load(), 0);
}

TEST_F(OrderUpdateTest, OrderWithoutDetailIsLeftOutAndTheRestFollow) {
    sim::SimShopSpec spec = shopSpec("乙店", 12);
    // Only the third listed order gets no detail. That is why the expected list below drops index
    // 2.
    spec.nullDetails = {3};
    startSim({spec});
    registerShop("乙店");
    sim().clearRequests();

    ASSERT_TRUE(runOrderUpdate(context()));

    std::vector<std::string> expected = listedNumbers("乙店");
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(numbersOf(storedOrders()), expected);
    // All 12 details are still asked for: a missing detail leaves out only its own order.
    EXPECT_EQ(requestsTo(SimEndpoint::OrderDetail).size(), 12u);
}

// One shop has no orders and one has an expired login. Each stops after its first list page, so
// neither asks for any detail.
TEST_F(OrderUpdateTest, ExpiredLoginAndEmptyShopMakeOneRequestEachAndAddNothing) {
    sim::SimShopSpec expired = shopSpec("过期店", 5);
    startSim({shopSpec("空店", 0), expired});
    registerShop("空店");
    registerShop("过期店");
    sim().expireSessions(gbkToUtf8("过期店"));
    // Seeds one stale record so the test can show it is dropped and that the count before the
    // update was 1.
    writeStore({makeRecord("空店", "1[旧]", "北京市")});
    sim().clearRequests();

    ASSERT_TRUE(runOrderUpdate(context()));

    EXPECT_EQ(requestsTo(SimEndpoint::OrderList).size(), 2u);
    EXPECT_TRUE(requestsTo(SimEndpoint::OrderDetail).empty());
    EXPECT_TRUE(storedOrders().empty());
    // This is the one record the store held before the run.
    EXPECT_EQ(context().previousOrderCount.load(), 1);
}

// With no shops registered, the store is still rewritten empty. The count before the run is the
// two seeded records.
TEST_F(OrderUpdateTest, NoShopsEmptiesTheStoreWithoutRequests) {
    startSim({});
    writeStore({makeRecord("旧店", "1[旧]", "北京市"), makeRecord("旧店", "2[旧]", "上海市")});
    sim().clearRequests();

    ASSERT_TRUE(runOrderUpdate(context()));

    EXPECT_TRUE(storedOrders().empty());
    EXPECT_EQ(requestsTo(SimEndpoint::OrderList).size(), 0u);
    EXPECT_EQ(context().previousOrderCount.load(), 2);
    EXPECT_EQ(window().text(TextControl::kOrderNavigation), "待团订单[0/0]");
    // 300 is what the countdown restarts at when the interval control was never set.
    EXPECT_EQ(context().countdownSeconds.load(), 300);
}

TEST_F(OrderUpdateTest, StoreThatCannotOpenMakesNoRequestAndRestoresButtonAndCountdown) {
    startSim({shopSpec("甲店", 3)});
    registerShop("甲店");
    {
        // Overwrites the store with bytes it cannot open. The test then checks that the update
        // leaves these bytes exactly as they were.
        std::ofstream broken(gbkToPath(paths().orderStorePath), std::ios::binary | std::ios::trunc);
        broken << "NOT A STORE";
    }
    sim().clearRequests();

    ASSERT_TRUE(runOrderUpdate(context()));

    EXPECT_TRUE(requestsTo(SimEndpoint::OrderList).empty());
    // This exact message is the only one shown, and no list request goes out before the store
    // opens.
    EXPECT_EQ(fakes().messages.shownTexts(),
              std::vector<std::string>{"数据库打开失败,无法更新待成团订单!"});
    EXPECT_EQ(fileBytes(paths().orderStorePath), "NOT A STORE");
    EXPECT_TRUE(window().isEnabled(Button::kUpdateOrders));
    EXPECT_EQ(window().timerPeriod(Timer::kOrderUpdate), kCountdownPeriodMs);
    EXPECT_EQ(context().countdownSeconds.load(), 300);
}

// A first clean run sets the baseline: the store and registry bytes, and the listing time. Each
// injected failure must then leave both files byte for byte unchanged.
TEST_F(OrderUpdateTest, EveryFailureKeepsStoreAndRegistryAsTheyWere) {
    startSim({shopSpec("甲店", 4), shopSpec("乙店", 35)});
    registerShop("甲店");
    registerShop("乙店");
    // Lets both shops be fetched at the same time. Since a fault applies to the whole endpoint,
    // each case fails both shops.
    writeProfileValue(paths().settingsPath, "综合配置", "同时更新店铺数", "2");
    // Listed whole at 10:32:50 China time of today; the failures come half an hour later.
    const std::int64_t today = (std::time(nullptr) + 8 * 3600) / 86400 * 86400 - 8 * 3600;
    // 10 × 3600 + 32 × 60 + 50 = 37970 seconds after midnight. The notice later shows this time as
    // "10:32".
    fakes().clock.setUnixTime(today + 10 * 3600 + 32 * 60 + 50);
    ASSERT_TRUE(runOrderUpdate(context()));
    EXPECT_EQ(window().text(TextControl::kOrderListNotice), "");
    fakes().clock.setUnixTime(today + 11 * 3600);
    // 4 + 35 = 39 orders from the two shops.
    ASSERT_EQ(storedOrders().size(), 39u);
    const std::string store = fileBytes(paths().orderStorePath);
    const std::string registry = fileBytes(paths().shopRegistryPath);
    // Clears the count left by the baseline run, so each case starts from a known value.
    context().previousOrderCount.store(0);

    struct Case {
        const char* what;
        sim::SimFault fault;
        ShopFailureKind kind;
        const char* kindText;
    };
    // Every failure of a list page or a detail: no whole answer, an error status, and a whole
    // 2xx answer that is neither data nor "gone" nor "login no longer valid".
    const Case cases[] = {
        {"reset", {.reset = true}, ShopFailureKind::kNetwork, "网络"},
        {"503", {.status = 503}, ShopFailureKind::kServer, "服务器"},
        {"404", {.status = 404}, ShopFailureKind::kServer, "服务器"},
        {"cut off", {.truncate = true}, ShopFailureKind::kNetwork, "网络"},
        {"garbage", {.garbage = true}, ShopFailureKind::kServer, "服务器"},
        {"verification page",
         {.substitute = sim::SimSubstitute::VerifyPage},
         ShopFailureKind::kServer,
         "服务器"},
        {"busy", {.substitute = sim::SimSubstitute::Busy}, ShopFailureKind::kServer, "服务器"},
        {"empty result",
         {.substitute = sim::SimSubstitute::NoOrder},
         ShopFailureKind::kServer,
         "服务器"},
    };
    // Every case runs once against the list endpoint and once against the detail endpoint. The
    // fault is cleared after each run so the next case starts clean.
    for (const SimEndpoint endpoint : {SimEndpoint::OrderList, SimEndpoint::OrderDetail}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (endpoint == SimEndpoint::OrderList ? " list" : " detail"));
            sim().setFault(endpoint, c.fault);
            UpdateReport report;
            // Each run must still return true. The failure is reported through the report and the
            // window texts, not through the return value.
            ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
            sim().clearFaults();
            EXPECT_TRUE(fileBytes(paths().orderStorePath) == store);
            EXPECT_TRUE(fileBytes(paths().shopRegistryPath) == registry);
            ASSERT_EQ(report.failedShops.size(), 2u);
            EXPECT_EQ(report.failedShops[0].shopName, "甲店");
            EXPECT_EQ(report.failedShops[1].shopName, "乙店");
            EXPECT_EQ(report.failedShops[0].kind, c.kind);
            EXPECT_FALSE(report.writeFailed);
            // For example, a 503 gives "上次更新 2 个店铺失败: 甲店(服务器), 乙店(服务器)". Shops appear in registry
            // order.
            const std::string failures = std::string("上次更新 2 个店铺失败: 甲店(") + c.kindText +
                                         "), 乙店(" + c.kindText + ")";
            EXPECT_EQ(window().text(TextControl::kUpdateProblems), failures);
            // The order page says how old its orders are: a failed detail still lists the
            // shop whole.
            EXPECT_EQ(window().text(TextControl::kOrderListNotice),
                      std::string("列表为 ") +
                          (endpoint == SimEndpoint::OrderList ? "10:32" : "11:00") + " 的订单, " +
                          failures);
            // The orders kept from the store were already known, so no new-order sound plays.
            EXPECT_EQ(fakes().sound.playCount(), 0);  // carried-over orders are not new
        }
    }
    // Back to normal: nothing failed, nothing shown.
    UpdateReport report;
    // With faults cleared the same orders come back. The report is clean, both texts clear, and
    // the store bytes match the baseline.
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(window().text(TextControl::kUpdateProblems), "");
    EXPECT_EQ(window().text(TextControl::kOrderListNotice), "");
    EXPECT_TRUE(fileBytes(paths().orderStorePath) == store);
    // A failed run must not have dropped orders that then come back counted as new.
    EXPECT_TRUE(window().newOrderNumbers().empty()) << "no order was lost on the way";
}

// The login is ended from inside the request observer, right after the first list request is
// answered. This puts the expiry between the listing and the details.
TEST_F(OrderUpdateTest, ALoginThatRunsOutBeforeTheDetailsKeepsTheStoredOrdersAndAsksNoMore) {
    startSim({shopSpec("甲店", 5)});
    registerShop("甲店");
    ASSERT_TRUE(runOrderUpdate(context()));
    const std::string store = fileBytes(paths().orderStorePath);
    // The back office ends the session right after the listing was answered.
    sim().setRequestObserver([this](const sim::SimRequest& request) {
        if (request.endpoint == SimEndpoint::OrderList) {
            sim().expireSessions(gbkToUtf8("甲店"));
        }
    });
    sim().clearRequests();

    UpdateReport report;
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
    sim().setRequestObserver({});

    EXPECT_TRUE(fileBytes(paths().orderStorePath) == store);
    // Only one detail request goes out: after it answers "login no longer valid", the shop asks
    // for nothing more.
    EXPECT_EQ(requestsTo(SimEndpoint::OrderDetail).size(), 1u);
    ASSERT_EQ(report.failedShops.size(), 1u);
    EXPECT_EQ(report.failedShops[0].kind, ShopFailureKind::kLogin);
    EXPECT_EQ(report.failedShops[0].detail, "登录已失效");
}

// The first run stores three orders. The fourth order, added later, is the one whose detail fails.
TEST_F(OrderUpdateTest, AnOrderWhoseDetailFailedIsKeptOnlyWhenStored) {
    startSim({shopSpec("甲店", 3)});
    registerShop("甲店");
    ASSERT_TRUE(runOrderUpdate(context()));
    std::vector<OrderRecord> before = storedOrders();
    ASSERT_EQ(before.size(), 3u);
    // A new order whose detail fails is left out; the stored ones stay as they were.
    sim().addOrders(gbkToUtf8("甲店"), 1);
    sim().setFault(SimEndpoint::OrderDetail, {.reset = true});
    UpdateReport report;
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
    sim().clearFaults();
    // The three stored orders are kept as before, even though their details failed too. The new
    // order, which has no stored copy, is left out.
    EXPECT_EQ(storedOrders(), before);
    EXPECT_EQ(report.failedShops.size(), 1u);
}

TEST_F(OrderUpdateTest, AListingCutOffAtThePageBoundIsNamedAndDecidesNothing) {
    startSim({shopSpec("甲店", 2)});
    registerShop("甲店");
    ASSERT_TRUE(runOrderUpdate(context()));
    // An order the store holds that a cut-off listing never reaches.
    std::vector<OrderRecord> records = storedOrders();
    // Copies a real record and only changes its number, so the store holds an order the listing
    // never contains.
    OrderRecord unreached = records[0];
    unreached.orderSn = "240610-999999999999999";
    records.push_back(unreached);
    writeStore(records);
    const std::string arrived = sim().addOrders(gbkToUtf8("甲店"), 1)[0].orderSn;
    sim::SimFault endless;
    endless.endlessTotal = true;
    // Keeps the stated total growing so paging never ends by itself. The page bound is what stops
    // it.
    sim().setFault(SimEndpoint::OrderList, endless);
    const std::int64_t pagesBefore = sim().visits(SimEndpoint::OrderList);

    UpdateReport report;
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report));

    // Exactly kMaxListPages list requests are made, then the shop is marked as cut off.
    EXPECT_EQ(sim().visits(SimEndpoint::OrderList) - pagesBefore, kMaxListPages);
    ASSERT_EQ(report.failedShops.size(), 1u);
    EXPECT_EQ(report.failedShops[0].kind, ShopFailureKind::kCutOff);
    // The made-up orders of the filler pages have no details; the real ones are stored, the
    // one it did not reach is kept, and the order that arrived is new all the same.
    EXPECT_EQ(storedOrders().size(), 4u);
    EXPECT_TRUE(window().newOrderNumbers().contains(arrived));
    EXPECT_NE(window().text(TextControl::kUpdateProblems).find("列表不完整"), std::string::npos);
}

// Registers a second shop after copying the window's shop rows, then puts back the old rows. Only
// the registry knows about the second shop.
TEST_F(OrderUpdateTest, TheUpdateTakesTheShopListFromTheRegistryNotTheWindow) {
    startSim({shopSpec("甲店", 2), shopSpec("乙店", 3)});
    registerShop("甲店");
    const std::vector<ShopRow> before = window().shopRows();
    // Another process adds a shop: this window's list is out of date.
    registerShop("乙店");
    window().setShopRows(before);

    ASSERT_TRUE(runOrderUpdate(context()));
    // 2 + 3 orders: the shop missing from the window was fetched too.
    EXPECT_EQ(storedOrders().size(), 5u);
    EXPECT_EQ(registryValue("乙店", "等待成团"), "3");
    EXPECT_EQ(registryValue("乙店", "筛选成团"), "0");
}

// Two orders fit on one page, so there are 1 list request and 2 detail requests, 3 in all.
TEST_F(OrderUpdateTest, EveryRequestOfAShopCarriesItsLogin) {
    startSim({shopSpec("甲店", 2)});
    registerShop("甲店");
    const std::string storedLogin = registryValue("甲店", "登录缓存");
    sim().clearRequests();

    ASSERT_TRUE(runOrderUpdate(context()));

    std::vector<sim::SimRequest> requests = requestsTo(SimEndpoint::OrderList);
    for (sim::SimRequest& detail : requestsTo(SimEndpoint::OrderDetail)) {
        requests.push_back(std::move(detail));
    }
    ASSERT_EQ(requests.size(), 3u);
    for (const sim::SimRequest& request : requests) {
        EXPECT_NE(request.cookie.find("PASS_ID="), std::string::npos) << request.target;
    }
    // Requests may use the stored login, but the update never writes it back to the registry.
    EXPECT_EQ(registryValue("甲店", "登录缓存"), storedLogin);  // nothing written back
}

// Each pass forks a child that runs the update and kills it after a growing delay. The store,
// registry and settings are then checked to still load.
TEST_F(OrderUpdateTest, KilledAtAnyMomentLeavesEveryFileOpenableWithOldOrNewContent) {
    startSim({shopSpec("甲店", 40)});
    registerShop("甲店");
    // Two seeded records give an "old" store size of 2, distinct from the 40 a completed run
    // writes.
    writeStore({makeRecord("甲店", "1[A]", "x"), makeRecord("甲店", "1[A]", "y")});
    for (int killAfterMs : {5, 20, 40, 60, 80, 100, 150, 250, 400}) {
        SCOPED_TRACE(killAfterMs);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            runOrderUpdate(context());
            ::_exit(0);
        }
        ::usleep(static_cast<useconds_t>(killAfterMs) * 1000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        OrderStoreFile store;
        ASSERT_TRUE(store.open(paths().orderStorePath));
        // Any kill time must leave either the whole old store or the whole new one, never a
        // partial mix.
        EXPECT_TRUE(store.count() == 2 || store.count() == 40) << store.count();
        store.close();
        EXPECT_EQ(ProfileDocument::load(paths().shopRegistryPath).sectionNames(),
                  std::vector<std::string>{"甲店"});
        EXPECT_FALSE(ProfileDocument::load(paths().settingsPath).loadFailed());
    }
}

// Stated totals of 0, 10 and 100 are all treated as unusable. All 100 orders must still be fetched
// by paging until a page comes back empty.
TEST_F(OrderUpdateTest, AListingWithoutAUsableTotalIsPagedUntilAnEmptyPage) {
    startSim({shopSpec("甲店", 100)});
    registerShop("甲店");
    for (const std::int64_t stated : {0, 10, 100}) {
        SCOPED_TRACE(stated);
        sim().setFault(SimEndpoint::OrderList, {.statedTotal = stated});
        ASSERT_TRUE(runOrderUpdate(context()));
        EXPECT_EQ(storedOrders().size(), 100u);
    }
    sim().clearFaults();
}

TEST_F(OrderUpdateTest, AStoreThatCannotBeWrittenIsReportedAndStaysWhole) {
    startSim({shopSpec("甲店", 40)});
    registerShop("甲店");
    writeStore({makeRecord("甲店", "1[A]", "x")});
    const std::string store = fileBytes(paths().orderStorePath);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit below the new store: the write fails as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        // 8192 bytes is below the size of a 40-order store, so writing the new store fails.
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        UpdateReport report;
        runOrderUpdate(context(), {}, &report);
        const std::vector<std::string> shown = fakes().messages.shownTexts();
        const bool told = !shown.empty() && shown.back() == "数据库写入失败,待成团订单未能保存!";
        ::_exit(report.writeFailed && told ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The failed write left the one-record store untouched.
    EXPECT_TRUE(fileBytes(paths().orderStorePath) == store);
}

TEST_F(OrderUpdateTest, SecondStartWhileOneRunsIsSkipped) {
    startSim({shopSpec("甲店", 3)});
    registerShop("甲店");
    // Slows the list answer by 300 ms, so the first update is still running when the second start
    // is tried.
    sim::SimFault slow;
    slow.delayMs = 300;
    sim().setFault(SimEndpoint::OrderList, slow);
    sim().clearRequests();

    ASSERT_TRUE(startOrderUpdate(context()));
    // Both the threaded start and the direct run are refused while the first holds the update.
    EXPECT_FALSE(startOrderUpdate(context()));
    EXPECT_FALSE(runOrderUpdate(context()));
    // Waits for the first update before counting. Its single list request and three stored orders
    // prove the refused starts did nothing.
    context().workers.joinAll();

    EXPECT_EQ(requestsTo(SimEndpoint::OrderList).size(), 1u);
    EXPECT_EQ(storedOrders().size(), 3u);
}

TEST_F(OrderUpdateTest, AnUpdateRunsUnderTheSettingsItReadAtItsStart) {
    startSim({shopSpec("甲店", 3)});
    registerShop("甲店");
    // Changed while the shop is fetched: the update goes on with what it read.
    const UpdateProgressObserver changeSettings = [this](const UpdateProgress&) {
        writeProfileValue(paths().settingsPath, "综合配置", "新单通知", "假");
    };
    UpdateReport report;
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report, changeSettings));
    EXPECT_EQ(fakes().notifier.notices().size(), 1u) << "新单通知 was on at the start";
    ASSERT_TRUE(report.settings.has_value());
    EXPECT_TRUE(report.settings->alerts.notifyNewOrders);
    // The snapshot also holds the back-office address the update used, which is the simulator's
    // address.
    EXPECT_EQ(report.settings->addresses.backOffice, sim().baseAddress());
}

TEST_F(OrderUpdateTest, UpdatesKeepTheTrustStoreUntilTheCertificateFileChanges) {
    // The second argument starts the simulator over TLS with its own CA file, which is what the
    // trust store loads.
    startSim({shopSpec("甲店", 3)}, true);
    registerShop("甲店");
    for (int run = 0; run < 2; ++run) {
        UpdateReport report;
        ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
        EXPECT_TRUE(report.failedShops.empty());
    }
    EXPECT_EQ(storedOrders().size(), 3u);
    const std::shared_ptr<TrustStores> stores = contextTrustStores(context());
    // Two updates with all their requests share one trust store, loaded a single time.
    EXPECT_EQ(stores->loads(), 1) << "both updates, their fetches and counters, one store";

    // The file renewed: other bytes and a later time.
    const std::string pem = fileBytes(pathToGbk(simCaFile()));
    // Appends a line so the bytes differ, then moves the modification time 10 seconds later. This
    // way both the content and the timestamp have changed.
    std::ofstream(simCaFile(), std::ios::binary | std::ios::trunc) << pem << "# renewed\n";
    std::filesystem::last_write_time(
        simCaFile(), std::filesystem::last_write_time(simCaFile()) + std::chrono::seconds(10));
    UpdateReport report;
    ASSERT_TRUE(runOrderUpdate(context(), {}, &report));
    EXPECT_TRUE(report.failedShops.empty());
    // The changed file causes exactly one more load, into the same shared store object.
    EXPECT_EQ(stores->loads(), 2);
}

}  // namespace
}  // namespace veltrane

namespace veltrane {
namespace {

// This context never gets its paths set. The update, the list reload and the online check must
// each return without messages, button changes, a timer or new navigation text.
TEST(MonitorBeforeStartUp, WorkflowsDoNothingUntilThePathsAreSet) {
    MemoryWindowState window;
    FakeServices fakes;
    AppContext context(window, fakes.services());

    EXPECT_TRUE(runOrderUpdate(context));
    reloadOrderList(context);
    EXPECT_TRUE(checkShopsOnline(context));

    EXPECT_TRUE(fakes.messages.shown().empty());
    EXPECT_TRUE(window.isEnabled(Button::kUpdateOrders));
    EXPECT_EQ(window.timerPeriod(Timer::kOrderUpdate), 0);
    EXPECT_EQ(window.text(TextControl::kOrderNavigation),
              initialControlText(TextControl::kOrderNavigation));
}

}  // namespace
}  // namespace veltrane

// What the order journal changes in a real update against the simulated back office: orders
// that come back after an outage or an expired login are not new, and a journal that is
// damaged, locked or unusable never stops the update nor touches the store; the update says
// what happened to it and falls back to the store's rule for new orders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "journal/journal_file.h"
#include "orders/order_update.h"
#include "tests/journal/raw_sqlite.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;
using sim::SimEndpoint;
using testing::RawSqlite;

class JournalUpdateTest : public MonitorFixture {
  protected:
    void SetUp() override {
        startSim({shopSpec("甲店", 3), shopSpec("乙店", 2)});
        registerShop("甲店");
        registerShop("乙店");
    }

    std::string journalPath() { return orderJournalPath(paths()); }
    fs::path dbFolder() { return gbkToPath(paths().dataDirectory) / "db"; }

    // Runs an update; gives its report.
    UpdateReport update() {
        UpdateReport report;
        EXPECT_TRUE(runOrderUpdate(context(), {}, &report));
        return report;
    }

    std::size_t newCount() { return window().newOrderNumbers().size(); }
    std::size_t noticeCount() { return fakes().notifier.notices().size(); }

    // Files in db/ whose name starts with `prefix` (UTF-8).
    std::vector<fs::path> filesStartingWith(const std::string& prefix) {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(dbFolder())) {
            if (entry.path().filename().string().starts_with(prefix)) {
                found.push_back(entry.path());
            }
        }
        return found;
    }
};

TEST_F(JournalUpdateTest, OrdersThatComeBackAfterAnOutageOrAnExpiredLoginAreNotNew) {
    const struct {
        const char* what;
        void (*breakShop)(sim::SimServer&);
        bool storeKeepsOrders;
    } cases[] = {
        {"the listing fails",
         [](sim::SimServer& sim) { sim.setFault(SimEndpoint::OrderList, {.status = 503}); }, true},
        {"the login expires", [](sim::SimServer& sim) { sim.expireSessions(gbkToUtf8("甲店")); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        update();
        c.breakShop(sim());
        const UpdateReport broken = update();
        EXPECT_FALSE(broken.failedShops.empty());
        EXPECT_FALSE(broken.journalProblem) << *broken.journalProblem;
        EXPECT_EQ(storedOrders().size(), c.storeKeepsOrders ? 5u : 2u);

        sim().clearFaults();
        registerShop("甲店");  // logs in again; a fresh login for the outage changes nothing
        sim().addOrders(gbkToUtf8("甲店"), 1);
        const std::size_t noticesBefore = noticeCount();
        const UpdateReport back = update();
        EXPECT_TRUE(back.ok());
        EXPECT_EQ(storedOrders().size(), 6u);
        EXPECT_EQ(newCount(), 1u) << "only the order that arrived meanwhile";
        EXPECT_EQ(noticeCount(), noticesBefore + 1);
        ASSERT_TRUE(sim().removeOrder(sim().shop(gbkToUtf8("甲店"))->orders.back().orderSn));
    }
}

TEST_F(JournalUpdateTest, AnOrderIsNewWhenItsRecordIsFirstStoredWhateverWasSeenBefore) {
    update();
    // A new order whose detail fails (with every other one): listed, not stored, not new.
    const std::string arriving = sim().addOrders(gbkToUtf8("甲店"), 1)[0].orderSn;
    sim().setFault(SimEndpoint::OrderDetail, {.status = 503, .times = 6});
    update();
    EXPECT_EQ(storedOrders().size(), 5u);
    EXPECT_EQ(newCount(), 0u);
    // Its detail read: stored, and new now.
    update();
    EXPECT_EQ(storedOrders().size(), 6u);
    EXPECT_EQ(window().newOrderNumbers(), std::unordered_set<std::string>{arriving});

    // An update killed between its store write and its journal's commit: the store holds an
    // order the journal never heard of. The next update announces it.
    const std::string unrecorded = sim().addOrders(gbkToUtf8("乙店"), 1)[0].orderSn;
    std::vector<OrderRecord> killedWrite = storedOrders();
    OrderRecord record = killedWrite.back();
    record.orderSn = unrecorded;
    record.shopName = "乙店";
    killedWrite.push_back(record);
    writeStore(killedWrite);
    update();
    EXPECT_EQ(window().newOrderNumbers(), std::unordered_set<std::string>{unrecorded});
    update();
    EXPECT_EQ(newCount(), 0u);
}

TEST_F(JournalUpdateTest, AnOrderTheBackOfficeCallsGoneLeavesTheJournalAsItLeavesTheStore) {
    update();
    const std::string gone = sim().shop(gbkToUtf8("甲店"))->orders[0].orderSn;
    ASSERT_TRUE(sim().setDescribable(gone, false));  // still listed
    EXPECT_TRUE(update().ok());
    EXPECT_EQ(storedOrders().size(), 4u);
    EXPECT_EQ(RawSqlite(journalPath())
                  .integer("SELECT count(*) FROM orders WHERE left_at IS NOT NULL AND number = '" +
                           gone + "'"),
              1);
}

TEST_F(JournalUpdateTest, ADamagedJournalIsMovedAsideAndTheUpdateGoesOn) {
    fs::create_directories(dbFolder());
    const std::string garbage(4096, 'x');
    std::ofstream(gbkToPath(journalPath()), std::ios::binary) << garbage;

    const UpdateReport report = update();
    ASSERT_TRUE(report.journalProblem);
    EXPECT_TRUE(
        report.journalProblem->starts_with("订单历史已损坏,已另存为 订单历史.sqlite.corrupt-"))
        << gbkToUtf8(*report.journalProblem);
    EXPECT_TRUE(report.failedShops.empty());
    EXPECT_EQ(storedOrders().size(), 5u);
    EXPECT_EQ(newCount(), 5u);
    EXPECT_EQ(window().text(TextControl::kUpdateProblems),
              "上次更新订单历史出错: " + *report.journalProblem);

    const std::vector<fs::path> aside = filesStartingWith(gbkToUtf8("订单历史.sqlite.corrupt-"));
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream kept(aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
    EXPECT_EQ(RawSqlite(journalPath()).integer("SELECT count(*) FROM orders"), 5);

    EXPECT_TRUE(update().ok()) << "the new journal serves the next update";
    EXPECT_EQ(window().text(TextControl::kUpdateProblems), "");
}

TEST_F(JournalUpdateTest, AJournalLockedByAnotherWriterIsReportedAndTheStoreWrittenAnyway) {
    update();
    const std::string arriving = sim().addOrders(gbkToUtf8("乙店"), 1)[0].orderSn;
    {
        RawSqlite other(journalPath());
        other.exec("BEGIN IMMEDIATE;");
        const UpdateReport report = update();  // waits out the busy timeout
        ASSERT_TRUE(report.journalProblem);
        EXPECT_TRUE(report.journalProblem->starts_with("订单历史被占用"))
            << gbkToUtf8(*report.journalProblem);
        EXPECT_EQ(storedOrders().size(), 6u);
        EXPECT_EQ(newCount(), 1u);  // the store's rule
        other.exec("ROLLBACK;");
    }
    // Released: the next update records the order the locked one could not. Nothing (no robot
    // was told of it) shows the journal that it was announced: it is announced again, rather
    // than risk an order stored by an update killed before its journal's commit never being.
    const UpdateReport report = update();
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(newCount(), 1u);
    EXPECT_EQ(RawSqlite(journalPath())
                  .integer("SELECT count(*) FROM orders WHERE number = '" + arriving + "'"),
              1);
}

TEST_F(JournalUpdateTest, WithoutAJournalNewOrdersFollowTheStore) {
    fs::create_directories(gbkToPath(journalPath()));  // a folder where the file should be

    const UpdateReport first = update();
    ASSERT_TRUE(first.journalProblem);
    EXPECT_TRUE(first.journalProblem->starts_with("订单历史无法打开或写入"))
        << gbkToUtf8(*first.journalProblem);
    EXPECT_EQ(storedOrders().size(), 5u);
    EXPECT_EQ(newCount(), 5u);
    EXPECT_EQ(noticeCount(), 1u);

    sim().addOrders(gbkToUtf8("甲店"), 2);
    EXPECT_TRUE(update().journalProblem);
    EXPECT_EQ(newCount(), 2u);
}

}  // namespace
}  // namespace veltrane

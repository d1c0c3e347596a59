// The background start-up on the in-memory window: the data folder, the store template, the
// order of the steps and the countdown they end with.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "config/profile_file.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "data_folder.h"
#include "orders/order_record.h"
#include "orders/order_store_file.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using testing::DataFolder;

// Fixture that runs runStartup on an in-memory window with fake services. Its hooks record the
// folder handed to the browser-settings step, whether paths were ready at that moment, and how
// often the program was asked to end.
class Startup : public ::testing::Test {
  protected:
    StartupOutcome run(const std::string& dataDirectory) {
        StartupHooks hooks;
        hooks.applyBrowserSettings = [this](const std::string& folder) {
            browserFolder = folder;
            // The fresh-folder test expects this to be false, which means the browser settings are
            // applied before the context's paths are stored.
            pathsSetBeforeBrowser = context.paths().ready();
        };
        hooks.endProgram = [this] { ++ends; };
        return runStartup(context, dataDirectory, hooks);
    }

    DataFolder folder;
    MemoryWindowState window;
    FakeServices fakes;
    AppContext context{window, fakes.services()};
    std::string browserFolder;
    // Starts true, so a run that never reaches the browser hook is not read as "paths unset at
    // that moment".
    bool pathsSetBeforeBrowser = true;
    int ends = 0;
};

TEST_F(Startup, FreshFolderGetsTheStoreTemplateAndTheSettingsAndStartsTheCountdown) {
    ASSERT_EQ(run(folder.gbk()), StartupOutcome::kRunning);

    EXPECT_TRUE(std::filesystem::is_directory(folder.file("db")));
    // A missing store is written as the exact template bytes from store_format, not as an empty
    // file.
    EXPECT_EQ(folder.bytes("db/待成团.db"), store_format::templateBytes());
    // The first shop-list reload saved the settings; the registry waits for the first shop.
    EXPECT_EQ(folder.profileValue("设置.cfg", "综合配置", "更新间隔"), "5");
    EXPECT_FALSE(std::filesystem::exists(folder.file("db/店铺.cfg")));

    EXPECT_EQ(browserFolder, folder.gbk());
    EXPECT_FALSE(pathsSetBeforeBrowser);
    EXPECT_EQ(context.paths(), makeAppPaths(folder.gbk()));
    // 300 seconds is the default interval of 5 minutes × 60. The order-update timer ticks at
    // kCountdownPeriodMs to count it down.
    EXPECT_EQ(context.countdownSeconds.load(), 300);
    EXPECT_EQ(window.timerPeriod(Timer::kOrderUpdate), kCountdownPeriodMs);
    // [0/0] because a fresh folder has no registered shops.
    EXPECT_EQ(window.text(TextControl::kShopNavigation), "店铺登录[0/0]");
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(fakes.messages.shown().empty());
}

// The interval in use sets the first countdown without a message: a stored value the settings
// table refuses counts as the default 5 minutes.
TEST_F(Startup, TheStoredIntervalSetsTheFirstCountdownUnchecked) {
    // Accepted values are read as whole minutes, and leading zeros are allowed: "0010" gives 10 ×
    // 60 = 600. "1" gives 300 rather than 60, and so do text, a sign, a leading space, the very
    // large value and the empty string, all of which fall back to the default.
    const struct {
        const char* interval;
        std::int64_t seconds;
    } cases[] = {{"7", 420},   {"0010", 600}, {"1", 300},          {"abc", 300},
                 {" 7x", 300}, {"-2", 300},   {"2000000000", 300}, {"", 300}};
    // The db folder is made first so writeProfileValue has a place for the settings file. The same
    // fixture context is then run once per case.
    std::filesystem::create_directories(folder.file("db"));
    for (const auto& c : cases) {
        writeProfileValue(folder.gbk() + "/db/设置.cfg", "综合配置", "更新间隔", c.interval);
        ASSERT_EQ(run(folder.gbk()), StartupOutcome::kRunning);
        EXPECT_EQ(context.countdownSeconds.load(), c.seconds) << c.interval;
    }
}

TEST_F(Startup, AnExistingStoreIsNeverOverwritten) {
    // A store holding one record is made before start-up. Start-up must leave its bytes unchanged
    // and load that single row into the window.
    const AppPaths paths = prepareDataDirectory(folder.gbk()).paths;
    ASSERT_TRUE(createOrderStoreIfMissing(paths.orderStorePath));
    {
        OrderRecord record;
        record.shopName = "店";
        record.groupId = "987654321";
        ASSERT_TRUE(writeOrderRecords(paths.orderStorePath, {record}));
    }
    const std::string before = folder.bytes("db/待成团.db");
    ASSERT_EQ(run(folder.gbk()), StartupOutcome::kRunning);
    EXPECT_EQ(folder.bytes("db/待成团.db"), before);
    EXPECT_EQ(window.orderRowCount(), 1);
}

TEST_F(Startup, AFolderThatCannotBeMadeShowsTheNoticeAndEndsTheProgram) {
    // A regular file named db takes the place of the database folder, so creating the folder
    // fails.
    std::ofstream(folder.file("db")) << "a file where the folder belongs";
    EXPECT_EQ(run(folder.gbk()), StartupOutcome::kFolderFailed);

    ASSERT_EQ(fakes.messages.shown().size(), 1U);
    const TimedMessage notice = fakes.messages.shown()[0];
    EXPECT_EQ(notice.text, "初始化失败!数据库目录创建失败!");
    EXPECT_EQ(notice.title, "初始化失败");
    EXPECT_EQ(notice.style, kStyleOk);
    EXPECT_EQ(notice.owner, MessageOwner::kMainWindow);
    EXPECT_EQ(ends, 1);
    // After the failure no later step runs: paths never become ready, the browser hook is never
    // called, and the order-update timer keeps period 0.
    EXPECT_FALSE(context.paths().ready());
    EXPECT_TRUE(browserFolder.empty());
    EXPECT_EQ(window.timerPeriod(Timer::kOrderUpdate), 0);
}

TEST_F(Startup, ShopsOrdersCounterAndOnlineCheckAreLoadedInOrder) {
    // Two simulated shops are registered, and the second one's session expires before start-up.
    // The request log is cleared so that only start-up's own requests are counted.
    folder.startSim(
        {testing::shop("小鹿生鲜旗舰店", 3, 445566778), testing::shop("甜心零食铺", 0)});
    folder.registerShops({"小鹿生鲜旗舰店", "甜心零食铺"});
    folder.sim().expireSessions(gbkToUtf8("甜心零食铺"));
    folder.sim().clearRequests();

    ASSERT_EQ(run(folder.gbk()), StartupOutcome::kRunning);

    // The counter page was read twice (the order-list reload, then step 9) and the online
    // check asked once per shop, after which the expired login shows.
    const std::vector<sim::SimRequest> requests = folder.sim().requests();
    const auto count = [&](sim::SimEndpoint endpoint) {
        return std::count_if(requests.begin(), requests.end(),
                             [&](const sim::SimRequest& r) { return r.endpoint == endpoint; });
    };
    // Two counter reads and one MallInfo request per shop, two shops in all.
    EXPECT_EQ(count(sim::SimEndpoint::Counter), 2);
    EXPECT_EQ(count(sim::SimEndpoint::MallInfo), 2);
    EXPECT_EQ(window.text(TextControl::kUsageCounter).find("获取数据失败"), std::string::npos);
    ASSERT_EQ(window.shopRowCount(), 2);
    // 1/2: after the online check, only one of the two registered shops still has a valid login.
    EXPECT_EQ(window.text(TextControl::kShopNavigation), "店铺登录[1/2]");
    // Runs of the same endpoint are collapsed, so Counter, Counter, MallInfo, MallInfo becomes
    // Counter, MallInfo. Matching the expected list proves every counter read came before any
    // online check.
    std::vector<sim::SimEndpoint> order;
    for (const sim::SimRequest& r : requests) {
        if (order.empty() || order.back() != r.endpoint) {
            order.push_back(r.endpoint);
        }
    }
    const std::vector<sim::SimEndpoint> expected{sim::SimEndpoint::Counter,
                                                 sim::SimEndpoint::MallInfo};
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace veltrane

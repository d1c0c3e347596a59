// The demo's made-up past of the simulator's shops: recorded in a journal, it shows groups
// that filled and groups that ran out, names the shops the demo can add, and never takes the
// numbers of the simulator's own waiting orders (which the demo's first update must find new).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "journal/order_journal.h"
#include "tests/journal/raw_sqlite.h"
#include "text/charset.h"
#include "tools/sim/demo_history.h"
#include "tools/sim/sim_data.h"

namespace veltrane {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1765700000;  // 2025-12-14 08:13:20 UTC

TEST(DemoHistoryTest, APastWeekRecordedInAJournalShowsFilledAndRunOutGroupsOfTheDemosShops) {
    const sim::SimConfig config;  // the default scenario, as the demo runs it
    const std::vector<JournalUpdate> updates = sim::demoHistory(config, kNow, 2, 24);
    ASSERT_EQ(updates.size(), 48u);
    EXPECT_EQ(updates.front().time, 1765530000);  // 47 hours before the last full hour
    EXPECT_EQ(updates.back().time, 1765699200);
    std::set<std::string> shops;
    for (const JournalShop& shop : updates.back().shops) {
        shops.insert(shop.name);
    }
    EXPECT_EQ(shops, (std::set<std::string>{"小鹿生鲜旗舰店", "云朵家居专营店", "橙子数码官方店"}));

    const fs::path folder =
        fs::temp_directory_path() / ("veltrane-demo-history-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string path = pathToGbk(folder / "journal.sqlite");
    {
        JournalResult<OpenedJournal> opened = Journal::open(path);
        ASSERT_TRUE(opened);
        for (const JournalUpdate& update : updates) {
            ASSERT_TRUE(opened->journal->recordUpdate(update));
        }
    }
    testing::RawSqlite journal(path);
    EXPECT_GT(journal.integer("SELECT count(*) FROM orders WHERE outcome = 1"), 0);  // in time
    EXPECT_GT(journal.integer("SELECT count(*) FROM orders WHERE outcome = 2"), 0);  // ran out
    for (const sim::SimShopSpec& spec : sim::defaultShops()) {
        for (const sim::SimOrder& order : sim::makeShop(spec, config.seed, kNow).orders) {
            EXPECT_EQ(journal.integer("SELECT count(*) FROM orders WHERE number = '" +
                                      order.orderSn + "'"),
                      0)
                << order.orderSn;
        }
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace veltrane

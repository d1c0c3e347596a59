// The delivery ledger in the order journal: what one ledger marked, another one on the same
// file (the next run) sees; a journal that cannot be opened answers "not delivered".
#include <gtest/gtest.h>

#include <filesystem>

#include "profile_test_folder.h"
#include "push/journal_ledger.h"
#include "text/charset.h"

namespace veltrane {
namespace {

TEST(JournalLedgerTest, WhatOneRunMarkedTheNextSeesPerRobotAndReason) {
    testing::TestFolder folder;
    const std::string path = folder.path("订单历史.sqlite");
    {
        JournalDeliveryLedger first(path);
        EXPECT_TRUE(first.markDelivered("240610-1", "企微群", PushReason::kNewOrder));
        EXPECT_TRUE(first.markDelivered("甲店", "企微群", PushReason::kLoginExpired));
        EXPECT_TRUE(first.markDelivered("甲店", "钉钉群", PushReason::kLoginExpired));
    }
    JournalDeliveryLedger next(path);
    const struct {
        const char* subject;
        const char* robot;
        PushReason reason;
        bool delivered;
    } cases[] = {
        {"240610-1", "企微群", PushReason::kNewOrder, true},
        {"240610-1", "企微群", PushReason::kRunningOut, false},
        {"240610-1", "钉钉群", PushReason::kNewOrder, false},
        {"240610-2", "企微群", PushReason::kNewOrder, false},
        {"甲店", "钉钉群", PushReason::kLoginExpired, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next.wasDelivered(c.subject, c.robot, c.reason), c.delivered)
            << gbkToUtf8(c.subject) << " " << gbkToUtf8(c.robot);
    }
    // A login valid again is forgotten at every robot.
    EXPECT_TRUE(next.forgetDelivered("甲店", "企微群", PushReason::kLoginExpired));
    EXPECT_FALSE(next.wasDelivered("甲店", "企微群", PushReason::kLoginExpired));
    EXPECT_FALSE(next.wasDelivered("甲店", "钉钉群", PushReason::kLoginExpired));
    EXPECT_TRUE(next.wasDelivered("240610-1", "企微群", PushReason::kNewOrder));
}

TEST(JournalLedgerTest, AJournalThatCannotBeOpenedKnowsNothingDeliveredAndRecordsNothing) {
    testing::TestFolder folder;
    // A folder where the file should be: it can be neither opened nor created.
    std::filesystem::create_directories(gbkToPath(folder.path("订单历史.sqlite")));
    JournalDeliveryLedger ledger(folder.path("订单历史.sqlite"));
    EXPECT_FALSE(ledger.markDelivered("240610-1", "企微群", PushReason::kNewOrder));
    EXPECT_FALSE(ledger.wasDelivered("240610-1", "企微群", PushReason::kNewOrder));
    EXPECT_FALSE(ledger.forgetDelivered("甲店", "企微群", PushReason::kLoginExpired));
}

}  // namespace
}  // namespace veltrane

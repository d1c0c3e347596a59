// What was delivered to which robot: once per subject, robot and reason, across restarts.
#include <gtest/gtest.h>

#include "journal/journal_deliveries.h"
#include "journal_fixture.h"

namespace veltrane::testing {
namespace {

class DeliveriesTest : public JournalTest {
  protected:
    std::vector<Delivery> pending(const std::string& robot) {
        JournalResult<std::vector<Delivery>> waiting = pendingDeliveries(journal(), robot);
        EXPECT_TRUE(waiting);
        return waiting ? waiting.value() : std::vector<Delivery>{};
    }
    bool delivered(const std::string& robot, DeliveryReason reason, const std::string& subject) {
        JournalResult<bool> was = wasDelivered(journal(), robot, reason, subject);
        EXPECT_TRUE(was);
        return was && was.value();
    }
};

TEST_F(DeliveriesTest, EachSubjectReachesEachRobotOncePerReasonAcrossARestart) {
    const Delivery newToWecom{"企业微信", DeliveryReason::kNewOrder, "A", at(1)};
    const Delivery dueToWecom{"企业微信", DeliveryReason::kRunningOut, "A", at(2)};
    const Delivery newToFeishu{"飞书", DeliveryReason::kNewOrder, "A", at(1)};
    const Delivery loginToWecom{"企业微信", DeliveryReason::kLoginExpired, "店A", at(3)};
    ASSERT_EQ(queueDeliveries(journal(), {newToWecom, dueToWecom, newToFeishu}), std::nullopt);
    EXPECT_EQ(pending("企业微信"), (std::vector<Delivery>{newToWecom, dueToWecom}));

    // Delivered to one robot: waits no more there, still waits at the other.
    ASSERT_EQ(markDelivered(journal(), {newToWecom, loginToWecom}, at(4)), std::nullopt);
    ASSERT_TRUE(reopen());
    EXPECT_EQ(pending("企业微信"), std::vector<Delivery>{dueToWecom});
    EXPECT_EQ(pending("飞书"), std::vector<Delivery>{newToFeishu});
    EXPECT_TRUE(delivered("企业微信", DeliveryReason::kNewOrder, "A"));
    EXPECT_TRUE(delivered("企业微信", DeliveryReason::kLoginExpired, "店A"));
    EXPECT_FALSE(delivered("企业微信", DeliveryReason::kRunningOut, "A"));
    EXPECT_FALSE(delivered("飞书", DeliveryReason::kNewOrder, "A"));

    // Queued again after delivery: nothing waits.
    ASSERT_EQ(queueDeliveries(journal(), {newToWecom}), std::nullopt);
    EXPECT_EQ(pending("企业微信"), std::vector<Delivery>{dueToWecom});

    // A login valid again is forgotten, so that its next expiry goes out again.
    ASSERT_EQ(forgetDeliveries(journal(), DeliveryReason::kLoginExpired, "店A"), std::nullopt);
    EXPECT_FALSE(delivered("企业微信", DeliveryReason::kLoginExpired, "店A"));
    EXPECT_TRUE(delivered("企业微信", DeliveryReason::kNewOrder, "A"));
}

}  // namespace
}  // namespace veltrane::testing

// The order-alert settings: limits in hours with their defaults, the notification switch, and
// that the settings page's saves keep the hand-written keys.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "config/history_settings.h"
#include "config/order_alerts.h"
#include "config/profile_file.h"
#include "config/settings.h"

namespace veltrane {
namespace {

ProfileDocument settingsWith(const std::string& entries) {
    return ProfileDocument::parse("[综合配置]\r\n" + entries);
}

TEST(OrderAlertSettings, ReadsTheLimitsAndTheSwitchWithTheirDefaults) {
    const struct {
        const char* entries;
        OrderAlertSettings expected;
    } cases[] = {
        {"", {24, 2, true}},
        {"成团时限=48\r\n提醒时限=6\r\n新单通知=假\r\n", {48, 6, false}},
        {"成团时限= 12 \r\n提醒时限=0\r\n新单通知=真\r\n", {12, 0, true}},
        {"成团时限=\r\n提醒时限=\r\n新单通知=\r\n", {24, 2, true}},
        {"成团时限=abc\r\n提醒时限=x\r\n新单通知=否\r\n", {24, 2, true}},
        {"成团时限=0\r\n提醒时限=-1\r\n", {24, 2, true}},
        {"成团时限=8761\r\n提醒时限=99999999999999999999\r\n", {24, 2, true}},
        {"成团时限=8760\r\n提醒时限=8760\r\n", {8760, 8760, true}},
        {"成团时限=36小时\r\n提醒时限=1.5\r\n", {24, 2, true}},  // not digits alone
        {"成团时限=0036\r\n提醒时限=000\r\n", {36, 0, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(orderAlertSettings(settingsWith(c.entries)), c.expected) << c.entries;
    }
    EXPECT_EQ(orderAlertSettings(ProfileDocument::parse("[其他]\r\n成团时限=5\r\n")),
              OrderAlertSettings{});
}

TEST(HistoryDaysSetting, IsWholeDaysFromOneTo3650WithADefaultOf180) {
    const struct {
        const char* entries;
        int expected;
    } cases[] = {
        {"", 180},
        {"历史保留天数=30\r\n", 30},
        {"历史保留天数=1\r\n", 1},
        {"历史保留天数=3650\r\n", 3650},
        {"历史保留天数=0\r\n", 180},
        {"历史保留天数=3651\r\n", 180},
        {"历史保留天数=一年\r\n", 180},
        {"历史保留天数=90天\r\n", 180},
        {"历史保留天数=090\r\n", 90},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(historyDays(settingsWith(c.entries)), c.expected) << c.entries;
    }
    testing::AppFixture app;
    EXPECT_EQ(loadHistoryDays(app.settingsPath()), 180);  // no file
    writeProfileValue(app.settingsPath(), kSettingsSection, kHistoryDaysKey, "7");
    EXPECT_EQ(loadHistoryDays(app.settingsPath()), 7);
}

TEST(OrderAlertSettings, AreReadFromTheFileAndKeptByTheSettingsPage) {
    testing::AppFixture app;
    EXPECT_EQ(loadOrderAlertSettings(app.settingsPath()), OrderAlertSettings{});  // no file
    writeProfileValue(app.settingsPath(), kSettingsSection, kGroupLimitKey, "30");
    writeProfileValue(app.settingsPath(), kSettingsSection, kNewOrderNoticeKey, "假");
    loadSettings(app.context);
    ASSERT_TRUE(saveSettings(app.context));
    EXPECT_EQ(loadOrderAlertSettings(app.settingsPath()), (OrderAlertSettings{30, 2, false}));
}

}  // namespace
}  // namespace veltrane

// The settings snapshot: one read of the file gives what each reader gives, with the readers'
// defaults, ranges and fallbacks, and the defaults agree with the settings table's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "config/setting_table.h"
#include "config/settings_snapshot.h"
#include "profile_test_folder.h"

namespace veltrane {
namespace {

SettingsSnapshot snapshotOf(const std::string& text) {
    return settingsSnapshot(ProfileDocument::parse(text));
}

TEST(SettingsSnapshot, AnEmptyFileGivesTheDefaults) {
    const SettingsSnapshot empty = snapshotOf("");
    EXPECT_EQ(empty.interval, "5");
    EXPECT_EQ(empty.feature, "");
    EXPECT_FALSE(empty.updateNotice);
    EXPECT_EQ(empty.parallelShops, 6);
    EXPECT_EQ(empty.alerts, (OrderAlertSettings{24, 2, true}));
    EXPECT_EQ(empty.historyDays, 180);
    EXPECT_EQ(empty.addresses.backOffice, "https://mms.pinduoduo.com");
    EXPECT_EQ(empty.addresses.storefront, "https://mobile.yangkeduo.com");
    EXPECT_EQ(empty.addresses.counterPage, "");
    EXPECT_EQ(empty.addresses.caFile, "");
    EXPECT_EQ(empty.addresses.contact, "");
    EXPECT_EQ(empty.loginCacheKey, "5183627");
    EXPECT_EQ(empty, SettingsSnapshot{});
    const testing::TestFolder folder;
    EXPECT_EQ(loadSettingsSnapshot(folder.path("missing.cfg")), empty);
    EXPECT_EQ(loadSettingsSnapshot(""), empty);
}

TEST(SettingsSnapshot, AFileHoldingEveryDefaultOfTheTableReadsAsAnEmptyOne) {
    std::string text;
    std::string_view section;
    for (const SettingSpec& spec : settingTable()) {
        if (spec.section != section) {
            section = spec.section;
            text += "[" + std::string(section) + "]\r\n";
        }
        text += std::string(spec.key) + "=" + std::string(spec.defaultValue) + "\r\n";
    }
    EXPECT_EQ(snapshotOf(text), SettingsSnapshot{}) << text;
}

TEST(SettingsSnapshot, EachFieldKeepsItsReadersRules) {
    const SettingsSnapshot read = snapshotOf(
        "[综合配置]\r\n更新间隔=30\r\n更新特征=北京\r\n更新提示=否\r\n同时更新店铺数=40\r\n"
        "成团时限=8761\r\n提醒时限=6\r\n新单通知=假\r\n历史保留天数=90天\r\n"
        "登录缓存密钥=1234567\r\n"
        "[服务地址]\r\n商家后台=\r\n移动商城=http://127.0.0.1:9000\r\n"
        "计数页面=http://127.0.0.1:8080\r\n证书文件=/tmp/模拟/ca.pem\r\n联系作者=https://"
        "a.example\r\n");
    EXPECT_EQ(read.interval, "30");
    EXPECT_EQ(read.feature, "北京");
    EXPECT_TRUE(read.updateNotice) << "on for every value but 假";
    EXPECT_EQ(read.parallelShops, 6) << "out of range: the default";
    EXPECT_EQ(read.alerts, (OrderAlertSettings{24, 6, false})) << "out of range: the default";
    EXPECT_EQ(read.historyDays, 180) << "not a whole number: the default";
    EXPECT_EQ(read.addresses.backOffice, "https://mms.pinduoduo.com") << "empty: the default";
    EXPECT_EQ(read.addresses.storefront, "http://127.0.0.1:9000");
    EXPECT_EQ(read.addresses.counterPage, "http://127.0.0.1:8080");
    EXPECT_EQ(read.addresses.caFile, "/tmp/模拟/ca.pem");
    EXPECT_EQ(read.addresses.contact, "https://a.example");
    EXPECT_EQ(read.loginCacheKey, "1234567");
    EXPECT_EQ(snapshotOf("[综合配置]\r\n同时更新店铺数=0\r\n").parallelShops, 6);
    EXPECT_EQ(snapshotOf("[综合配置]\r\n更新间隔=2000000000\r\n").interval, "5");
    EXPECT_EQ(snapshotOf("[综合配置]\r\n更新间隔=0010\r\n").interval, "10");
}

// Only a missing file means the defaults. A file in 设置.cfg's place that cannot be read (a
// folder, a pipe, which must not hold the read up) is marked, so that no run takes the built-in
// back office for the one the user set.
TEST(SettingsSnapshot, AFileThatCannotBeReadIsMarkedAndNeverWaitedFor) {
    const testing::TestFolder folder;
    EXPECT_FALSE(loadSettingsSnapshot(folder.path("missing.cfg")).unreadable);
    const std::string directory = folder.path("folder.cfg");
    std::filesystem::create_directory(directory);
    const std::string pipe = folder.path("pipe.cfg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path : {directory, pipe}) {
        const SettingsSnapshot read = loadSettingsSnapshot(path);
        EXPECT_TRUE(read.unreadable) << path;
        EXPECT_EQ(read.addresses, ServiceAddresses{}) << path;
    }
}

}  // namespace
}  // namespace veltrane

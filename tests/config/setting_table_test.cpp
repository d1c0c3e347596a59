// The settings table: which values each kind of setting takes and the words that refuse the rest.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "config/setting_table.h"
#include "profile_test_folder.h"

namespace veltrane {
namespace {

const SettingSpec& setting(std::string_view section, std::string_view key) {
    const SettingSpec* spec = findSetting(section, key);
    EXPECT_NE(spec, nullptr) << key;
    return *spec;
}

TEST(SettingTable, TakesWhatTheProgramReadsAndRefusesTheRestInWords) {
    const struct {
        const char* section;
        const char* key;
        std::string value;
        const char* refusal;  // "" when taken
    } cases[] = {
        {"综合配置", "更新间隔", "5", ""},
        {"综合配置", "更新间隔", "1440", ""},
        {"综合配置", "更新间隔", "0010", ""},
        {"综合配置", "更新间隔", "4", "短时间内更新不能过于频繁,必须大于5分钟"},
        {"综合配置", "更新间隔", "0", "短时间内更新不能过于频繁,必须大于5分钟"},
        {"综合配置", "更新间隔", "1441", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "更新间隔", "2000000000", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "更新间隔", "99999999999999999999", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "更新间隔", "5abc", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "更新间隔", "10abc", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "更新间隔", "30分钟", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "更新间隔", " 7", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "更新间隔", "-1", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "更新间隔", "", "更新间隔必须是5到1440之间的整数(分钟)"},
        {"综合配置", "同时更新店铺数", "000000000006", ""},
        {"综合配置", "同时更新店铺数", "32", ""},
        {"综合配置", "同时更新店铺数", "33", "同时更新店铺数必须是1到32之间的整数(个)"},
        {"综合配置", "同时更新店铺数", "0", "同时更新店铺数必须是1到32之间的整数(个)"},
        {"综合配置", "成团时限", "36小时", "成团时限必须是1到8760之间的整数(小时)"},
        {"综合配置", "提醒时限", "0", ""},
        {"综合配置", "提醒时限", "-1", "提醒时限必须是0到8760之间的整数(小时)"},
        {"综合配置", "历史保留天数", "3650", ""},
        {"综合配置", "历史保留天数", "99999999999999999999",
         "历史保留天数必须是1到3650之间的整数(天)"},
        {"综合配置", "新单通知", "假", ""},
        {"综合配置", "新单通知", "否", "新单通知只能是\"真\"或\"假\""},
        {"综合配置", "更新特征", "北京", ""},
        {"综合配置", "更新特征", "a\nb", "更新特征无法保存:不能含有换行,也不能超过10239字节"},
        {"综合配置", "更新特征", std::string(10240, 'x'),
         "更新特征无法保存:不能含有换行,也不能超过10239字节"},
        {"服务地址", "商家后台", "", ""},
        {"服务地址", "商家后台", "http://127.0.0.1:8080", ""},
        {"服务地址", "商家后台", "https://user@mms.example.com/", ""},
        {"服务地址", "商家后台", "mms.example.com",
         "商家后台必须是以 http:// 或 https:// 开头的网址"},
        {"服务地址", "移动商城", "https://", "移动商城必须是以 http:// 或 https:// 开头的网址"},
        {"服务地址", "计数页面", "http://a b", "计数页面必须是以 http:// 或 https:// 开头的网址"},
        {"服务地址", "联系作者", "ftp://x", "联系作者必须是以 http:// 或 https:// 开头的网址"},
        {"服务地址", "证书文件", "", ""},
        {"服务地址", "证书文件", "/nonexistent/ca.pem", "证书文件必须是一个存在且可以读取的文件"},
    };
    for (const auto& c : cases) {
        const auto refusal = settingRefusal(setting(c.section, c.key), c.value);
        EXPECT_EQ(refusal.value_or(""), c.refusal) << c.key << " = " << c.value;
    }
}

TEST(SettingTable, TakesAnExistingFileAndRefusesAFolder) {
    const testing::TestFolder folder;
    const std::string file = folder.path("ca.pem");
    std::ofstream(file) << "x";
    const SettingSpec& caFile = setting("服务地址", "证书文件");
    EXPECT_FALSE(settingRefusal(caFile, file).has_value());
    EXPECT_TRUE(settingRefusal(caFile, folder.path("")).has_value());
}

// What the program does with what a file holds: `veltrane-tool config`, the settings page and
// every reader show and use the same value.
TEST(SettingTable, AStoredValueIsUsedOnlyAsTheTableTakesIt) {
    const struct {
        const char* section;
        const char* key;
        const char* line;  // "" for no line at all
        const char* used;
        bool marked;  // the stored value is not accepted
    } cases[] = {
        {"综合配置", "更新间隔", "", "5", false},
        {"综合配置", "更新间隔", "更新间隔=0010", "10", false},
        {"综合配置", "更新间隔", "更新间隔=2000000000", "5", true},
        {"综合配置", "更新间隔", "更新间隔=5abc", "5", true},
        {"综合配置", "同时更新店铺数", "同时更新店铺数=0", "6", true},
        {"综合配置", "同时更新店铺数", "同时更新店铺数=33", "6", true},
        {"综合配置", "成团时限", "成团时限=36小时", "24", true},
        {"综合配置", "新单通知", "新单通知=否", "真", true},
        {"综合配置", "新单通知", "新单通知=假", "假", false},
        {"服务地址", "商家后台", "商家后台=", "https://mms.pinduoduo.com", false},
        {"服务地址", "商家后台", "商家后台=mms.example.com", "mms.example.com", false},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("[") + c.section + "]\n" + c.line + "\n";
        const SettingInUse inUse =
            settingInUse(setting(c.section, c.key), ProfileDocument::parse(text));
        EXPECT_EQ(inUse.value, c.used) << c.line;
        EXPECT_EQ(inUse.storedIgnored, c.marked) << c.line;
    }
}

TEST(SettingTable, ANumberIsStoredWithoutItsLeadingZeros) {
    EXPECT_EQ(normalisedSettingValue(setting("综合配置", "更新间隔"), "0010"), "10");
    EXPECT_EQ(normalisedSettingValue(setting("综合配置", "提醒时限"), "000"), "0");
    EXPECT_EQ(normalisedSettingValue(setting("综合配置", "更新特征"), "007"), "007");
}

TEST(SettingTable, EveryDefaultIsAValueTheTableTakes) {
    for (const SettingSpec& spec : settingTable()) {
        EXPECT_FALSE(settingRefusal(spec, spec.defaultValue).has_value()) << spec.key;
        if (spec.kind == SettingKind::kInterval || spec.kind == SettingKind::kWholeNumber) {
            EXPECT_LT(spec.lowest, spec.highest) << spec.key;  // every number has a range
        }
        EXPECT_EQ(findSetting(spec.section, spec.key), &spec);
    }
    EXPECT_EQ(findSetting("综合配置", "登录缓存密钥"), nullptr);
}

}  // namespace
}  // namespace veltrane

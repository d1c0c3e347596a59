#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.h"
#include "config/profile_file.h"
#include "config/settings.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using testing::AppFixture;

std::string stored(const AppFixture& app, std::string_view key) {
    return readProfileValue(app.settingsPath(), kSettingsSection, key, "<missing>");
}

TEST(Settings, FirstRunShowsTheDefaultsAndTheFirstSaveWritesThem) {
    AppFixture app;
    loadSettings(app.context);
    EXPECT_EQ(app.window.text(TextControl::kUpdateInterval), "5");
    EXPECT_EQ(app.window.text(TextControl::kUpdateFeature), "");
    EXPECT_FALSE(app.window.updateNoticeChecked());
    EXPECT_FALSE(testing::fileExists(app.settingsPath()));  // loading writes nothing

    ASSERT_TRUE(saveSettings(app.context));
    EXPECT_EQ(stored(app, "更新间隔"), "5");
    EXPECT_EQ(stored(app, "更新特征"), "");
    EXPECT_EQ(stored(app, "更新提示"), "假");
}

TEST(Settings, OnlyFalseLeavesTheNoticeUnticked) {
    const struct {
        const char* value;
        bool ticked;
    } cases[] = {{"假", false}, {"真", true}, {"1", true}, {"", true}};
    for (const auto& c : cases) {
        AppFixture app;
        writeProfileValue(app.settingsPath(), kSettingsSection, "更新提示", c.value);
        loadSettings(app.context);
        EXPECT_EQ(app.window.updateNoticeChecked(), c.ticked) << c.value;
        saveSettings(app.context);
        EXPECT_EQ(stored(app, "更新提示"), c.ticked ? "真" : "假") << c.value;
    }
}

TEST(Settings, SavingKeepsTheOtherEntriesOfTheFile) {
    AppFixture app;
    writeProfileValue(app.settingsPath(), "服务地址", "商家后台", "http://127.0.0.1:8080");
    writeProfileValue(app.settingsPath(), kSettingsSection, "登录缓存密钥", "7654321");
    app.window.setText(TextControl::kUpdateFeature, "北京");
    ASSERT_TRUE(saveSettings(app.context));
    EXPECT_EQ(readProfileValue(app.settingsPath(), "服务地址", "商家后台"),
              "http://127.0.0.1:8080");
    EXPECT_EQ(stored(app, "登录缓存密钥"), "7654321");
    EXPECT_EQ(stored(app, "更新特征"), "北京");
}

TEST(Settings, TheOrderListsColumnWidthsComeBackOnlyWhenUsable) {
    const std::string thirteen = "50,120,150,100,100,80,80,90,60,60,60,260,80";
    const struct {
        std::string stored;
        std::vector<int> loaded;
    } cases[] = {
        {thirteen, {50, 120, 150, 100, 100, 80, 80, 90, 60, 60, 60, 260, 80}},
        {"8,8,8,8,8,8,8,8,8,8,8,8,4000", {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 4000}},
        {"", {}},
        {"50,120,150", {}},                                   // too few
        {thirteen + ",80", {}},                               // too many
        {"7,8,8,8,8,8,8,8,8,8,8,8,8", {}},                    // too narrow
        {"8,8,8,8,8,8,8,8,8,8,8,8,4001", {}},                 // too wide
        {"50,120,150,100,100,80,80,90,60,60,60,-26,80", {}},  // a sign
        {"50,120,150,100,100,80,80,90,60,60,60,2 6,80", {}},  // a blank
        {"50,120,150,100,100,80,80,90,60,60,60,,80", {}},     // a gap
        {"50,120,150,100,100,80,80,90,60,60,60,99999999999,80", {}},
    };
    for (const auto& c : cases) {
        AppFixture app;
        writeProfileValue(app.settingsPath(), kSettingsSection, "订单列宽", c.stored);
        loadSettings(app.context);
        EXPECT_EQ(app.window.orderColumnWidths(), c.loaded) << c.stored;
    }

    // Saved once set, and read back at the next start.
    AppFixture app;
    ASSERT_TRUE(saveSettings(app.context));
    EXPECT_EQ(stored(app, "订单列宽"), "<missing>") << "nothing set: nothing written";
    app.window.setOrderColumnWidths({50, 120, 150, 100, 100, 80, 80, 90, 60, 60, 60, 260, 80});
    ASSERT_TRUE(saveSettings(app.context));
    EXPECT_EQ(stored(app, "订单列宽"), thirteen);
}

TEST(Settings, TheIntervalCheck) {
    constexpr std::int64_t kRunning = 123;  // the count before the check
    constexpr const char* kTooShort = "短时间内更新不能过于频繁,必须大于5分钟";
    constexpr const char* kNotInRange = "更新间隔必须是5到1440之间的整数(分钟)";
    const struct {
        const char* typed;
        IntervalCheck outcome;
        std::int64_t countdown;
        int period;
        const char* storedAfter;
        const char* shownAfter;
        const char* words;  // of the refusal
    } cases[] = {
        {"4", IntervalCheck::kRefused, kRunning, 0, "5", "4", kTooShort},
        {"abc", IntervalCheck::kRefused, kRunning, 0, "5", "abc", kNotInRange},
        {"2000000000", IntervalCheck::kRefused, kRunning, 0, "5", "2000000000", kNotInRange},
        {"10abc", IntervalCheck::kRefused, kRunning, 0, "5", "10abc", kNotInRange},
        {"1441", IntervalCheck::kRefused, kRunning, 0, "5", "1441", kNotInRange},
        {"5", IntervalCheck::kUnchanged, kRunning, 0, "5", "5", ""},
        {"05", IntervalCheck::kUnchanged, kRunning, 0, "5", "5", ""},
        {"10", IntervalCheck::kRestarted, 600, 1000, "10", "10", ""},
        {"1440", IntervalCheck::kRestarted, 86400, 1000, "1440", "1440", ""},
    };
    for (const auto& c : cases) {
        AppFixture app;
        writeProfileValue(app.settingsPath(), kSettingsSection, "更新间隔", "5");
        loadSettings(app.context);
        app.context.countdownSeconds = kRunning;
        app.window.setText(TextControl::kUpdateInterval, c.typed);

        EXPECT_EQ(checkUpdateInterval(app.context), c.outcome) << c.typed;
        EXPECT_EQ(app.context.countdownSeconds.load(), c.countdown) << c.typed;
        EXPECT_EQ(app.window.timerPeriod(Timer::kOrderUpdate), c.period) << c.typed;
        EXPECT_EQ(stored(app, "更新间隔"), c.storedAfter) << c.typed;
        EXPECT_EQ(app.window.text(TextControl::kUpdateInterval), c.shownAfter) << c.typed;

        const std::vector<TimedMessage> shown = app.fakes.messages.shown();
        if (c.outcome == IntervalCheck::kRefused) {
            ASSERT_EQ(shown.size(), 1u) << c.typed;
            EXPECT_EQ(shown[0].text, c.words);
            EXPECT_EQ(shown[0].title, "友情提醒");
            EXPECT_EQ(shown[0].style, kStyleOk);
            EXPECT_EQ(shown[0].owner, MessageOwner::kMainWindow);
        } else {
            EXPECT_TRUE(shown.empty()) << c.typed;
        }
    }
}  // namespace

// A settings file that cannot be replaced (here a folder stands in its place, which stops
// root as well as any user): the change is not lost silently, the user is told.
TEST(Settings, AnIntervalThatCannotBeSavedSaysSo) {
    AppFixture app;
    loadSettings(app.context);
    const std::filesystem::path file = gbkToPath(app.settingsPath());
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    app.window.setText(TextControl::kUpdateInterval, "10");

    checkUpdateInterval(app.context);
    EXPECT_EQ(app.fakes.messages.shownTexts(),
              std::vector<std::string>{std::string(kSettingsNotSavedText)});
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

// A refused value may still be what the box holds at closing: the save keeps the file's own
// interval, and a start with a refused value in the file (written by hand) uses the default.
TEST(Settings, ARefusedIntervalNeverReachesTheFileNorTheCountdown) {
    AppFixture app;
    writeProfileValue(app.settingsPath(), kSettingsSection, "更新间隔", "7");
    loadSettings(app.context);
    app.window.setText(TextControl::kUpdateInterval, "2000000000");
    EXPECT_EQ(checkUpdateInterval(app.context), IntervalCheck::kRefused);
    saveSettings(app.context);
    EXPECT_EQ(stored(app, "更新间隔"), "7");

    writeProfileValue(app.settingsPath(), kSettingsSection, "更新间隔", "99999999999999999999");
    MemoryWindowState nextRun;
    FakeServices fakes;
    AppContext next(nextRun, fakes.services());
    next.setPaths(app.context.paths());
    loadSettings(next);
    EXPECT_EQ(nextRun.text(TextControl::kUpdateInterval), "5");
    restartCountdown(next);
    EXPECT_EQ(next.countdownSeconds.load(), 300);
}

TEST(Settings, IntervalSecondsReadTheLeadingNumber) {
    const struct {
        const char* text;
        std::int64_t seconds;
    } cases[] = {
        {"5", 300},  {"05", 300}, {" 1", 60}, {"+2x", 120},
        {"-1", -60}, {"", 0},     {"abc", 0}, {"99999999999999999999", 9223372036854775807},
        {"1.9", 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(intervalSeconds(c.text), c.seconds) << c.text;
    }
}

TEST(Settings, NothingHappensBeforeThePathsAreSet) {
    MemoryWindowState window;
    FakeServices fakes;
    AppContext context(window, fakes.services());
    loadSettings(context);
    EXPECT_EQ(window.text(TextControl::kUpdateInterval), "");
    EXPECT_FALSE(saveSettings(context));
    window.setText(TextControl::kUpdateInterval, "7");
    EXPECT_EQ(checkUpdateInterval(context), IntervalCheck::kUnchanged);
    EXPECT_EQ(window.timerPeriod(Timer::kOrderUpdate), 0);
}

}  // namespace
}  // namespace veltrane

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "app_fixture.h"
#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/profile_syntax.h"
#include "config/shop_registry.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using testing::AppFixture;

class ShopRegistryTest : public ::testing::Test {
  protected:
    std::string seal(std::string_view plain) const {
        return sealLoginCache(plain, loginCacheKey(app.settingsPath()));
    }
    void put(std::string_view shop, std::string_view key, std::string_view value) {
        ASSERT_TRUE(writeProfileValue(app.registryPath(), shop, key, value));
    }
    // Three shops: a valid one, an expired one, and one written only by the order counts.
    void putThreeShops() {
        put("旗舰店", "店铺编号", "123456");
        put("旗舰店", "登录缓存", seal("PASS_ID=1; api_uid=2"));
        put("旗舰店", "更新时间", "2019/10/25 14/05/09");
        put("旗舰店", "等待成团", "3");
        put("旗舰店", "筛选成团", "1");
        put("过期店", "店铺编号", "777");
        put("过期店", "登录缓存", seal("登录已失效"));
        put("已删店", "等待成团", "2");
        put("已删店", "筛选成团", "0");
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const ShopRow& row : app.window.shopRows()) {
            result.push_back(row.name);
        }
        return result;
    }

    AppFixture app;
};

TEST_F(ShopRegistryTest, TheListShowsEverySectionAndCountsTheValidLogins) {
    putThreeShops();
    reloadShopList(app.context);
    EXPECT_EQ(app.window.text(TextControl::kShopNavigation), "店铺登录[2/3]");
    const std::vector<ShopRow> rows = app.window.shopRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (ShopRow{"1", "旗舰店", "123456", "3", "1", seal("PASS_ID=1; api_uid=2"),
                                "2019/10/25 14/05/09"}));
    EXPECT_EQ(rows[1], (ShopRow{"2", "过期店", "777", "待查", "待查", "登录已失效", ""}));
    EXPECT_EQ(rows[2], (ShopRow{"3", "已删店", "", "2", "0", "", ""}));
    // The reload saved the settings.
    EXPECT_EQ(readProfileValue(app.settingsPath(), "综合配置", "更新提示"), "假");
}

TEST_F(ShopRegistryTest, AMissingRegistryGivesAnEmptyList) {
    app.window.setShopRows({ShopRow{"1", "旧"}});
    reloadShopList(app.context);
    EXPECT_EQ(app.window.shopRowCount(), 0);
    EXPECT_EQ(app.window.text(TextControl::kShopNavigation), "店铺登录[0/0]");
    EXPECT_TRUE(testing::fileExists(app.settingsPath()));
    EXPECT_FALSE(testing::fileExists(app.registryPath()));
}

// A damaged or foreign cache unseals to nothing and counts as a valid login, as stored.
TEST_F(ShopRegistryTest, ADamagedCacheCountsAsValid) {
    put("店A", "登录缓存", "登录已失效");  // never sealed
    put("店B", "登录缓存", seal("x").substr(1));
    reloadShopList(app.context);
    EXPECT_EQ(app.window.text(TextControl::kShopNavigation), "店铺登录[2/2]");
    EXPECT_EQ(app.window.shopRow(1)->loginCache, seal("x").substr(1));
}

TEST_F(ShopRegistryTest, DeleteCommandsActOnlyOnYes) {
    enum class Command { kSelected, kAll, kExpired };
    const struct {
        Command command;
        int answer;
        std::vector<std::string> sectionsAfter;
        const char* question;
    } cases[] = {
        {Command::kSelected, kResultYes, {"旗舰店", "已删店"}, "是否删除选中店铺？"},
        {Command::kSelected, kResultTimedOut, {"旗舰店", "过期店", "已删店"}, "是否删除选中店铺？"},
        {Command::kSelected, kResultNo, {"旗舰店", "过期店", "已删店"}, "是否删除选中店铺？"},
        {Command::kAll, kResultYes, {}, "是否删除所有店铺？"},
        {Command::kAll, kResultTimedOut, {"旗舰店", "过期店", "已删店"}, "是否删除所有店铺？"},
        {Command::kExpired, kResultYes, {"旗舰店", "已删店"}, "是否删除失效店铺？"},
        {Command::kExpired, kResultTimedOut, {"旗舰店", "过期店", "已删店"}, "是否删除失效店铺？"},
    };
    for (const auto& c : cases) {
        AppFixture local;  // each case on its own data folder
        auto putLocal = [&](std::string_view shop, std::string_view key, std::string_view value) {
            writeProfileValue(local.registryPath(), shop, key, value);
        };
        const std::string key = loginCacheKey(local.settingsPath());
        putLocal("旗舰店", "登录缓存", sealLoginCache("c=1", key));
        putLocal("过期店", "登录缓存", sealLoginCache("登录已失效", key));
        putLocal("已删店", "等待成团", "2");
        reloadShopList(local.context);
        local.window.setSelectedShopRow(1);
        const std::string before = testing::fileBytes(local.registryPath());
        if (c.answer != kResultTimedOut) {
            local.fakes.messages.queueAnswer(c.answer);
        }

        bool done = false;
        switch (c.command) {
            case Command::kSelected:
                done = deleteSelectedShop(local.context);
                break;
            case Command::kAll:
                done = deleteAllShops(local.context);
                break;
            case Command::kExpired:
                done = deleteExpiredShops(local.context);
                break;
        }
        EXPECT_EQ(done, c.answer == kResultYes) << c.question;
        EXPECT_EQ(ProfileFile::sectionNames(local.registryPath()), c.sectionsAfter) << c.question;
        if (!done) {
            EXPECT_EQ(testing::fileBytes(local.registryPath()), before) << c.question;
        }
        const std::vector<TimedMessage> shown = local.fakes.messages.shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, c.question);
        EXPECT_EQ(shown[0].title, "警告");
        EXPECT_EQ(shown[0].style, kStyleYesNoWarning);
        EXPECT_EQ(shown[0].owner, MessageOwner::kMainWindow);
        if (c.command == Command::kAll && done) {
            EXPECT_FALSE(testing::fileExists(local.registryPath()));
            EXPECT_EQ(local.window.shopRowCount(), 3);  // rows stay until the next reload
            reloadShopList(local.context);
            EXPECT_EQ(local.window.shopRowCount(), 0);
        }
        if (c.command != Command::kAll && done) {
            EXPECT_EQ(local.window.shopRowCount(), 2) << c.question;  // reloaded
        }
    }
}

// A confirmed delete whose write fails (a folder stands where the registry is replaced):
// the command gives false and the user is told; the shops are not silently kept.
TEST_F(ShopRegistryTest, AConfirmedDeleteThatCannotBeWrittenSaysSo) {
    const std::filesystem::path file = gbkToPath(app.registryPath());
    for (bool (*command)(AppContext&) : {deleteSelectedShop, deleteExpiredShops, deleteAllShops}) {
        std::filesystem::remove_all(file);
        putThreeShops();
        reloadShopList(app.context);
        app.window.setSelectedShopRow(1);
        std::filesystem::remove(file);
        std::filesystem::create_directories(file / "inside");  // not a file, and not removable
        app.fakes.messages.clear();
        app.fakes.messages.queueAnswer(kResultYes);

        EXPECT_FALSE(command(app.context));
        const std::vector<std::string> shown = app.fakes.messages.shownTexts();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], kShopsNotDeletedText);
        EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
    }
}

TEST_F(ShopRegistryTest, DeletingWithNoSelectionOrNoExpiredShopChangesNothing) {
    putThreeShops();
    put("", "等待成团", "1");  // a section "[]" that no row selection names
    reloadShopList(app.context);
    const std::string before = testing::fileBytes(app.registryPath());
    app.fakes.messages.queueAnswer(kResultYes);
    EXPECT_TRUE(deleteSelectedShop(app.context));
    EXPECT_EQ(testing::fileBytes(app.registryPath()), before);

    ASSERT_TRUE(writeProfileValue(app.registryPath(), "过期店", "登录缓存", seal("c=2")));
    reloadShopList(app.context);
    const std::string noneExpired = testing::fileBytes(app.registryPath());
    const int replacements = app.window.shopListReplacements();
    app.fakes.messages.queueAnswer(kResultYes);
    EXPECT_TRUE(deleteExpiredShops(app.context));
    EXPECT_EQ(testing::fileBytes(app.registryPath()), noneExpired);
    EXPECT_EQ(app.window.shopListReplacements(), replacements + 1);  // reloaded all the same
}

TEST_F(ShopRegistryTest, AnExpiredShopCapturedAgainSinceTheListWasReadIsNotDeleted) {
    putThreeShops();
    reloadShopList(app.context);  // 过期店 shows "登录已失效"
    put("过期店", "登录缓存", seal("c=2"));
    app.fakes.messages.queueAnswer(kResultYes);

    EXPECT_TRUE(deleteExpiredShops(app.context));
    EXPECT_EQ(ProfileFile::sectionNames(app.registryPath()),
              (std::vector<std::string>{"旗舰店", "过期店", "已删店"}));
    EXPECT_EQ(app.window.text(TextControl::kShopNavigation), "店铺登录[3/3]");
}

// Reloads from several threads while sections are added: every list the window ever holds
// is numbered 1..n without gaps and its label matches it.
TEST_F(ShopRegistryTest, ConcurrentReloadsNeverMixTheirRows) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 40; ++i) {
            writeProfileValue(app.registryPath(), "店" + std::to_string(i), "店铺编号",
                              std::to_string(i));
        }
        stop = true;
    });
    std::vector<std::thread> reloaders;
    for (int t = 0; t < 3; ++t) {
        reloaders.emplace_back([&] {
            while (!stop) {
                reloadShopList(app.context);
            }
        });
    }
    while (!stop) {
        const std::vector<ShopRow> rows = app.window.shopRows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].number, std::to_string(i + 1));
        }
    }
    writer.join();
    for (std::thread& reloader : reloaders) {
        reloader.join();
    }
    reloadShopList(app.context);
    EXPECT_EQ(app.window.text(TextControl::kShopNavigation), "店铺登录[40/40]");
}

TEST_F(ShopRegistryTest, ALongLoginIsStoredAndListedWhole) {
    // Real browser logins can pass 5 KB; sealed, that is more than the classic read keeps.
    const std::string cookies = "PASS_ID=" + std::string(6000, 'x') + "; api_uid=2";
    const ShopLoginEntry entry{"旗舰店", "123456", seal(cookies), "2024-01-01 10:00:00"};
    ASSERT_GT(entry.sealedLogin.size(), kProfileValueLimit);
    ASSERT_EQ(storeShopLogin(app.registryPath(), entry), ShopStoreResult::kStored);

    reloadShopList(app.context);
    const std::optional<ShopRow> row = app.window.shopRow(0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->loginCache, entry.sealedLogin);
    EXPECT_EQ(unsealLoginCache(row->loginCache, loginCacheKey(app.settingsPath())), cookies);
    EXPECT_EQ(app.window.text(TextControl::kShopNavigation), "店铺登录[1/1]");
    // Every other value keeps the classic cut.
    EXPECT_EQ(readProfileValue(app.registryPath(), "旗舰店", "登录缓存").size(),
              kProfileValueLimit);
}

TEST_F(ShopRegistryTest, AStoreThatCannotBeReadBackIsRefusedAndChangesNothing) {
    putThreeShops();
    const std::string before = testing::fileBytes(app.registryPath());
    struct Case {
        std::string registry;
        ShopLoginEntry entry;
        ShopStoreResult result;
    };
    const std::string good = seal("PASS_ID=1");
    const Case cases[] = {
        {app.registryPath(), {"新店\r\n[旗舰店]", "1", good, "t"}, ShopStoreResult::kNotStorable},
        {app.registryPath(), {"新店", "1\n店铺编号=2", good, "t"}, ShopStoreResult::kNotStorable},
        {app.registryPath(), {"新店", "1", good + "\r", "t"}, ShopStoreResult::kNotStorable},
        {app.registryPath(), {" ", "1", good, "t"}, ShopStoreResult::kNotStorable},
        {app.folder.path("无此目录/店铺.cfg"),
         {"新店", "1", good, "t"},
         ShopStoreResult::kWriteFailed},
        {app.folder.path("数据/db"), {"新店", "1", good, "t"}, ShopStoreResult::kWriteFailed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storeShopLogin(c.registry, c.entry), c.result) << c.entry.name << c.registry;
    }
    EXPECT_EQ(testing::fileBytes(app.registryPath()), before);
}

TEST_F(ShopRegistryTest, AWriteBoundToALoginLandsOnlyWhileTheShopStillHoldsIt) {
    putThreeShops();
    const std::string key = loginCacheKey(app.settingsPath());
    const std::string login = seal("PASS_ID=1; api_uid=2");
    const struct {
        const char* shop;
        std::string startedFrom;  // as the list showed it
        std::string path;
        LoginBoundWrite result;
    } cases[] = {
        {"旗舰店", login, app.registryPath(), LoginBoundWrite::kWritten},
        {"过期店", "登录已失效", app.registryPath(), LoginBoundWrite::kWritten},
        {"旗舰店", seal("PASS_ID=old"), app.registryPath(), LoginBoundWrite::kSuperseded},
        {"旗舰店", "登录已失效", app.registryPath(), LoginBoundWrite::kSuperseded},
        {"过期店", login, app.registryPath(), LoginBoundWrite::kSuperseded},
        {"无此店", login, app.registryPath(), LoginBoundWrite::kSuperseded},
        {"无此店", "", app.registryPath(), LoginBoundWrite::kSuperseded},
        {"旗舰店", login, app.folder.path("数据/db"), LoginBoundWrite::kWriteFailed},
        {"旗舰店", login, app.folder.path("无此目录/店铺.cfg"), LoginBoundWrite::kSuperseded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shop) + " from " + c.startedFrom.substr(0, 12));
        const std::string before = testing::fileBytes(app.registryPath());
        EXPECT_EQ(writeIfLoginUnchanged(c.path, key, c.shop, c.startedFrom,
                                        {{"更新时间", "2020/01/02 03/04/05"}}),
                  c.result);
        if (c.result != LoginBoundWrite::kWritten) {
            EXPECT_EQ(testing::fileBytes(app.registryPath()), before);
            continue;
        }
        EXPECT_EQ(readProfileValue(app.registryPath(), c.shop, "更新时间"), "2020/01/02 03/04/05");
        put(c.shop, "更新时间", "");
    }
    EXPECT_EQ(ProfileFile::sectionNames(app.registryPath()),
              (std::vector<std::string>{"旗舰店", "过期店", "已删店"}));
    // A value that would not read back is refused before the file is touched.
    EXPECT_EQ(writeIfLoginUnchanged(app.registryPath(), key, "旗舰店", login,
                                    {{"更新时间", "x\r\n[旗舰店]"}}),
              LoginBoundWrite::kWriteFailed);
}

}  // namespace
}  // namespace veltrane

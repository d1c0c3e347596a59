// veltrane-tool's monitoring commands on a data folder, against the simulated back office.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/profile_file.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"
#include "tool_commands.h"
#include "tool_run.h"

namespace veltrane {
namespace {

using testing::ToolRun;

class MonitorCommandsTest : public MonitorFixture {
  protected:
    ToolRun tool(const std::vector<std::string>& args) { return testing::runToolCommand(args); }

    std::string folder() { return paths().dataDirectory; }

    std::string cookieFile(const std::string& cookies) {
        const std::string path = folder() + "/cookies.txt";
        std::ofstream(path, std::ios::binary) << cookies << "\n";
        return path;
    }

    // add-shop with the cookies of a fresh login of the shop (GBK name); gives the exit code.
    int addShop(const std::string& name) {
        return tool({"add-shop", folder(), "--cookie-file",
                     cookieFile(sim().login(gbkToUtf8(name)))})
            .exitCode;
    }

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    }
};

TEST_F(MonitorCommandsTest, AddShopThenListItWithoutItsCookies) {
    startSim({shopSpec("甲店", 2, 123456)});
    const std::string cookies = sim().login(gbkToUtf8("甲店"));

    const ToolRun added = tool({"add-shop", folder(), "--cookie-file", cookieFile(cookies)});
    EXPECT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, gbkToUtf8("added\t甲店\t123456\n"));

    const ToolRun shops = tool({"shops", folder()});
    ASSERT_EQ(shops.exitCode, 0) << shops.err;
    const std::vector<std::string> rows = lines(shops.out);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].rfind(gbkToUtf8("甲店\t123456\t待查\t待查\tvalid\t"), 0), 0u) << rows[0];
    EXPECT_EQ(shops.out.find("PASS_ID"), std::string::npos);
    EXPECT_EQ(shops.out.find(registryValue("甲店", "登录缓存")), std::string::npos);
}

TEST_F(MonitorCommandsTest, AddShopRefusesCookiesThatNameNoShopAndBadCommandLines) {
    startSim({shopSpec("甲店", 0)});
    const ToolRun forged = tool({"add-shop", folder(), "--cookie-file", cookieFile("a=1")});
    EXPECT_EQ(forged.exitCode, 1);
    EXPECT_TRUE(ProfileFile::sectionNames(paths().shopRegistryPath).empty());

    EXPECT_EQ(tool({"add-shop", folder()}).exitCode, 2);
    EXPECT_EQ(tool({"add-shop", folder(), "--cookies", "PASS_ID=x"}).exitCode, 2);
    EXPECT_EQ(tool({"shops", folder(), "other"}).exitCode, 2);
    EXPECT_EQ(tool({"shops", folder() + "/missing"}).exitCode, 1);
}

TEST_F(MonitorCommandsTest, UpdateCountsShownAndHiddenAndOrdersListsThemWithTheirLinks) {
    startSim({shopSpec("甲店", 3, 123456)});
    ASSERT_EQ(addShop("甲店"), 0);
    const sim::SimOrder hiddenOrder = sim().shop(gbkToUtf8("甲店"))->orders[1];
    writeProfileValue(paths().settingsPath, "综合配置", "更新特征",
                      utf8ToGbk(hiddenOrder.shippingAddress));

    const ToolRun update = tool({"update", folder()});
    EXPECT_EQ(update.exitCode, 0) << update.err;
    EXPECT_EQ(update.out, "orders=3 shown=2 hidden=1 new=3\n");
    EXPECT_EQ(tool({"update", folder()}).out, "orders=3 shown=2 hidden=1 new=0\n");

    const std::vector<std::string> shown = lines(tool({"orders", folder()}).out);
    const std::vector<std::string> all = lines(tool({"orders", folder(), "--all"}).out);
    ASSERT_EQ(shown.size(), 3u);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], gbkToUtf8("店名\t订单\t套餐\t商品\t团号\t时间\t地址\t分享链接\t剩余时间"));
    // The simulator's orders are of 2024: their groups have run out.
    EXPECT_TRUE(all[1].ends_with(gbkToUtf8("\t已超时"))) << all[1];
    EXPECT_EQ(all[2].find(hiddenOrder.orderSn) != std::string::npos, true);
    EXPECT_EQ(shown[2].find(hiddenOrder.orderSn), std::string::npos);
    const std::string link =
        "/group310.html?refer_share_uid=123456&refer_share_channel=&uid="
        "123456&group_order_id=" +
        hiddenOrder.groupOrderId;
    EXPECT_NE(all[2].find(link), std::string::npos) << all[2];
}

TEST_F(MonitorCommandsTest, UpdateFailsNamingTheShopWhenAnAnswerIsNoOrderAndKeepsItsOrders) {
    startSim({shopSpec("甲店", 3, 123456)});
    ASSERT_EQ(addShop("甲店"), 0);
    ASSERT_EQ(tool({"update", folder()}).out, "orders=3 shown=3 hidden=0 new=3\n");
    const std::string listed = tool({"orders", folder()}).out;
    const struct {
        sim::SimEndpoint endpoint;
        sim::SimSubstitute answer;
        std::string failure;
    } cases[] = {
        {sim::SimEndpoint::OrderDetail, sim::SimSubstitute::VerifyPage,
         gbkToUtf8("failed: 甲店 (server: 无法读取的应答)\n")},
        {sim::SimEndpoint::OrderDetail, sim::SimSubstitute::NoOrder,
         gbkToUtf8("failed: 甲店 (server: 无法读取的应答)\n")},
        {sim::SimEndpoint::OrderList, sim::SimSubstitute::Busy,
         gbkToUtf8("failed: 甲店 (server: 后台拒绝, 错误码 50001)\n")},
    };
    for (const auto& c : cases) {
        sim().setFault(c.endpoint, {.substitute = c.answer});
        const ToolRun update = tool({"update", folder()});
        sim().clearFaults();
        EXPECT_EQ(update.exitCode, 1);
        EXPECT_EQ(update.err, c.failure);
        EXPECT_EQ(update.out, "orders=3 shown=3 hidden=0 new=0\n");
        EXPECT_EQ(tool({"orders", folder()}).out, listed);
    }
    // Nothing was lost on the way, so nothing is new once the answers are whole again.
    const ToolRun update = tool({"update", folder()});
    EXPECT_EQ(update.exitCode, 0) << update.err;
    EXPECT_EQ(update.out, "orders=3 shown=3 hidden=0 new=0\n");
}

TEST_F(MonitorCommandsTest, UpdateWritesTheStoreButFailsWhenTheOrderJournalCannotBeWritten) {
    startSim({shopSpec("甲店", 3, 123456)});
    ASSERT_EQ(addShop("甲店"), 0);
    const std::string journal = folder() + "/db/订单历史.sqlite";
    std::filesystem::create_directories(gbkToPath(journal));  // a folder where the file goes

    const ToolRun update = tool({"update", folder()});
    EXPECT_EQ(update.exitCode, 1);
    EXPECT_EQ(update.err, gbkToUtf8("journal: 订单历史无法打开或写入: Is a directory\n"));
    EXPECT_EQ(update.out, "orders=3 shown=3 hidden=0 new=3\n");

    std::filesystem::remove(gbkToPath(journal));
    const ToolRun next = tool({"update", folder()});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.out, "orders=3 shown=3 hidden=0 new=0\n");
}

TEST_F(MonitorCommandsTest, CheckMarksAnExpiredLogin) {
    startSim({shopSpec("甲店", 0)});
    ASSERT_EQ(addShop("甲店"), 0);
    sim().expireSessions(gbkToUtf8("甲店"));

    const ToolRun check = tool({"check", folder()});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_NE(check.out.find("\texpired\t"), std::string::npos) << check.out;
}

}  // namespace
}  // namespace veltrane

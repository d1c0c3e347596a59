// The online check's result line from its report and the shop list after it.
#include "app/check_result.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

ShopRow shop(const std::string& name, const std::string& login) {
    ShopRow row;
    row.name = name;
    row.loginCache = login;
    return row;
}

TEST(OnlineCheckResultLine, CountsValidExpiredAndUnreachedShops) {
    const std::vector<ShopRow> rows = {shop("甲店", "0538AB"), shop("乙店", "登录已失效"),
                                       shop("丙店", "0538CD"), shop("丁店", "登录已失效")};
    const struct {
        const char* what;
        CheckReport report;
        std::vector<ShopRow> rows;
        std::string text;
        bool warn;
    } cases[] = {
        {"no shop", {}, {}, "在线检测 14:05: 有效 0, 已失效 0, 未连通 0", false},
        {"all valid", {}, {rows[0], rows[2]}, "在线检测 14:05: 有效 2, 已失效 0, 未连通 0", false},
        // A shop not reached counts as such, whatever its row showed before.
        {"mixed",
         {{"丙店", "丁店"}, {}, false},
         rows,
         "在线检测 14:05: 有效 1, 已失效 1, 未连通 2",
         true},
        {"an outcome not written",
         {{}, {}, true},
         {rows[0]},
         "在线检测 14:05: 有效 1, 已失效 0, 未连通 0, 结果未能保存",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CheckResultLine line = onlineCheckResultLine(c.report, c.rows, "14:05");
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.warn, c.warn);
    }
}

TEST(CheckResultState, UpdatesThatReachAShopTakeItOffTheWarningUntilTheNextCheck) {
    const std::vector<ShopRow> rows = {shop("甲店", "0538AB"), shop("乙店", "0538CD"),
                                       shop("丙店", "0538EF"), shop("丁店", "0538AA")};
    CheckResultState state;
    EXPECT_FALSE(state.line(rows).has_value());  // no check yet
    UpdateResult before;
    before.validShops = {"乙店"};
    state.updated(before);  // nothing to change before the first check
    EXPECT_FALSE(state.line(rows).has_value());

    state.checked(CheckReport{{"乙店", "丙店", "丁店"}, {}, false}, "14:05");
    const struct {
        const char* what;
        std::vector<std::string> listed;
        std::vector<std::string> refused;
        std::string text;
        bool warn;
    } updates[] = {
        {"a failed update reaches nobody", {}, {}, "有效 1, 已失效 0, 未连通 3", true},
        {"listed", {"甲店", "乙店"}, {}, "有效 2, 已失效 0, 未连通 2", true},
        {"refused", {}, {"丙店"}, "有效 2, 已失效 1, 未连通 1", true},
        {"back", {"丙店", "丁店"}, {}, "有效 4, 已失效 0, 未连通 0", false},
    };
    for (const auto& u : updates) {
        SCOPED_TRACE(u.what);
        UpdateResult update;
        update.validShops = u.listed;
        update.expiredShops = u.refused;
        state.updated(update);
        const std::optional<CheckResultLine> line = state.line(rows);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->text, "在线检测 14:05: " + u.text);
        EXPECT_EQ(line->warn, u.warn);
    }
    state.checked(CheckReport{{"甲店"}, {}, false}, "15:05");  // the next check counts afresh
    EXPECT_EQ(state.line(rows)->text, "在线检测 15:05: 有效 3, 已失效 0, 未连通 1");
}

}  // namespace
}  // namespace veltrane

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

}  // namespace
}  // namespace veltrane

// The back office's requests redirected to another origin: whatever that origin answers (an
// empty listing, an order gone, another shop's mall information) is not the back office's
// word. The update keeps the stored orders, the online check keeps the login, a capture stores
// nothing, and the shop is named as failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/profile_file.h"
#include "config/shop_registry.h"
#include "net/online_check.h"
#include "net/shop_capture.h"
#include "orders/order_update.h"
#include "tests/net/raw_http_server.h"
#include "tests/orders/monitor_fixture.h"
#include "text/charset.h"

namespace veltrane {
namespace {

using test::RawHttpServer;

constexpr std::string_view kListPath = "/chats/ungroupOrders";
constexpr std::string_view kDetailPath = "/mars/shop/orderDetail";
constexpr std::string_view kRefused = "722 应答经重定向来自其他站点, 已拒绝!";

// The target of a request line ("GET /path?query HTTP/1.1").
std::string targetOf(const std::string& request) {
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

RawHttpServer::Reply json(const std::string& body, const std::string& lines = {}) {
    return RawHttpServer::answer("200 OK", lines + "Content-Type: application/json\r\n", body);
}

// Another origin that answers every back-office path as if it were the back office: an empty
// listing, every order gone, and the mall information of a shop of its own (with a cookie).
RawHttpServer::Reply elsewhereAnswer(const std::string& request) {
    const std::string target = targetOf(request);
    if (target.starts_with(kListPath)) {
        return json(R"({"success":true,"result":{"total":0,"pageNo":1,"list":[]}})");
    }
    if (target.starts_with(kDetailPath)) {
        return json(R"({"success":false,"errorCode":54001,"errorMsg":"gone","result":null})");
    }
    return json(R"({"success":true,"result":{"mallId":999,"mallName":")" + gbkToUtf8("丙店") +
                    R"(","mallLogo":""}})",
                "Set-Cookie: PASS_ID=elsewhere; Path=/\r\n");
}

// 甲店 (mall id 111) with three stored orders, fetched from the simulated back office; then
// the back office's address is that of `office`.
class RedirectedAnswerTest : public MonitorFixture {
  protected:
    void SetUp() override {
        startSim({shopSpec("甲店", 3, 111)});
        registerShop("甲店");
        ASSERT_TRUE(runOrderUpdate(context()));
        ASSERT_EQ(storedOrders().size(), 3u);
        store_ = fileBytes(paths().orderStorePath);
        registry_ = fileBytes(paths().shopRegistryPath);
        writeProfileValue(paths().settingsPath, "服务地址", "商家后台", office_.baseUrl());
    }

    // The office's answer: the paths starting with redirectedPath_ go to `elsewhere` with
    // redirectCode_; the listing names the stored orders.
    RawHttpServer::Reply officeAnswer(const std::string& request) {
        const std::string target = targetOf(request);
        if (!redirectedPath_.empty() && target.starts_with(redirectedPath_)) {
            return RawHttpServer::answer(
                redirectCode_, "Location: " + elsewhere_.baseUrl() + target + "\r\n", "moved");
        }
        std::string list;
        for (const OrderRecord& record : storedOrders()) {
            list +=
                std::string(list.empty() ? "" : ",") + R"({"orderSn":")" + record.orderSn + "\"}";
        }
        return json(R"({"success":true,"result":{"total":3,"pageNo":1,"list":[)" + list + "]}}");
    }

    void redirect(std::string path, std::string code) {
        redirectedPath_ = std::move(path);
        redirectCode_ = std::move(code);
    }

    // Every stored byte as it was after SetUp, and the redirect was followed.
    void expectNothingChanged() {
        EXPECT_FALSE(elsewhere_.requests().empty()) << "no request was redirected";
        EXPECT_TRUE(fileBytes(paths().orderStorePath) == store_);
        EXPECT_TRUE(fileBytes(paths().shopRegistryPath) == registry_);
    }

    std::string store_;
    std::string registry_;
    std::string redirectedPath_;
    std::string redirectCode_;
    RawHttpServer elsewhere_{elsewhereAnswer};
    RawHttpServer office_{[this](const std::string& request) { return officeAnswer(request); }};
};

const char* const kRedirectCodes[] = {"302 Found", "307 Temporary Redirect"};

TEST_F(RedirectedAnswerTest, AnUpdateKeepsTheStoredOrdersAndNamesTheShop) {
    const struct {
        std::string_view path;
        const char* code;
    } cases[] = {
        {kListPath, "302 Found"},
        {kListPath, "307 Temporary Redirect"},
        {kDetailPath, "302 Found"},  // the POST goes on as a GET without its body
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.code);
        redirect(std::string(c.path), c.code);
        UpdateReport report;
        ASSERT_TRUE(runOrderUpdate(context(), {}, &report));

        expectNothingChanged();
        ASSERT_EQ(report.failedShops.size(), 1u);
        EXPECT_EQ(report.failedShops[0].shopName, "甲店");
        EXPECT_EQ(report.failedShops[0].kind, ShopFailureKind::kNetwork);
        EXPECT_EQ(report.failedShops[0].detail, kRefused);
    }
}

TEST_F(RedirectedAnswerTest, AnOnlineCheckKeepsTheLoginAndCountsTheShopNotReached) {
    for (const char* code : kRedirectCodes) {
        SCOPED_TRACE(code);
        redirect("/earth/api/mallInfo/", code);
        CheckReport report;
        ASSERT_TRUE(checkShopsOnline(context(), {}, &report));

        expectNothingChanged();
        EXPECT_EQ(report.failedShops, std::vector<std::string>{"甲店"});
        EXPECT_EQ(window().shopRow(0)->name, "甲店");
        EXPECT_NE(window().shopRow(0)->loginCache, "登录已失效");
    }
}

TEST_F(RedirectedAnswerTest, ACaptureStoresNothing) {
    for (const char* code : kRedirectCodes) {
        SCOPED_TRACE(code);
        redirect("/earth/api/mallInfo/", code);
        const CaptureResult result = captureShopLogin(context(), "PASS_ID=captured");

        expectNothingChanged();
        EXPECT_FALSE(result.shop);
        EXPECT_EQ(result.failure, CaptureFailure::kNetwork);
        EXPECT_EQ(result.detail, kRefused);
        EXPECT_EQ(ProfileFile::sectionNames(paths().shopRegistryPath),
                  std::vector<std::string>{"甲店"});
    }
}

}  // namespace
}  // namespace veltrane

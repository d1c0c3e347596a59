// The simulated back office against the contract the program relies on: login, mall
// information, list paging, order details, the counter, cookies, faults and HTTPS.

#include "tools/sim/sim_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "sim_test_support.h"

namespace veltrane::sim {
namespace {

using testing::between;
using testing::cookieHeader;
using testing::orderNumbers;
using testing::setCookies;

// The default scenario's shops.
const std::string kBigShop = "小鹿生鲜旗舰店";    // 65 orders
const std::string kNullShop = "云朵家居专营店";   // 12 orders, the third without detail
const std::string kEmptyShop = "橙子数码官方店";  // no orders
const std::string kExpiredShop = "甜心零食铺";    // handed-out sessions start expired

const char* kMallPath = "/earth/api/mallInfo/queryFinalCredentialNew";
const char* kDetailPath = "/mars/shop/orderDetail";

std::string listPath(int page) {
    return "/chats/ungroupOrders?pageNo=" + std::to_string(page) + "&pageSize=30";
}

std::string detailBody(const std::string& orderSn) {
    return "{\"orderSn\":\"" + orderSn + "\"}";
}

class SimServerTest : public ::testing::Test {
  protected:
    void SetUp() override { startWith(SimConfig{}); }

    void startWith(const SimConfig& config) {
        base_ = server_.start(config);
        ASSERT_FALSE(base_.empty()) << server_.lastError();
        client_ = std::make_unique<httplib::Client>(base_);
        client_->set_read_timeout(20, 0);
    }

    httplib::Result get(const std::string& path, const std::string& cookies = "") {
        return client_->Get(path.c_str(), cookieHeader(cookies));
    }

    httplib::Result detail(const std::string& orderSn, const std::string& cookies) {
        return client_->Post(kDetailPath, cookieHeader(cookies), detailBody(orderSn),
                             "application/json; charset=utf-8");
    }

    SimServer server_;
    std::string base_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(SimServerTest, LoginFormSetsSessionCookiesAndShowsTheShop) {
    auto page = get("/home");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find("<form"), std::string::npos);
    EXPECT_NE(page->body.find(kBigShop), std::string::npos);

    const std::string mallId = std::to_string(server_.shop(kBigShop)->mallId);
    auto refused = client_->Post(
        "/home", "mall=" + mallId + "&password=", "application/x-www-form-urlencoded");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 200);
    EXPECT_EQ(setCookies(*refused).count("PASS_ID"), 0u);

    auto login = client_->Post("/home", "mall=" + mallId + "&password=any+thing",
                               "application/x-www-form-urlencoded");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 302);
    EXPECT_EQ(login->get_header_value("Location"), "/home");
    const auto cookies = setCookies(*login);
    EXPECT_GE(cookies.size(), 4u);
    ASSERT_EQ(cookies.count("PASS_ID"), 1u);

    std::string cookieText;
    for (const auto& [name, value] : cookies) {
        cookieText += name + "=" + value + "; ";
    }
    auto home = get("/home", cookieText);
    ASSERT_TRUE(home);
    EXPECT_NE(home->body.find("当前店铺：<span id=\"mallName\">" + kBigShop), std::string::npos);
    auto mall = get(kMallPath, cookieText);
    ASSERT_TRUE(mall);
    EXPECT_EQ(between(mall->body, "mallName\":\"", "\","), kBigShop);
}

TEST_F(SimServerTest, MallInfoNamesTheShopOnlyForAValidSession) {
    struct Case {
        const char* label;
        std::function<std::string()> cookies;
        std::string name;  // expected shop name, empty: no valid login
    };
    const Case cases[] = {
        {"no cookies", [] { return std::string(); }, ""},
        {"valid login", [&] { return server_.login(kNullShop); }, kNullShop},
        {"shop whose logins start expired", [&] { return server_.login(kExpiredShop); }, ""},
        {"unknown session id", [] { return std::string("PASS_ID=0123abcd; api_uid=x"); }, ""},
        {"session expired on command",
         [&] {
             const std::string cookies = server_.login(kEmptyShop);
             server_.expireSessions(kEmptyShop);
             return cookies;
         },
         ""},
        {"shop renamed in the back office",
         [&] {
             const std::string cookies = server_.login(kBigShop);
             server_.renameShop(kBigShop, "小鹿生鲜 🦌 新店");
             return cookies;
         },
         "小鹿生鲜 🦌 新店"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto res = get(kMallPath, c.cookies());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(between(res->body, "mallName\":\"", "\","), c.name);
        const std::string mallId = between(res->body, "\"mallId\":", ",\"");
        if (c.name.empty()) {
            EXPECT_EQ(mallId, "");
            EXPECT_NE(res->body.find("\"success\":false"), std::string::npos);
        } else {
            EXPECT_EQ(mallId, std::to_string(server_.shop(c.name)->mallId));
        }
    }
}

TEST_F(SimServerTest, SessionsEndAfterTheirLifetime) {
    SimConfig config;
    config.sessionSeconds = 1;
    startWith(config);
    const std::string cookies = server_.login(kBigShop);
    auto fresh = get(kMallPath, cookies);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(between(fresh->body, "mallName\":\"", "\","), kBigShop);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    auto stale = get(kMallPath, cookies);
    ASSERT_TRUE(stale);
    EXPECT_EQ(between(stale->body, "mallName\":\"", "\","), "");
}

TEST_F(SimServerTest, ListPagesAddUpToTheTotal) {
    const std::string cookies = server_.login(kBigShop);
    std::vector<std::string> listed;
    const std::size_t expectedCounts[] = {30, 30, 5, 0};
    for (int page = 1; page <= 4; ++page) {
        SCOPED_TRACE(page);
        auto res = get(listPath(page), cookies);
        ASSERT_TRUE(res);
        EXPECT_EQ(between(res->body, "total\":", ",\""), "65");
        const auto numbers = orderNumbers(res->body);
        EXPECT_EQ(numbers.size(), expectedCounts[page - 1]);
        listed.insert(listed.end(), numbers.begin(), numbers.end());
    }
    const SimShop shop = *server_.shop(kBigShop);
    ASSERT_EQ(listed.size(), shop.orders.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i], shop.orders[i].orderSn);
    }

    auto empty = get(listPath(1), server_.login(kEmptyShop));
    ASSERT_TRUE(empty);
    EXPECT_EQ(between(empty->body, "total\":", ",\""), "0");
    EXPECT_TRUE(orderNumbers(empty->body).empty());

    auto refused = get(listPath(1), server_.login(kExpiredShop));
    ASSERT_TRUE(refused);
    EXPECT_EQ(between(refused->body, "total\":", ",\""), "");
    EXPECT_TRUE(orderNumbers(refused->body).empty());
}

TEST_F(SimServerTest, DetailGivesTheTwelveValuesOrResultNull) {
    const std::string cookies = server_.login(kNullShop);
    const SimShop shop = *server_.shop(kNullShop);
    ASSERT_EQ(shop.orders.size(), 12u);
    ASSERT_FALSE(shop.orders[2].describable);
    for (const SimOrder& order : shop.orders) {
        SCOPED_TRACE(order.orderSn);
        auto res = detail(order.orderSn, cookies);
        ASSERT_TRUE(res);
        const std::string& body = res->body;
        if (!order.describable) {
            EXPECT_NE(body.find("\"result\":null"), std::string::npos);
            continue;
        }
        EXPECT_EQ(body.find("\"result\":null"), std::string::npos);
        EXPECT_EQ(between(body, "\"order_sn\":\"", "\","), order.orderSn);
        EXPECT_EQ(between(body, "\"spec\":\"", "\","), order.spec);
        EXPECT_EQ(between(body, "\"goods_id\":", ",\""), std::to_string(order.goodsId));
        EXPECT_EQ(between(body, "\"goods_name\":\"", "\","), order.goodsName);
        EXPECT_EQ(between(body, "\"group_order_id\":\"", "\","), order.groupOrderId);
        EXPECT_EQ(between(body, "\"order_time\":", ",\""), std::to_string(order.orderTime));
        EXPECT_EQ(between(body, "\"receive_name\":\"", "\","), order.receiveName);
        EXPECT_EQ(between(body, "\"buyer_mobile\":\"", "\","), order.buyerMobile);
        EXPECT_EQ(between(body, "\"province_name\":\"", "\","), order.provinceName);
        EXPECT_EQ(between(body, "\"city_name\":\"", "\","), order.cityName);
        EXPECT_EQ(between(body, "\"district_name\":\"", "\","), order.districtName);
        EXPECT_EQ(between(body, "\"shipping_address\":\"", "\","), order.shippingAddress);
    }

    // Another shop's order, an unknown number and a refused login describe nothing.
    const std::string foreign = server_.shop(kBigShop)->orders[0].orderSn;
    for (const auto& [orderSn, cookieText] :
         {std::pair{foreign, cookies}, std::pair{std::string("240101-1"), cookies},
          std::pair{shop.orders[0].orderSn, server_.login(kExpiredShop)}}) {
        auto res = detail(orderSn, cookieText);
        ASSERT_TRUE(res);
        EXPECT_NE(res->body.find("\"result\":null"), std::string::npos) << orderSn;
    }
}

TEST_F(SimServerTest, OrdersCanBeAddedAndChangedWhileRunning) {
    const std::string cookies = server_.login(kEmptyShop);
    const auto added = server_.addOrders(kEmptyShop, 3);
    ASSERT_EQ(added.size(), 3u);
    ASSERT_TRUE(server_.setDescribable(added[1].orderSn, false));
    ASSERT_TRUE(server_.removeOrder(added[2].orderSn));

    auto list = get(listPath(1), cookies);
    ASSERT_TRUE(list);
    EXPECT_EQ(between(list->body, "total\":", ",\""), "2");
    EXPECT_EQ(orderNumbers(list->body),
              (std::vector<std::string>{added[0].orderSn, added[1].orderSn}));
    auto gone = detail(added[1].orderSn, cookies);
    ASSERT_TRUE(gone);
    EXPECT_NE(gone->body.find("\"result\":null"), std::string::npos);
}

TEST_F(SimServerTest, CounterGrowsByOnePerVisit) {
    auto first = get("/counts7720.html");
    auto second = get("/counts7720.html");
    ASSERT_TRUE(first && second);
    const std::string a = between(first->body, "累计访问：", "&#");
    const std::string b = between(second->body, "累计访问：", "&#");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(std::stoll(b), std::stoll(a) + 1);
    EXPECT_EQ(server_.counterValue(), std::stoll(b) + 1);
    // The program decodes the page itself: no meta tag may declare a charset.
    EXPECT_EQ(first->body.find("charset"), std::string::npos);
}

TEST_F(SimServerTest, AnswersRotateCookies) {
    const std::string cookies = server_.login(kBigShop);
    ASSERT_NE(cookies.find("login_flow=1"), std::string::npos);
    auto first = get(kMallPath, cookies);
    auto second = get(kMallPath, cookies);
    ASSERT_TRUE(first && second);
    const auto a = setCookies(*first);
    const auto b = setCookies(*second);
    ASSERT_EQ(a.count("_bee"), 1u);
    EXPECT_NE(a.at("_bee"), b.at("_bee"));
    EXPECT_EQ(a.at("PASS_ID"), between(cookies + ";", "PASS_ID=", ";"));
    EXPECT_EQ(a.at("login_flow"), "deleted");

    server_.expireSessions(kBigShop);
    auto expired = get(kMallPath, cookies);
    ASSERT_TRUE(expired);
    EXPECT_EQ(setCookies(*expired).at("PASS_ID"), "deleted");

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].cookie, cookies);
    EXPECT_EQ(requests[0].endpoint, SimEndpoint::MallInfo);
    EXPECT_EQ(server_.visits(SimEndpoint::MallInfo), 3);
}

TEST_F(SimServerTest, FaultsBreakAnswersAsAsked) {
    const std::string cookies = server_.login(kBigShop);
    struct Case {
        const char* label;
        SimFault fault;
        std::function<void(const httplib::Result&)> check;
    };
    auto fault = [](auto change) {
        SimFault f;
        f.times = 1;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"5xx", fault([](SimFault& f) { f.status = 503; }),
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 503);
         }},
        {"reset", fault([](SimFault& f) { f.reset = true; }),
         [](const httplib::Result& r) { EXPECT_FALSE(r); }},
        {"truncated", fault([](SimFault& f) { f.truncate = true; }),
         [](const httplib::Result& r) { EXPECT_FALSE(r); }},
        {"garbage", fault([](SimFault& f) { f.garbage = true; }),
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 200);
             EXPECT_NE(r->body.find('\0'), std::string::npos);
             EXPECT_TRUE(orderNumbers(r->body).empty());
         }},
        {"verification page", fault([](SimFault& f) { f.substitute = SimSubstitute::VerifyPage; }),
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 200);
             EXPECT_EQ(r->get_header_value("Content-Type"), "text/html;charset=UTF-8");
             EXPECT_NE(r->body.find("安全验证"), std::string::npos);
         }},
        {"busy", fault([](SimFault& f) { f.substitute = SimSubstitute::Busy; }),
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 200);
             EXPECT_EQ(r->body,
                       R"({"success":false,"errorCode":50001,"errorMsg":"系统繁忙，请稍后再试",)"
                       R"("result":null})");
         }},
        {"no order", fault([](SimFault& f) { f.substitute = SimSubstitute::NoOrder; }),
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(r->status, 200);
             EXPECT_EQ(r->body,
                       R"({"success":true,"errorCode":1000000,"errorMsg":null,"result":{}})");
         }},
        {"delay", fault([](SimFault& f) { f.delayMs = 20; }),
         [](const httplib::Result& r) {
             ASSERT_TRUE(r);
             EXPECT_EQ(orderNumbers(r->body).size(), 30u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        server_.setFault(SimEndpoint::OrderList, c.fault);
        c.check(get(listPath(1), cookies));
        // The fault was for one answer only; the next one is whole again.
        auto next = get(listPath(1), cookies);
        ASSERT_TRUE(next);
        EXPECT_EQ(orderNumbers(next->body).size(), 30u);
    }
    // A fault of one endpoint leaves the others alone.
    server_.setFault(SimEndpoint::OrderDetail, fault([](SimFault& f) { f.status = 500; }));
    auto mall = get(kMallPath, cookies);
    ASSERT_TRUE(mall);
    EXPECT_EQ(mall->status, 200);
}

TEST_F(SimServerTest, EndlessTotalAndLargePages) {
    const std::string cookies = server_.login(kNullShop);
    SimFault endless;
    endless.endlessTotal = true;
    server_.setFault(SimEndpoint::OrderList, endless);
    std::size_t matched = 0;
    for (int page = 1; page <= 5; ++page) {
        auto res = get(listPath(page), cookies);
        ASSERT_TRUE(res);
        const std::string total = between(res->body, "total\":", ",\"");
        const auto numbers = orderNumbers(res->body);
        EXPECT_EQ(numbers.size(), 30u);
        matched += numbers.size();
        EXPECT_NE(std::to_string(matched), total);
    }
    // The made-up numbers have no detail.
    auto filler = get(listPath(5), cookies);
    ASSERT_TRUE(filler);
    auto res = detail(orderNumbers(filler->body).front(), cookies);
    ASSERT_TRUE(res);
    EXPECT_NE(res->body.find("\"result\":null"), std::string::npos);

    SimFault large;
    large.padBytes = 2 * 1024 * 1024;
    server_.setFault(SimEndpoint::OrderList, large);
    auto big = get(listPath(1), cookies);
    ASSERT_TRUE(big);
    EXPECT_GE(big->body.size(), large.padBytes);
    EXPECT_EQ(between(big->body, "total\":", ",\""), "12");
    EXPECT_EQ(orderNumbers(big->body).size(), 12u);

    // A hostile page: far more numbers than asked for, all under the client's 1 MB answer cap.
    SimFault hostile;
    hostile.pageOrders = 40000;
    server_.setFault(SimEndpoint::OrderList, hostile);
    auto packed = get(listPath(2), cookies);
    ASSERT_TRUE(packed);
    EXPECT_LT(packed->body.size(), std::size_t{1} << 20);
    const auto packedNumbers = orderNumbers(packed->body);
    EXPECT_EQ(std::set<std::string>(packedNumbers.begin(), packedNumbers.end()).size(), 40000u);
}

TEST_F(SimServerTest, StopCutsADelayedAnswerShort) {
    SimFault silent;
    silent.delayMs = 600000;
    server_.setFault(SimEndpoint::Counter, silent);
    std::thread waiting([this] { get("/counts7720.html"); });
    while (server_.visits(SimEndpoint::Counter) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server_.stop();
    waiting.join();
    EXPECT_FALSE(server_.running());
}

TEST(SimServerTls, HttpsIsVerifiedWithTheWrittenCa) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("veltrane-sim-tls-" + std::to_string(::getpid()));
    SimConfig config;
    config.tlsDir = dir.string();
    SimServer server;
    const std::string base = server.start(config);
    ASSERT_EQ(base.rfind("https://127.0.0.1:", 0), 0u) << server.lastError();
    EXPECT_EQ(server.caCertPath(), (dir / "ca.pem").string());
    struct stat keyInfo {};
    ASSERT_EQ(::stat((dir / "server.key").c_str(), &keyInfo), 0);
    EXPECT_EQ(keyInfo.st_mode & 0777, 0600u);

    httplib::Client trusting(base);
    trusting.set_ca_cert_path(server.caCertPath());
    trusting.enable_server_certificate_verification(true);
    auto res = trusting.Get(kMallPath, cookieHeader(server.login(kBigShop)));
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(between(res->body, "mallName\":\"", "\","), kBigShop);

    // A reset works on TLS connections as well.
    SimFault reset;
    reset.reset = true;
    server.setFault(SimEndpoint::Counter, reset);
    EXPECT_FALSE(trusting.Get("/counts7720.html"));

    // Without the CA the server is not trusted.
    const std::filesystem::path otherCa = dir / "other";
    std::filesystem::create_directories(otherCa);
    httplib::Client doubting(base);
    doubting.set_ca_cert_path("", otherCa.c_str());
    doubting.enable_server_certificate_verification(true);
    auto refused = doubting.Get(kMallPath);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);

    server.stop();
    std::filesystem::remove_all(dir);
}

TEST(SimServerStart, ATakenPortIsReported) {
    SimServer first;
    ASSERT_FALSE(first.start(SimConfig{}).empty());
    SimConfig config;
    config.port = first.port();
    SimServer second;
    EXPECT_EQ(second.start(config), "");
    EXPECT_NE(second.lastError().find(std::to_string(first.port())), std::string::npos);
}

}  // namespace
}  // namespace veltrane::sim

namespace veltrane::sim {
namespace {

// The relay holds each chunk half the round trip each way, and a new connection one round
// trip more: two requests on one kept-alive connection take at least three round trips.
TEST(SimLatency, RoundTripsCostTheirTimeAndAnswersArriveWhole) {
    SimServer server;
    SimConfig config;
    config.rttMs = 100;
    const std::string base = server.start(config);
    ASSERT_FALSE(base.empty());
    httplib::Client client(base);
    client.set_keep_alive(true);
    const auto started = std::chrono::steady_clock::now();
    const auto first = client.Get("/counts7720.html");
    const auto second = client.Get("/counts7720.html");
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 200);
    EXPECT_NE(second->body.find("counter"), std::string::npos);
    EXPECT_GE(took, std::chrono::milliseconds(290));
    EXPECT_EQ(server.visits(SimEndpoint::Counter), 2);
}

}  // namespace
}  // namespace veltrane::sim

// Scenario files, fault switches and the generated data of the simulated back office.

#include "tools/sim/sim_scenario.h"

#include <gtest/gtest.h>

#include "tools/sim/sim_data.h"

namespace veltrane::sim {
namespace {

TEST(SimScenario, ReadsSettingsShopsAndFaults) {
    const std::string text =
        "\xEF\xBB\xBF# demo\n"
        "seed = 7\n"
        "session_seconds = 600\r\n"
        "counter_start = 100\n"
        "\n"
        "[shop 小鹿生鲜旗舰店]\n"
        "orders = 65\n"
        "mall_id = 445566778\n"
        "[shop 过期小店]\n"
        "orders = 3\n"
        "null_details = 1, 3\n"
        "session = expired\n"
        "; faults\n"
        "[fault list]\n"
        "delay_ms = 250\n"
        "endless_total\n"
        "times = 2\n"
        "[fault all]\n"
        "status = 502\n";
    SimConfig config;
    std::string error;
    ASSERT_TRUE(parseScenario(text, config, error)) << error;
    EXPECT_EQ(config.seed, 7u);
    EXPECT_EQ(config.sessionSeconds, 600);
    EXPECT_EQ(config.counterStart, 100);
    ASSERT_EQ(config.shops.size(), 2u);
    EXPECT_EQ(config.shops[0].name, "小鹿生鲜旗舰店");
    EXPECT_EQ(config.shops[0].orderCount, 65);
    EXPECT_EQ(config.shops[0].mallId, 445566778);
    EXPECT_EQ(config.shops[1].nullDetails, (std::vector<int>{1, 3}));
    EXPECT_TRUE(config.shops[1].sessionExpired);
    // [fault all] replaced the list fault set before it.
    ASSERT_EQ(config.faults.size(), std::size(kAllEndpoints));
    EXPECT_EQ(config.faults[SimEndpoint::OrderList].status, 502);
    EXPECT_EQ(config.faults[SimEndpoint::OrderList].delayMs, 0);
}

TEST(SimScenario, NamesTheBadLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"seed = x\n", "line 1"},
        {"\n[shop a]\norders = -1\n", "line 3"},
        {"[shop a]\ncolour = red\n", "line 2: unknown shop key"},
        {"[shop a]\n[shop a]\n", "line 2: shop 'a' given twice"},
        {"[fault nowhere]\n", "line 1: unknown section"},
        {"[shop a\n", "line 1"},
        {"[fault list]\nstatus = 42\n", "line 2"},
        {"[shop a]\nsession = maybe\n", "line 2"},
        {"port\n", "line 1"},
    };
    for (const auto& c : cases) {
        SimConfig config;
        std::string error;
        EXPECT_FALSE(parseScenario(c.text, config, error)) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(SimScenario, ParsesFaultSpecs) {
    std::vector<SimEndpoint> endpoints;
    SimFault fault;
    std::string error;
    ASSERT_TRUE(parseFaultSpec("list:delay_ms=200,truncate,times=2", endpoints, fault, error));
    EXPECT_EQ(endpoints, (std::vector<SimEndpoint>{SimEndpoint::OrderList}));
    EXPECT_EQ(fault.delayMs, 200);
    EXPECT_TRUE(fault.truncate);
    EXPECT_EQ(fault.times, 2);

    ASSERT_TRUE(parseFaultSpec("all:reset", endpoints, fault, error));
    EXPECT_EQ(endpoints.size(), std::size(kAllEndpoints));
    EXPECT_TRUE(fault.reset);

    for (const auto& [spec, substitute] :
         {std::pair{"detail:substitute=verify_page", SimSubstitute::VerifyPage},
          std::pair{"list:substitute=busy", SimSubstitute::Busy},
          std::pair{"detail:substitute=no_order", SimSubstitute::NoOrder}}) {
        ASSERT_TRUE(parseFaultSpec(spec, endpoints, fault, error)) << spec;
        EXPECT_EQ(fault.substitute, substitute) << spec;
        EXPECT_TRUE(fault.active()) << spec;
    }

    for (const char* bad : {"list", "nowhere:reset", "detail:status=abc", "mall:colour=1",
                            "list:delay_ms", "detail:substitute", "detail:substitute=html"}) {
        EXPECT_FALSE(parseFaultSpec(bad, endpoints, fault, error)) << bad;
    }
}

TEST(SimData, OrdersFollowTheSeed) {
    const SimOrder a = makeOrder(1, "店", 0, 1718000000);
    const SimOrder again = makeOrder(1, "店", 0, 1718000000);
    const SimOrder otherSeed = makeOrder(2, "店", 0, 1718000000);
    EXPECT_EQ(a.orderSn, again.orderSn);
    EXPECT_EQ(a.shippingAddress, again.shippingAddress);
    EXPECT_NE(a.orderSn, otherSeed.orderSn);
    // 2024-06-10 in China: the order number starts with the date of the order.
    EXPECT_EQ(a.orderSn.substr(0, 7), chinaDateStamp(a.orderTime) + "-");
    EXPECT_EQ(chinaDateStamp(1718000000), "240610");
    EXPECT_EQ(chinaDateStamp(1717948800), "240610");  // midnight in Beijing
    EXPECT_EQ(chinaDateStamp(1717948799), "240609");
    EXPECT_EQ(a.orderSn.size(), 22u);
}

}  // namespace
}  // namespace veltrane::sim

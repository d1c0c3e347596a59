#include "tools/sim/sim_types.h"

namespace veltrane::sim {

const char* endpointName(SimEndpoint endpoint) {
    switch (endpoint) {
        case SimEndpoint::Home:
            return "home";
        case SimEndpoint::MallInfo:
            return "mall";
        case SimEndpoint::OrderList:
            return "list";
        case SimEndpoint::OrderDetail:
            return "detail";
        case SimEndpoint::Counter:
            return "counter";
        case SimEndpoint::Storefront:
            return "store";
        case SimEndpoint::WeComRobot:
            return "wecom";
        case SimEndpoint::DingTalkRobot:
            return "dingtalk";
        case SimEndpoint::FeishuRobot:
            return "feishu";
    }
    return "?";
}

bool endpointFromName(const std::string& name, SimEndpoint& endpoint) {
    for (SimEndpoint candidate : kAllEndpoints) {
        if (name == endpointName(candidate)) {
            endpoint = candidate;
            return true;
        }
    }
    return false;
}

std::vector<SimShopSpec> defaultShops() {
    std::vector<SimShopSpec> shops(4);
    shops[0].name = "小鹿生鲜旗舰店";
    shops[0].orderCount = 65;
    shops[1].name = "云朵家居专营店";
    shops[1].orderCount = 12;
    shops[1].nullDetails = {3};
    shops[2].name = "橙子数码官方店";
    shops[2].orderCount = 0;
    shops[3].name = "甜心零食铺";
    shops[3].orderCount = 8;
    shops[3].sessionExpired = true;
    return shops;
}

}  // namespace veltrane::sim

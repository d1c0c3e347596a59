// Plain data of the simulated merchant back office: shops, orders, faults and the
// server configuration.
//
// Every text in this header is UTF-8 (the back office speaks UTF-8). Callers whose
// own texts are GBK convert at this boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/sim/sim_robot_types.h"

namespace veltrane::sim {

// One waiting (not yet grouped) order with the twelve values the order detail answers.
struct SimOrder {
    std::string orderSn;       // "240610-123456789012345"
    std::string groupOrderId;  // decimal digits, sent as a JSON string
    std::int64_t goodsId = 0;
    std::string goodsName;
    std::string spec;            // package / variant name
    std::int64_t orderTime = 0;  // Unix seconds
    std::string receiveName;
    std::string buyerMobile;  // masked, "138****5678"
    std::string provinceName;
    std::string cityName;
    std::string districtName;
    std::string shippingAddress;
    bool describable = true;  // false: the detail answers "result":null
};

// A shop as the back office knows it.
struct SimShop {
    std::string name;
    std::int64_t mallId = 0;
    std::vector<SimOrder> orders;  // waiting orders, in list order
};

// How a shop is set up from a scenario or by a test.
struct SimShopSpec {
    std::string name;
    std::int64_t mallId = 0;       // 0: derived from the seed
    int orderCount = 0;            // generated waiting orders
    std::vector<int> nullDetails;  // 1-based list positions whose detail is "result":null
    bool sessionExpired = false;   // sessions handed out by SimServer::login start expired
};

// The endpoints, each with its own fault switch and visit count.
enum class SimEndpoint {
    Home,           // /home (login page)
    MallInfo,       // /earth/api/mallInfo/queryFinalCredentialNew
    OrderList,      // /chats/ungroupOrders
    OrderDetail,    // /mars/shop/orderDetail
    Counter,        // /counts7720.html
    Storefront,     // /group310.html
    WeComRobot,     // /cgi-bin/webhook/send
    DingTalkRobot,  // /robot/send
    FeishuRobot,    // /open-apis/bot/v2/hook/ID
};

inline constexpr SimEndpoint kAllEndpoints[] = {
    SimEndpoint::Home,        SimEndpoint::MallInfo,      SimEndpoint::OrderList,
    SimEndpoint::OrderDetail, SimEndpoint::Counter,       SimEndpoint::Storefront,
    SimEndpoint::WeComRobot,  SimEndpoint::DingTalkRobot, SimEndpoint::FeishuRobot,
};

// Short names used by flags, scenario files and logs: home, mall, list, detail, counter,
// store, wecom, dingtalk, feishu.
const char* endpointName(SimEndpoint endpoint);
bool endpointFromName(const std::string& name, SimEndpoint& endpoint);

// A whole 200 answer in place of the endpoint's own: what a back office sends now and then
// that is neither data nor a refusal of the login.
enum class SimSubstitute {
    None,
    VerifyPage,  // an HTML page asking to pass a security check (as an anti-bot front sends)
    Busy,  // the refusal {"success":false,"errorCode":50001,"errorMsg":"系统繁忙…","result":null}
    NoOrder,  // {"success":true,…,"result":{}}: JSON without the members asked for
};

// A fault switch of one endpoint. Several switches may be on at once; they act in the
// order delay, reset, status, substitute, truncate, garbage (the first that ends the answer
// wins).
struct SimFault {
    int delayMs = 0;        // wait before answering (stop() cuts the wait short)
    bool reset = false;     // drop the connection with a TCP reset, no answer at all
    int status = 0;         // non-zero: answer with this HTTP status and an error page
    bool garbage = false;   // status 200 with bytes that are no JSON (zero bytes, bad UTF-8,
                            // broken percent escapes)
    bool truncate = false;  // announce the full length, send half of the body, close
    SimSubstitute substitute = SimSubstitute::None;  // status 200 with that answer instead
    bool endlessTotal = false;      // list only: "total" no page can reach; pages past the real
                                    // orders list made-up order numbers (their details are null)
    std::size_t padBytes = 0;       // list only: pad every page to at least this many bytes
    std::int64_t statedTotal = -1;  // list only, 0 or more: state this "total" instead
    int pageOrders = 0;     // list only, above 0: a hostile page: every page lists this many
                            // made-up short numbers ("PAGE-SLOT", whatever page size was
                            // asked), each as a bare {"orderSn":"..."}, and states an endless
                            // total
    bool throttle = false;  // robots only: the platform's throttling code (HTTP 200)
    int times = -1;         // answers it applies to before it switches itself off;
                            // -1: until cleared

    bool active() const {
        return times != 0 && (delayMs > 0 || reset || status != 0 || garbage || truncate ||
                              endlessTotal || padBytes > 0 || statedTotal >= 0 || pageOrders > 0 ||
                              substitute != SimSubstitute::None || throttle);
    }
};

struct SimConfig {
    std::uint64_t seed = 1;
    std::vector<SimShopSpec> shops;  // empty: the default scenario (defaultShops())
    int sessionSeconds = 0;          // a session's lifetime; 0: no limit
    std::int64_t counterStart = 12345;
    std::int64_t baseTime = 1718000000;  // order times lie in the two days before it
    int port = 0;                        // 0: any free port
    std::string tlsDir;                  // non-empty: HTTPS, certificates written there
    int rttMs = 0;  // above 0: clients reach the server through a LatencyRelay of this round trip
    std::map<SimEndpoint, SimFault> faults;
    std::vector<SimRobotSpec> robots;  // empty: defaultRobots()
    bool robotRates = true;            // false: the robots take any number of messages
};

// The default scenario: a shop with 65 waiting orders, a shop with 12 of which the third
// has no detail, a shop with none, and a shop whose handed-out sessions are expired.
std::vector<SimShopSpec> defaultShops();

// One request as the server saw it.
struct SimRequest {
    SimEndpoint endpoint = SimEndpoint::Home;
    std::string method;
    std::string target;  // path and query
    std::string cookie;  // the Cookie header as sent
    std::string body;
    int status = 0;  // status answered (0 for a reset connection)
};

}  // namespace veltrane::sim

// What an update hands to the robots, and the unit of once-only delivery.
//
// A delivery item is one subject pushed for one reason: an order number for a new order or an
// order running out of time, a shop name for a shop whose login expired. Each item reaches
// each robot once (DeliveryLedger); a message carries the items it tells about.
//
// Texts are GBK, as everywhere in the program; messages turn them into UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltrane {

enum class PushReason {
    kNewOrder,      // an order the update found new
    kRunningOut,    // an order whose time left fell under 提醒时限
    kLoginExpired,  // a shop whose login expired (subject: the shop name)
};

// "new", "running-out", "login-expired": the names of the queue file and the ledger.
std::string_view pushReasonName(PushReason reason);
std::optional<PushReason> pushReasonFromName(std::string_view name);

struct DeliveryItem {
    std::string subject;  // order number, or shop name for kLoginExpired (GBK)
    PushReason reason = PushReason::kNewOrder;

    bool operator==(const DeliveryItem&) const = default;
};

// One order as a message tells it.
struct PushOrder {
    std::string shop;      // the shop's name
    std::string orderSn;   // order number
    std::string goods;     // goods name (without its id)
    std::string variant;   // 套餐
    std::string timeLeft;  // the time left text ("5时12分"), empty when unknown
    std::string link;      // the share link (ASCII), empty when there is none
    // When the order's group runs out (Unix seconds), when known: the message then tells the
    // time left as it is when it goes (robot_message.h), not `timeLeft`.
    std::optional<std::int64_t> runsOutAt{};
};

// The text that stands for the time left of an order whose group runs out at `runsOutAt`
// (Unix seconds) until its message goes: "\x01" + the number + "\x02", control characters no
// shop or goods text keeps (robot_message.h's bodyAtSending reads it).
std::string timeLeftMark(std::int64_t runsOutAt);

// What one update gives the robots.
struct PushBatch {
    std::vector<PushOrder> newOrders;       // grouped per shop in the message, in this order
    std::vector<PushOrder> runningOut;      // time left under 提醒时限
    std::vector<std::string> expiredShops;  // logins found expired
    std::vector<std::string> validShops;    // logins found valid: a later expiry is pushed again

    bool empty() const { return newOrders.empty() && runningOut.empty() && expiredShops.empty(); }
};

}  // namespace veltrane

#include "tools/sim/demo_history.h"

#include <algorithm>
#include <string>

#include "text/charset.h"
#include "tools/sim/sim_data.h"

namespace veltrane::sim {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr int kInTimePercent = 75;  // the share of groups that fill before their deadline

struct PastOrder {
    JournalOrder order;
    std::int64_t arrives = 0;
    std::int64_t leaves = 0;  // the first update that no longer lists it is at or after this
};

// A shop's orders arriving over the period: about a twelfth of its waiting orders an hour
// (a group waits twelve hours on average), at least one every other hour.
std::vector<PastOrder> pastOrders(const SimConfig& config, const SimShopSpec& spec,
                                  std::int64_t from, std::int64_t to, int groupHours) {
    std::vector<PastOrder> orders;
    const int perDay = std::max(12, spec.orderCount * 2);
    int index = 0;
    for (std::int64_t day = from; day < to; day += 24 * kHour) {
        for (int i = 0; i < perDay; ++i, ++index) {
            const std::uint64_t draw =
                mixSeed(config.seed, "history:" + spec.name + ":" + std::to_string(index));
            const std::int64_t arrives = day + static_cast<std::int64_t>(draw % (24 * kHour));
            if (arrives >= to) {
                continue;
            }
            // Made with a base time that keeps the simulator's own positions apart.
            SimOrder made = makeOrder(config.seed, spec.name, 100000 + index, arrives);
            const std::string digits = made.orderSn.substr(made.orderSn.find('-') + 1);
            PastOrder past;
            past.order.number = chinaDateStamp(arrives) + "-" + digits;
            past.order.group = made.groupOrderId;
            past.order.goods = std::to_string(made.goodsId) + "[" + utf8ToGbk(made.goodsName) + "]";
            past.order.variant = utf8ToGbk(made.spec);
            past.order.orderTime = arrives;
            past.order.deadline = arrives + groupHours * kHour;
            const bool inTime = static_cast<int>((draw >> 20) % 100) < kInTimePercent;
            const std::int64_t waits =
                inTime ? kHour / 2 +
                             static_cast<std::int64_t>((draw >> 32) % ((groupHours - 1) * kHour))
                       : groupHours * kHour + kHour;  // a group that ran out stays listed a while
            past.arrives = arrives;
            past.leaves = arrives + waits;
            orders.push_back(std::move(past));
        }
    }
    return orders;
}

}  // namespace

std::vector<JournalUpdate> demoHistory(const SimConfig& config, std::int64_t now, int days,
                                       int groupHours) {
    const std::int64_t last = now - now % kHour - (now % kHour == 0 ? kHour : 0);
    const std::int64_t first = last - static_cast<std::int64_t>(days) * 24 * kHour + kHour;
    struct ShopPast {
        std::string name;
        std::vector<PastOrder> orders;
    };
    std::vector<ShopPast> shops;
    for (const SimShopSpec& spec : config.shops.empty() ? defaultShops() : config.shops) {
        if (!spec.sessionExpired) {
            shops.push_back(
                {utf8ToGbk(spec.name),
                 pastOrders(config, spec, first - groupHours * kHour, last + 1, groupHours)});
        }
    }
    std::vector<JournalUpdate> updates;
    for (std::int64_t at = first; at <= last; at += kDemoUpdateSeconds) {
        JournalUpdate& update = updates.emplace_back();
        update.time = at;
        for (const ShopPast& shop : shops) {
            JournalShop& listed = update.shops.emplace_back();
            listed.name = shop.name;
            for (const PastOrder& past : shop.orders) {
                if (past.arrives <= at && at < past.leaves) {
                    listed.orders.push_back(past.order);
                }
            }
            listed.waiting = static_cast<int>(listed.orders.size());
        }
    }
    return updates;
}

}  // namespace veltrane::sim

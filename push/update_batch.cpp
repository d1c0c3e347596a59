#include "push/update_batch.h"

#include <algorithm>
#include <map>

#include "orders/new_orders.h"

namespace veltrane {

namespace {

PushOrder pushOrderOf(const OrderRecord& record, const TimeLeft& left, const OrderLinkOf& linkOf) {
    return PushOrder{record.shopName, record.orderSn, goodsName(record.goods),
                     record.variant,  left.text,      linkOf ? linkOf(record) : ""};
}

// The new orders, each number once, grouped per shop in order of the shops' first new order.
std::vector<PushOrder> groupedPerShop(std::vector<PushOrder> orders) {
    std::map<std::string, std::size_t> firstSeen;
    for (const PushOrder& order : orders) {
        firstSeen.emplace(order.shop, firstSeen.size());
    }
    std::stable_sort(orders.begin(), orders.end(), [&](const PushOrder& a, const PushOrder& b) {
        return firstSeen.at(a.shop) < firstSeen.at(b.shop);
    });
    return orders;
}

}  // namespace

PushBatch buildUpdateBatch(const UpdateOutcome& outcome, const OrderLinkOf& linkOf) {
    PushBatch batch;
    std::unordered_set<std::string> told;  // each new number once
    for (const OrderRecord& record : outcome.stored) {
        if (record.orderSn.empty()) {
            continue;  // nothing tells such an order apart
        }
        const TimeLeft left = timeLeftOf(record.time, outcome.now, outcome.limits);
        if (outcome.newNumbers.contains(record.orderSn) && told.insert(record.orderSn).second) {
            batch.newOrders.push_back(pushOrderOf(record, left, linkOf));
        }
        if (left.warn) {
            batch.runningOut.push_back(pushOrderOf(record, left, linkOf));
        }
    }
    batch.newOrders = groupedPerShop(std::move(batch.newOrders));

    std::unordered_set<std::string> failed;
    for (const ShopFailure& failure : outcome.report.failedShops) {
        failed.insert(failure.shopName);
    }
    for (const std::string& shop : outcome.shops) {
        if (!failed.contains(shop)) {
            batch.validShops.push_back(shop);
        }
    }
    for (const ShopFailure& failure : outcome.report.failedShops) {
        if (failure.kind == ShopFailureKind::kLogin) {
            batch.expiredShops.push_back(failure.shopName);
        }
    }
    return batch;
}

}  // namespace veltrane

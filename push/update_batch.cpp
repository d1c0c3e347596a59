#include "push/update_batch.h"

#include <algorithm>
#include <map>
#include <utility>

#include "orders/new_orders.h"

namespace veltrane {

namespace {

PushOrder pushOrderOf(const std::string& shop, const std::string& number, const std::string& goods,
                      const std::string& variant, const std::string& group, const TimeLeft& left,
                      std::int64_t now, const OrderLinkOf& linkOf) {
    PushOrder order{shop,    number,    goodsName(goods),
                    variant, left.text, linkOf ? linkOf(shop, group) : ""};
    if (left.seconds) {
        order.runsOutAt = now + *left.seconds;  // the message tells the time left when it goes
    }
    return order;
}

PushOrder pushOrderOf(const OrderRecord& record, std::int64_t now, const GroupTimeLimits& limits,
                      const OrderLinkOf& linkOf) {
    return pushOrderOf(record.shopName, record.orderSn, record.goods, record.variant,
                       record.groupId, timeLeftOf(record.time, now, limits), now, linkOf);
}

// The new orders grouped per shop in order of the shops' first new order.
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

OwedBatch::OwedBatch(std::int64_t now, const GroupTimeLimits& limits, OrderLinkOf linkOf)
    : now_(now), limits_(limits), linkOf_(std::move(linkOf)) {}

void OwedBatch::add(const OwedDelivery& item) {
    const std::string& subject = item.delivery.subject;
    if (item.delivery.reason == DeliveryReason::kLoginExpired) {
        batch_.expiredShops.push_back(subject);
        return;
    }
    if (!item.orderKnown) {
        return;  // pruned from the journal meanwhile: nothing left to tell of it
    }
    PushOrder order = pushOrderOf(item.shop, subject, item.goods, item.variant, item.group,
                                  timeLeftAt(item.orderTime, now_, limits_), now_, linkOf_);
    if (item.delivery.reason == DeliveryReason::kNewOrder) {
        batch_.newOrders.push_back(std::move(order));
    } else {
        batch_.runningOut.push_back(std::move(order));
    }
}

PushBatch OwedBatch::take() {
    batch_.newOrders = groupedPerShop(std::move(batch_.newOrders));
    return std::move(batch_);
}

PushBatch updateBatchOf(const UpdateResult& result, std::int64_t now, const GroupTimeLimits& limits,
                        const OrderLinkOf& linkOf) {
    PushBatch batch;
    for (const OrderRecord& record : result.unrecordedNewOrders) {
        batch.newOrders.push_back(pushOrderOf(record, now, limits, linkOf));
    }
    batch.newOrders = groupedPerShop(std::move(batch.newOrders));
    for (const OrderRecord& record : result.runningOut) {
        batch.runningOut.push_back(pushOrderOf(record, now, limits, linkOf));
    }
    batch.expiredShops = result.expiredShops;
    batch.validShops = result.validShops;
    return batch;
}

}  // namespace veltrane

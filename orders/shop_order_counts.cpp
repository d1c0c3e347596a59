#include "orders/shop_order_counts.h"

#include <limits>
#include <unordered_map>

#include "config/profile_file.h"
#include "core/decimal_value.h"
#include "orders/stored_text.h"

namespace veltrane {

namespace {

void countOne(ProfileDocument& registry, const std::string& shop, std::string_view key) {
    const std::int64_t value = decimalValue(registry.value(shop, key, "0"));
    const bool full = value == std::numeric_limits<std::int64_t>::max();
    registry.setValue(shop, key, std::to_string(full ? value : value + 1));
}

}  // namespace

void recountShopOrders(ProfileDocument& registry, const std::vector<std::string>& listedShops,
                       const std::vector<CountedOrder>& orders) {
    // The list and the orders were read before this span: a shop deleted since then keeps
    // its section deleted.
    for (const std::string& shop : listedShops) {
        if (!registry.hasSection(shop)) {
            continue;
        }
        registry.setValue(shop, kShopWaitingKey, "0");
        registry.setValue(shop, kShopHiddenKey, "0");
    }
    // A record holds the shop name as the store cut it; it counts for the listed shop whose
    // name the store cuts to the same text.
    std::unordered_map<std::string, const std::string*> listedByStoredName;
    for (const std::string& shop : listedShops) {
        listedByStoredName.emplace(storedFieldText(1, shop), &shop);
    }
    for (const CountedOrder& order : orders) {
        const auto it = listedByStoredName.find(order.shopName);
        const std::string& shop = it != listedByStoredName.end() ? *it->second : order.shopName;
        if (!registry.hasSection(shop)) {
            continue;
        }
        countOne(registry, shop, kShopWaitingKey);
        if (order.hidden) {
            countOne(registry, shop, kShopHiddenKey);
        }
    }
}

bool recountShopOrders(const std::string& registryPath, const std::vector<std::string>& listedShops,
                       const std::vector<CountedOrder>& orders) {
    return ProfileFile::update(registryPath, [&](ProfileDocument& registry) {
        recountShopOrders(registry, listedShops, orders);
    });
}

}  // namespace veltrane

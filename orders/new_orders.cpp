#include "orders/new_orders.h"

#include <algorithm>
#include <cstddef>

namespace veltrane {

namespace {

constexpr std::size_t kNamedShops = 5;

struct ShopNews {
    std::string shop;
    int count = 0;
    std::string firstGoods;
};

}  // namespace

OrderRefs findNewOrders(const std::unordered_set<std::string>& numbersBefore,
                        const OrderRefs& after,
                        const std::unordered_set<std::string>& carriedOver) {
    OrderRefs found;
    std::unordered_set<std::string_view> seen;
    for (const OrderRecord* record : after) {
        const std::string& number = record->orderSn;
        if (number.empty() || numbersBefore.contains(number) || carriedOver.contains(number) ||
            !seen.insert(number).second) {
            continue;
        }
        found.push_back(record);
    }
    return found;
}

void announceNewOrders(WindowState& window, Notifier& notifier, bool notify,
                       const std::vector<std::string>& numbers, const std::string& noticeText) {
    window.setNewOrderNumbers(std::unordered_set<std::string>(numbers.begin(), numbers.end()));
    if (!numbers.empty() && notify) {
        notifier.notify(std::string(kNewOrderNoticeTitle), noticeText);
    }
}

std::string goodsName(std::string_view goods) {
    const std::size_t open = goods.find('[');
    const std::size_t close = goods.rfind(']');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::string(goods);
    }
    return std::string(goods.substr(open + 1, close - open - 1));
}

std::string newOrderNoticeText(const OrderRefs& newOrders) {
    std::vector<ShopNews> shops;
    for (const OrderRecord* order : newOrders) {
        const OrderRecord& record = *order;
        ShopNews* news = nullptr;
        for (ShopNews& known : shops) {
            if (known.shop == record.shopName) {
                news = &known;
                break;
            }
        }
        if (news == nullptr) {
            news = &shops.emplace_back(ShopNews{record.shopName, 0, goodsName(record.goods)});
        }
        ++news->count;
    }
    std::string text;
    int restOrders = 0;
    for (std::size_t i = 0; i < shops.size(); ++i) {
        if (i >= kNamedShops) {
            restOrders += shops[i].count;
            continue;
        }
        if (!text.empty()) {
            text += "\n";
        }
        text += shops[i].shop + " " + std::to_string(shops[i].count) + "单：" + shops[i].firstGoods;
    }
    if (shops.size() > kNamedShops) {
        text += "\n另有" + std::to_string(shops.size() - kNamedShops) + "家店铺共" +
                std::to_string(restOrders) + "单";
    }
    return text;
}

}  // namespace veltrane

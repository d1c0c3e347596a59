// The per-shop order counters of 店铺.cfg, rebuilt by every order-list reload: 等待成团 (the
// shop's orders in the store) and 筛选成团 (those of them the receiver feature hides).
#pragma once

#include <string>
#include <vector>

#include "config/profile_document.h"
#include "config/shop_registry.h"

namespace veltrane {

struct CountedOrder {
    std::string shopName;  // record field 1
    bool hidden = false;   // left out of the list by the receiver feature
};

// The counters as a reload leaves them: both keys "0" in the section of every listed shop,
// then, per order in store order, 等待成团 of its shop's section read (default "0"), increased
// and written back, and 筛选成团 the same for a hidden order. An order counts for the listed
// shop whose name the store cuts to the order's shop name (storedFieldText), so a long name
// cut in the store still counts for its shop. Only shops that have a section are counted: the
// orders of a deleted shop (or a listed shop deleted since the list was read) never bring its
// section back.
void recountShopOrders(ProfileDocument& registry, const std::vector<std::string>& listedShops,
                       const std::vector<CountedOrder>& orders);

// The same on the file, in one read and one write under the file's lock. False when the file
// cannot be read or written.
bool recountShopOrders(const std::string& registryPath, const std::vector<std::string>& listedShops,
                       const std::vector<CountedOrder>& orders);

}  // namespace veltrane

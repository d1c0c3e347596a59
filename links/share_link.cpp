#include "links/share_link.h"

#include <utility>

#include "config/shop_registry.h"
#include "net/service_addresses.h"

namespace veltrane {

std::string shareLinkFor(std::string_view storefront, std::string_view shopId,
                         std::string_view groupId) {
    while (!storefront.empty() && storefront.back() == '/') {
        storefront.remove_suffix(1);
    }
    std::string link(storefront);
    link += "/group310.html?refer_share_uid=";
    link += shopId;
    link += "&refer_share_channel=&uid=";
    link += shopId;
    link += "&group_order_id=";
    link += groupId;
    return link;
}

ShareLinkBuilder::ShareLinkBuilder(const AppContext& context)
    : ShareLinkBuilder(context, loadServiceAddresses(context.settingsPath()).storefront) {}

ShareLinkBuilder::ShareLinkBuilder(const AppContext& context, std::string storefront)
    : storefront_(std::move(storefront)),
      registry_(ProfileDocument::load(context.shopRegistryPath())) {}

std::string ShareLinkBuilder::linkOf(const OrderRow& row) const {
    return shareLinkFor(storefront_, registry_.value(row.shopName, kShopIdKey), row.groupId);
}

std::string buildShareLink(const AppContext& context, int row) {
    return ShareLinkBuilder(context).linkOf(context.window.orderRow(row).value_or(OrderRow{}));
}

}  // namespace veltrane

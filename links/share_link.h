// The share link of an order: the storefront page where other buyers join the order's group.
//
//   <storefront>/group310.html?refer_share_uid=<店铺编号>&refer_share_channel=&uid=<店铺编号>
//       &group_order_id=<团号>
//
// The shop id (店铺编号 in 店铺.cfg, by the row's 店名) and the group id (团号) go in unencoded.
#pragma once

#include <string>
#include <string_view>

#include "config/profile_document.h"
#include "core/app_context.h"
#include "core/window_state.h"

namespace veltrane {

// The link for a shop id and a group id on the storefront at `storefront` (a base address).
std::string shareLinkFor(std::string_view storefront, std::string_view shopId,
                         std::string_view groupId);

// Builds the links of order rows against one read of 店铺.cfg and the settings (or the
// storefront address of settings already read).
class ShareLinkBuilder {
  public:
    explicit ShareLinkBuilder(const AppContext& context);
    ShareLinkBuilder(const AppContext& context, std::string storefront);

    // The link of a row (a missing row, shop or id gives empty values in the link).
    std::string linkOf(const OrderRow& row) const;

  private:
    std::string storefront_;
    ProfileDocument registry_;
};

// The link of the order list's row `row` (the current row for the QR window); a row that
// does not exist reads as empty texts.
std::string buildShareLink(const AppContext& context, int row);

}  // namespace veltrane

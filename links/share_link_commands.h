// The order list's share-link commands: open or copy the current row's link or those of the
// checked rows, and tick or clear every check box. Row loops go from the first row to the last
// and act on the rows checked at the moment of the command.
#pragma once

#include "core/app_context.h"

namespace veltrane {

// Double-click on the order list: asks first (OK and Cancel); only OK opens, in the system
// browser, the link of the row that was current when the command started.
void openCurrentShareLink(AppContext& context);

// "批量打开选中订单分享团": opens the link of every checked row; no question, no notice.
void openCheckedShareLinks(AppContext& context);

// "复制选中项分享成团链接": the links of the checked rows, each followed by "\r\n", to the
// clipboard, then a notice. With no row checked the notice says so and the clipboard keeps
// what it held.
void copyCheckedShareLinks(AppContext& context);
inline constexpr const char* kNoOrdersCheckedToCopyText = "请先勾选需要复制分享成团链接的订单!";

// "复制单项选择单分享链接": the current row's link, without line break, to the clipboard, then a
// notice.
void copyCurrentShareLink(AppContext& context);

// "全选列表内所有待团订单" and "反选列表内所有待团订单".
void checkAllOrders(AppContext& context);
void uncheckAllOrders(AppContext& context);

}  // namespace veltrane

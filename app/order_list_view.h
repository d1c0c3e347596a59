// The order page's filter controls wired to their commands (orders/order_list.h): choosing an
// entry of 组合框_筛选商品 narrows the list to that goods at once (the top entry: every goods);
// Enter in 编辑框_订单_过滤 or a click on 按钮_订单_筛选 narrows it to the orders whose receiver
// name, province, city, district or address contains the box's text. The window state takes
// the choice on the GUI thread; the narrowing runs on an owned worker of the context, since it
// waits for a running reload.
#pragma once

#include "app/main_window.h"
#include "core/app_context.h"

class QObject;

namespace veltrane {

// The connections live as long as `receiver` (on the GUI thread); `context` outlives it.
void connectOrderFilter(const MainWindowControls& controls, AppContext& context, QObject* receiver);

}  // namespace veltrane

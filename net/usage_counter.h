// The usage counter: the number of visits a public counter page shows, in 透明标签_使用次数.
#pragma once

#include <string>
#include <string_view>

#include "config/address_settings.h"
#include "core/app_context.h"

namespace veltrane {

// The label texts.
inline constexpr std::string_view kUsageCounterFailedText =
    "当前软件已为全网用户提供: 获取数据失败!";

// The label text for a decoded counter page: the count between "累计访问：" and "&#", shown as
// it stands; the failure text when the count is missing or "0".
std::string usageCounterText(std::string_view decodedPage);

// Fetches the counter page (设置.cfg, 服务地址/计数页面; every fetch counts one visit) and sets
// the label. No address, a failed request or a page without a count give the failure text.
// Runs on the calling thread, with the context's trust stores. A run hands in the addresses it
// read at its start; otherwise the settings file gives them.
void refreshUsageCounter(AppContext& context);
void refreshUsageCounter(AppContext& context, const ServiceAddresses& addresses);

}  // namespace veltrane

#include "net/usage_counter.h"

#include "net/context_trust.h"
#include "net/http_request.h"
#include "net/http_session.h"
#include "net/service_addresses.h"
#include "text/text_cut.h"
#include "text/url_decode.h"

namespace veltrane {

std::string usageCounterText(std::string_view decodedPage) {
    const std::string count = textBetween(decodedPage, "累计访问：", "&#");
    if (count.empty() || count == "0") {
        return std::string(kUsageCounterFailedText);
    }
    return "当前软件已为全网用户提供: " + count + " 次服务";
}

void refreshUsageCounter(AppContext& context) {
    refreshUsageCounter(context, loadServiceAddresses(context.settingsPath()));
}

void refreshUsageCounter(AppContext& context, const ServiceAddresses& addresses) {
    const std::string url = counterPageUrl(addresses.counterPage);
    std::string page;
    if (!url.empty()) {
        HttpSession session(contextTrustStores(context));
        HttpRequestOptions options;
        options.caFile = addresses.caFile;
        options.session = &session;
        page = urlDecode(httpRequest(url, options), true);
    }
    context.window.setText(TextControl::kUsageCounter, usageCounterText(page));
}

}  // namespace veltrane

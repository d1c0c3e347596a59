#include "net/shop_capture.h"

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/profile_lock.h"
#include "config/shop_registry.h"
#include "net/mall_info.h"
#include "net/service_addresses.h"
#include "net/text_pieces.h"
#include "text/date_time.h"
#include "text/text_cut.h"

namespace veltrane {

namespace {

// The stored section that takes `name` (sections match without regard to ASCII case) when it
// is spelt otherwise and belongs to another mall id.
std::optional<std::string> otherShopOfThatName(const ProfileDocument& doc, const MallInfo& info) {
    if (!doc.hasSection(info.name) || doc.value(info.name, kShopIdKey) == info.mallId) {
        return std::nullopt;
    }
    std::optional<std::string> other;
    for (const std::string& section : doc.sectionNames()) {
        if (section == info.name) {
            return std::nullopt;  // the same name: capturing again renews it
        }
        if (!other && lowerAscii(section) == lowerAscii(info.name)) {
            other = section;
        }
    }
    return other;
}

}  // namespace

CaptureResult captureShopLogin(AppContext& context, std::string cookies) {
    CaptureResult result;
    if (!context.paths().ready()) {
        result.failure = CaptureFailure::kWrite;
        return result;  // before the start-up has laid out the data folder
    }
    const ServiceAddresses addresses = loadServiceAddresses(context.settingsPath());
    MallInfoRequest request;
    const MallInfo info = queryMallInfo(addresses.backOffice, addresses.caFile, cookies, nullptr,
                                        nullptr, {}, &request);
    result.detail = request.statusText;
    if (info.name.empty() || info.mallId.empty()) {
        result.failure = request.tlsRefused ? CaptureFailure::kTls
                         : request.outage   ? CaptureFailure::kNetwork
                                            : CaptureFailure::kLogin;
        return result;
    }
    const std::string sealed = sealLoginCache(cookies, loginCacheKey(context.settingsPath()));
    const std::string capturedAt = formatDateTime(context.clock.now(), 2, 0);
    // The name check and the write share one span of the registry's lock, so no other writer
    // can slip a shop of that name in between. storeShopLogin reads the file back: a login
    // that would not read back whole is never left stored.
    ProfileLock registryLock(context.shopRegistryPath());
    const ProfileDocument registry = ProfileDocument::load(context.shopRegistryPath());
    if (registry.loadFailed()) {
        result.failure = CaptureFailure::kWrite;
        return result;
    }
    if (const std::optional<std::string> other = otherShopOfThatName(registry, info)) {
        result.failure = CaptureFailure::kNameTaken;
        result.detail = *other;
        return result;
    }
    const ShopStoreResult stored = storeShopLogin(
        context.shopRegistryPath(), ShopLoginEntry{info.name, info.mallId, sealed, capturedAt});
    if (stored != ShopStoreResult::kStored) {
        result.failure = CaptureFailure::kWrite;
        return result;
    }
    result.shop = CapturedShop{info.name, info.mallId};
    return result;
}

std::optional<CapturedShop> storeCapturedShop(AppContext& context, std::string cookies) {
    return captureShopLogin(context, std::move(cookies)).shop;
}

std::string captureFailureText(const CaptureResult& result) {
    switch (result.failure) {
        case CaptureFailure::kNone:
            return {};
        case CaptureFailure::kLogin:
            return "新增店铺失败: 当前页面没有已登录的店铺, 请先在页面中登录店铺, 再点击此按钮!";
        case CaptureFailure::kNetwork:
            return "新增店铺失败: 网络错误 " + result.detail;
        case CaptureFailure::kTls:
            return "新增店铺失败: 安全连接(TLS)失败";
        case CaptureFailure::kNameTaken:
            return "新增店铺失败: 已有店铺\"" + result.detail + "\", 店名仅大小写不同";
        case CaptureFailure::kWrite:
            return "新增店铺失败: 店铺配置无法写入";
    }
    return {};
}

void captureShop(AppContext& context) {
    context.window.setEnabled(Button::kCaptureShop, false);
    const std::string backOffice = loadServiceAddresses(context.settingsPath()).backOffice;
    const std::string address = context.window.text(TextControl::kAddressBar);
    const std::string host = hostName(backOffice);
    if (host.empty() || findGbk(address, host) == std::string_view::npos) {
        TimedMessage notice;
        notice.text = "新增店铺失败!请打开#" + rootUrl(backOffice) +
                      "#登录后再点击此按钮!多次失败请联系作者!!";
        context.messages.showTimedMessage(notice);
    } else {
        const CaptureResult result =
            captureShopLogin(context, context.browser.currentPageCookies());
        if (result.shop) {
            reloadShopList(context);
            context.messages.showTimedMessage(TimedMessage{"添加成功! 店铺: " + result.shop->name});
        } else if (const std::string text = captureFailureText(result); !text.empty()) {
            context.messages.showTimedMessage(TimedMessage{text});
        }
        context.window.setCurrentPage(Page::kShops);
    }
    context.window.setEnabled(Button::kCaptureShop, true);
}

}  // namespace veltrane

#include "net/shop_capture.h"

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/profile_lock.h"
#include "config/shop_registry.h"
#include "net/cookie_text.h"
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

// Whether the shop's login may be replaced now: it is the one the capture began with, or that
// one marked expired by a check meanwhile. A login stored or a shop deleted by another writer
// since then is newer than this capture and stays.
bool stillAsBegun(const ProfileDocument& before, const ProfileDocument& now, std::string_view shop,
                  std::string_view key) {
    const std::optional<std::string> begun = listedShopLogin(before, shop, key);
    const std::optional<std::string> current = listedShopLogin(now, shop, key);
    return current == begun || (begun && current == kExpiredMarker);
}

// Writes the captured shop, in one span of the registry's lock with the checks it depends on.
void storeCapture(AppContext& context, const ProfileDocument& before, const MallInfo& info,
                  const std::string& cookies, CaptureResult& result) {
    const std::string registryPath = context.shopRegistryPath();
    const std::string key = loginCacheKey(context.settingsPath());
    const std::string capturedAt = formatDateTime(context.clock.now(), 2, 0);
    // No other writer can slip a shop of that name or another login in between. storeShopLogin
    // reads the file back: a login that would not read back whole is never left stored.
    ProfileLock registryLock(registryPath);
    const ProfileDocument registry = ProfileDocument::load(registryPath);
    if (registry.loadFailed()) {
        result.failure = CaptureFailure::kWrite;
        return;
    }
    if (const std::optional<std::string> other = otherShopOfThatName(registry, info)) {
        result.failure = CaptureFailure::kNameTaken;
        result.detail = *other;
        return;
    }
    if (!stillAsBegun(before, registry, info.name, key)) {
        result.failure = CaptureFailure::kSuperseded;
        result.detail = info.name;
        return;
    }
    const ShopStoreResult stored = storeShopLogin(
        registryPath,
        ShopLoginEntry{info.name, info.mallId, sealLoginCache(cookies, key), capturedAt});
    if (stored != ShopStoreResult::kStored) {
        result.failure = CaptureFailure::kWrite;
        return;
    }
    result.shop = CapturedShop{info.name, info.mallId};
}

}  // namespace

CaptureResult captureShopLogin(AppContext& context, std::string cookies) {
    CaptureResult result;
    if (!context.paths().ready()) {
        result.failure = CaptureFailure::kWrite;
        return result;  // before the start-up has laid out the data folder
    }
    if (cookies.size() > kCookieTextLimit) {
        result.failure = CaptureFailure::kTooLong;
        return result;
    }
    const std::string registryPath = context.shopRegistryPath();
    // What the registry held when the capture began: the capture replaces only that.
    const ProfileDocument before =
        withProfileLock(registryPath, [&] { return ProfileDocument::load(registryPath); });
    if (before.loadFailed()) {
        result.failure = CaptureFailure::kWrite;
        return result;
    }
    const ServiceAddresses addresses = loadServiceAddresses(context.settingsPath());
    MallInfoRequest request;
    const MallInfo info = queryMallInfo(addresses.backOffice, addresses.caFile, cookies, nullptr,
                                        nullptr, {}, &request);
    result.detail = request.statusText;
    if (!info.namesAShop()) {
        result.failure = request.tlsRefused ? CaptureFailure::kTls
                         : request.outage   ? CaptureFailure::kNetwork
                                            : CaptureFailure::kLogin;
        return result;
    }
    if (request.cookiesTooLong) {
        result.failure = CaptureFailure::kTooLong;
        return result;
    }
    storeCapture(context, before, info, cookies, result);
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
            return "新增店铺失败: " + result.detail;  // names what was refused (715-719)
        case CaptureFailure::kNameTaken:
            return "新增店铺失败: 已有店铺\"" + result.detail + "\", 店名仅大小写不同";
        case CaptureFailure::kWrite:
            return "新增店铺失败: 店铺配置无法写入";
        case CaptureFailure::kTooLong:
            return "新增店铺失败: 登录Cookie超过" + std::to_string(kCookieTextLimit / 1024) +
                   "KB, 后台服务器不接受这么长的请求, 未保存";
        case CaptureFailure::kSuperseded:
            return "新增店铺失败: 新增期间店铺\"" + result.detail +
                   "\"的登录已被另一次新增更换或店铺已被删除, 本次登录未保存";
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

// Adding a shop from a logged-in browser: the cookies are shown to the back office, which
// answers whose login they are; the shop is then stored in 店铺.cfg under its name with its
// mall id (店铺编号), the sealed cookies (登录缓存) and the capture time (更新时间).
//
// storeCapturedShop is the part without a browser (veltrane-tool add-shop uses it); captureShop
// is the button 按钮_新增店铺 around it, with the embedded browser's cookies.
#pragma once

#include <optional>
#include <string>

#include "core/app_context.h"

namespace veltrane {

struct CapturedShop {
    std::string name;    // the shop's name in the back office, its section name in 店铺.cfg
    std::string mallId;  // 店铺编号
};

// Asks the back office whom `cookies` belong to and, when the answer names a shop and its
// mall id, writes the shop's three keys in one write of 店铺.cfg. The cookies stored are those
// sent merged with those the answer sets. Nothing when the answer names no shop or the
// registry cannot be written (or the context's paths are not set yet). Capturing a shop again
// renews its three keys, unless another login of the shop was stored or the shop deleted
// while the capture ran: the capture replaces only the login it began with (or that login
// marked expired by a check meanwhile). A login past kCookieTextLimit (cookie_text.h), sent
// or after the merge, is never stored: the shop keeps what it had.
std::optional<CapturedShop> storeCapturedShop(AppContext& context, std::string cookies);

// Why a capture stored nothing.
enum class CaptureFailure {
    kNone,
    kNetwork,     // no usable answer (transport failure, time-out, cut off, 5xx, an answer a
                  // redirect brought from another origin: 722)
    kTls,         // the TLS handshake or the server's certificate was refused
    kLogin,       // the answer names no shop: the cookies are no login
    kNameTaken,   // another shop (another mall id) has this name but for ASCII letter case
    kWrite,       // 店铺.cfg could not be written
    kTooLong,     // the cookies, or their merge with the answer's, pass kCookieTextLimit
    kSuperseded,  // another login of the shop was stored, or the shop deleted, meanwhile
};

struct CaptureResult {
    std::optional<CapturedShop> shop;
    CaptureFailure failure = CaptureFailure::kNone;
    std::string detail;  // the request's status text, or the name of the other shop or this one
};

// storeCapturedShop with the reason when nothing was stored. A shop whose name equals a
// stored shop's name but for ASCII letter case (which 店铺.cfg does not tell apart) and whose
// mall id differs is refused, the registry unchanged.
CaptureResult captureShopLogin(AppContext& context, std::string cookies);

// The notice for a failed capture, for the window ("新增店铺失败: ...").
std::string captureFailureText(const CaptureResult& result);

// The button 按钮_新增店铺, on the GUI thread: disabled while it runs. The address bar must be on
// the back office, else a notice names the address to open. A stored shop reloads the shop
// list and shows "添加成功! 店铺: <name>"; a page without a login, a network failure or a name
// that differs from another shop's only in letter case each say why nothing was stored. Ends
// on page 0, except after the address notice.
void captureShop(AppContext& context);

}  // namespace veltrane

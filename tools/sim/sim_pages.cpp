/*
 * Builds the simulated back office's HTML pages by string concatenation. Most pages start with
 * pageHead, which declares UTF-8, adds shared styles and escapes the title. Every text taken from
 * shops, notices or query values passes through htmlEscape before it enters markup. counterPage
 * and errorStatusPage write their own heads; errorStatusPage follows the shape of a front proxy's
 * error page with CRLF line ends.
 */
#include "tools/sim/sim_pages.h"

namespace veltrane::sim {
namespace {

std::string pageHead(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           htmlEscape(title) +
           "</title>\n<style>body{font-family:sans-serif;margin:40px}"
           "form{max-width:320px}label,select,input{display:block;margin:8px 0}</style>\n"
           "</head>\n<body>\n";
}

// Gives the reason phrase for the listed statuses; any other status gets the generic "Error".
const char* statusReason(int status) {
    switch (status) {
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Temporarily Unavailable";
        case 504:
            return "Gateway Time-out";
        case 429:
            return "Too Many Requests";
        case 403:
            return "Forbidden";
        default:
            return "Error";
    }
}

}  // namespace

// Replaces the five characters that can end text or an attribute value with entities, byte by
// byte. All other bytes, including UTF-8 sequences, are copied.
std::string htmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// The form posts to /home with the fields mall and password. Each option's value is the shop's
// mallId, and the shops appear in the order given.
std::string loginPage(const std::vector<SimShop>& shops, const std::string& notice) {
    std::string out = pageHead("拼多多商家后台 - 登录");
    out += "<h1>商家后台登录</h1>\n";
    if (!notice.empty()) {
        out += "<p id=\"notice\" style=\"color:#c00\">" + htmlEscape(notice) + "</p>\n";
    }
    out +=
        "<form id=\"login\" method=\"post\" action=\"/home\">\n<label for=\"mall\">店铺</label>\n"
        "<select id=\"mall\" name=\"mall\">\n";
    for (const SimShop& shop : shops) {
        out += "<option value=\"" + std::to_string(shop.mallId) + "\">" + htmlEscape(shop.name) +
               "</option>\n";
    }
    out +=
        "</select>\n<label for=\"password\">密码</label>\n"
        "<input id=\"password\" name=\"password\" type=\"password\">\n"
        "<input id=\"submit\" type=\"submit\" value=\"登录\">\n</form>\n</body>\n</html>\n";
    return out;
}

// The order count is the size of shop.orders, and the logout link targets /home with logout=1.
std::string loggedInPage(const SimShop& shop) {
    return pageHead("拼多多商家后台") + "<h1>商家后台</h1>\n<p>当前店铺：<span id=\"mallName\">" +
           htmlEscape(shop.name) + "</span></p>\n<p>店铺编号：<span id=\"mallId\">" +
           std::to_string(shop.mallId) + "</span></p>\n<p>待成团订单：" +
           std::to_string(shop.orders.size()) +
           "</p>\n<p><a id=\"logout\" href=\"/home?logout=1\">退出登录</a></p>\n</body>\n</html>\n";
}

// Skips pageHead, so this page carries no meta charset; the count is written in plain decimal.
std::string counterPage(std::int64_t count) {
    return "<html>\n<head>\n<title>counter</title>\n</head>\n<body>\n<div class=\"counter\">"
           "累计访问：" +
           std::to_string(count) + "&#27425;</div>\n</body>\n</html>\n";
}

// Reads group_order_id and uid from the query and escapes both; a missing key shows as empty.
std::string storefrontPage(const std::map<std::string, std::string>& query) {
    auto value = [&query](const char* key) {
        auto it = query.find(key);
        return it == query.end() ? std::string() : it->second;
    };
    return pageHead("拼多多 - 参与拼团") +
           "<h1>还差1人成团</h1>\n<p>拼团编号：<span id=\"group\">" +
           htmlEscape(value("group_order_id")) + "</span></p>\n<p>分享人：<span id=\"uid\">" +
           htmlEscape(value("uid")) +
           "</span></p>\n<p><a href=\"#\">立即参团</a></p>\n"
           "</body>\n</html>\n";
}

std::string verificationPage() {
    return pageHead("安全验证") +
           "<h1>请完成安全验证</h1>\n<p>您的访问过于频繁，请拖动滑块完成验证后继续。</p>\n"
           "<div class=\"slider\"></div>\n</body>\n</html>\n";
}

// Every line break is CRLF. For example, 503 gives the title and heading "503 Service Temporarily
// Unavailable".
std::string errorStatusPage(int status) {
    const std::string line = std::to_string(status) + " " + statusReason(status);
    return "<html>\r\n<head><title>" + line + "</title></head>\r\n<body>\r\n<center><h1>" + line +
           "</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n";
}

}  // namespace veltrane::sim

/*
 * Turns pasted robot text into one checked address, and hides credentials in addresses that are
 * shown. checkRobotAddress screens the trimmed text and splits it with splitUrl. Text without
 * "://" goes to bareWeComKey; any other text has its scheme, authority and kind checked before the
 * URL is rebuilt from its parts and the credential is read with robotCredential. robotCredential
 * and addressNeedsKind use the same splitter, so an address is cut the same way when it is
 * checked, read back and masked.
 */
#include "push/robot_address.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace veltrane {
namespace {

// A bare WeCom key is appended to this, giving the same form as a pasted whole address.
constexpr std::string_view kWeComSendUrl = "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=";
constexpr std::string_view kFeishuHookPath = "/hook/";

// Scheme and host are lowered for comparison; authority, path and query keep the pasted case, and
// the address is rebuilt from them.
struct UrlParts {
    std::string scheme;  // lower case
    std::string authority;
    std::string host;  // lower case, without the port
    std::string path;
    std::string query;  // without "?"
};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Printable ASCII without blanks: the only bytes an address may hold.
bool isAddressText(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; });
}

// Text without "://" gives nothing, which is how a bare key is told apart. The fragment is cut off
// before the authority is sought, so "#…" never reaches host, path or query.
std::optional<UrlParts> splitUrl(std::string_view url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = lowerCase(url.substr(0, schemeEnd));
    std::string_view rest = url.substr(schemeEnd + 3);
    rest = rest.substr(0, rest.find('#'));
    const std::size_t authorityEnd = rest.find_first_of("/?");
    parts.authority = std::string(rest.substr(0, authorityEnd));
    rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
    const std::size_t queryStart = rest.find('?');
    parts.path = std::string(rest.substr(0, queryStart));
    if (queryStart != std::string_view::npos) {
        parts.query = std::string(rest.substr(queryStart + 1));
    }
    // A bracketed host keeps its brackets. With "[" but no "]", npos + 1 wraps to 0 and the host
    // is empty, which checkRobotAddress refuses. Otherwise the host ends at the first ":":
    // "Example.com:8443" gives "example.com".
    std::string_view host = parts.authority;
    if (host.starts_with('[')) {
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    parts.host = lowerCase(host);
    return parts;
}

std::vector<std::string> queryItems(std::string_view query) {
    std::vector<std::string> items;
    std::size_t start = 0;
    // Empty items are skipped: "a=1&&b=2" gives "a=1" and "b=2", and an empty query gives none.
    while (start <= query.size() && !query.empty()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        if (end > start) {
            items.emplace_back(query.substr(start, end - start));
        }
        start = end + 1;
    }
    return items;
}

std::string queryValue(std::string_view query, std::string_view name) {
    for (const std::string& item : queryItems(query)) {
        // The first name=value item wins; "key=" alone gives the empty value, which isKeyText
        // refuses later.
        if (item.size() > name.size() && item.starts_with(name) && item[name.size()] == '=') {
            return item.substr(name.size() + 1);
        }
    }
    return {};
}

std::string withoutSigning(std::string_view query) {
    std::string kept;
    for (const std::string& item : queryItems(query)) {
        if (item.starts_with("timestamp=") || item.starts_with("sign=")) {
            continue;
        }
        kept += (kept.empty() ? "" : "&") + item;
    }
    return kept;
}

bool isLoopback(std::string_view host) {
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// The authority of an address as requests may use it: a host name, an IPv4 address or a
// bracketed IPv6 address, then at most ":" and a port (1 to 65535). Nothing else: text after
// the host would be read one way here and another way by the HTTP engine.
bool isPlainAuthority(std::string_view authority, std::string_view host) {
    // Inside brackets only hex digits, ":" and "." pass; otherwise lower-case letters, digits,
    // "-", "." and "_" pass, which is why the caller lowers the authority first.
    const bool bracketed = host.starts_with('[');
    const std::string_view allowed =
        bracketed ? "0123456789abcdef:." : "abcdefghijklmnopqrstuvwxyz0123456789-._";
    const std::string_view inner = bracketed ? host.substr(1, host.size() - 2) : host;
    if (inner.empty() || (bracketed && !host.ends_with(']')) ||
        inner.find_first_not_of(allowed) != std::string_view::npos) {
        return false;
    }
    // The host is a prefix of the authority, so the rest is the port part: ":8443" passes, while
    // ":", ":0", ":65536" and ":+1" fail. At most five digits keeps stoi in range.
    const std::string_view rest = authority.substr(host.size());
    if (rest.empty()) {
        return true;
    }
    const std::string_view port = rest.substr(1);
    if (rest.front() != ':' || port.empty() || port.size() > 5 ||
        port.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const int number = std::stoi(std::string(port));
    return number >= 1 && number <= 65535;
}

bool isKeyText(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '-' || c == '_';
    });
}

RobotAddressCheck refused(std::string problem) {
    return RobotAddressCheck{std::nullopt, std::move(problem)};
}

RobotAddressCheck bareWeComKey(std::string_view key, std::optional<RobotKind> namedKind) {
    if (namedKind && *namedKind != RobotKind::kWeCom) {
        return refused("钉钉和飞书机器人要粘贴完整的地址（https://…）");
    }
    if (!isKeyText(key)) {
        return refused("地址无法识别：请粘贴机器人的完整地址，或企业微信机器人的 key");
    }
    if (!namedKind) {
        return refused(
            "这不是完整的机器人地址：请粘贴完整地址；只有 key 时要选类型企业微信(wecom)");
    }
    const std::string url = std::string(kWeComSendUrl) + std::string(key);
    return RobotAddressCheck{RobotAddress{RobotKind::kWeCom, url, std::string(key)}, {}};
}

}  // namespace

// Feishu's id is the text after the last "/hook/" and must hold no further "/": "/x/hook/abc"
// gives "abc", and "/x/hook/abc/d" gives nothing.
std::string robotCredential(RobotKind kind, std::string_view url) {
    const std::optional<UrlParts> parts = splitUrl(url);
    if (!parts) {
        return {};
    }
    switch (kind) {
        case RobotKind::kWeCom:
            return queryValue(parts->query, "key");
        case RobotKind::kDingTalk:
            return queryValue(parts->query, "access_token");
        case RobotKind::kFeishu: {
            const std::size_t hook = parts->path.rfind(kFeishuHookPath);
            if (hook == std::string::npos) {
                return {};
            }
            const std::string id = parts->path.substr(hook + kFeishuHookPath.size());
            return id.find('/') == std::string::npos ? id : std::string();
        }
    }
    return {};
}

// Each refusal ends the check, in this order: blank text, forbidden bytes, bare key, scheme, host,
// authority form, plain http, kind, and last the credential of the rebuilt address.
RobotAddressCheck checkRobotAddress(std::string_view pasted, std::optional<RobotKind> namedKind) {
    const std::string_view text = trimmed(pasted);
    if (text.empty()) {
        return refused("机器人地址是空的");
    }
    if (!isAddressText(text)) {
        return refused("地址中有空格、中文或控制字符：请粘贴机器人的原始地址");
    }
    const std::optional<UrlParts> parts = splitUrl(text);
    if (!parts) {
        return bareWeComKey(text, namedKind);
    }
    if (parts->scheme != "https" && parts->scheme != "http") {
        return refused("机器人地址要以 https:// 开头");
    }
    if (parts->host.empty() || parts->authority.find('@') != std::string::npos) {
        return refused("机器人地址中没有可用的主机名");
    }
    if (!isPlainAuthority(lowerCase(parts->authority), parts->host) ||
        text.find('\\') != std::string_view::npos) {
        return refused("机器人地址的主机名后有多余的文字：请粘贴机器人的原始地址");
    }
    if (parts->scheme == "http" && !isLoopback(parts->host)) {
        return refused("机器人地址要用 https://：http 会把密钥明文送过网络");
    }
    // A platform's own host decides the kind, and a named kind must agree with it; another host
    // takes the named kind and is read in that kind's form.
    const std::optional<RobotKind> hostKind = robotKindOfHost(parts->host);
    if (hostKind && namedKind && *hostKind != *namedKind) {
        return refused("给出的类型与地址不符：这是" + std::string(robotKindName(*hostKind)) +
                       "机器人的地址");
    }
    if (!hostKind && !namedKind) {
        return refused(
            "无法从地址看出机器人类型：请指明类型(企业微信 wecom、钉钉 dingtalk 或飞书 feishu)");
    }
    const RobotKind kind = hostKind ? *hostKind : *namedKind;
    // The rebuilt URL has no fragment and, for DingTalk, no timestamp or sign items; the
    // credential is read from it rather than from the pasted text.
    std::string query = kind == RobotKind::kDingTalk ? withoutSigning(parts->query) : parts->query;
    std::string url =
        parts->scheme + "://" + parts->authority + parts->path + (query.empty() ? "" : "?" + query);
    std::string credential = robotCredential(kind, url);
    if (!isKeyText(credential)) {
        switch (kind) {
            case RobotKind::kWeCom:
                return refused("企业微信机器人地址中没有 key=…");
            case RobotKind::kDingTalk:
                return refused("钉钉机器人地址中没有 access_token=…");
            case RobotKind::kFeishu:
                return refused("飞书机器人地址要以 /hook/ 加机器人编号结尾");
        }
    }
    return RobotAddressCheck{RobotAddress{kind, std::move(url), std::move(credential)}, {}};
}

bool addressNeedsKind(std::string_view pasted) {
    const std::optional<UrlParts> parts = splitUrl(trimmed(pasted));
    return parts && !robotKindOfHost(parts->host);
}

// From 16 characters on, at least eight stay hidden: a 20-character secret shows its first four,
// "****" and its last four.
std::string maskSecret(std::string_view secret) {
    if (secret.empty()) {
        return {};
    }
    if (secret.size() < 16) {
        return "****";
    }
    return std::string(secret.substr(0, 4)) + "****" +
           std::string(secret.substr(secret.size() - 4));
}

void maskEveryOccurrence(std::string& text, std::string_view secret) {
    if (secret.empty()) {
        return;
    }
    const std::string mask = maskSecret(secret);
    std::string masked;
    std::size_t copied = 0;
    std::size_t at = text.find(secret);
    // Occurrences that overlap or touch merge into one stretch under one mask. With secret "aa" in
    // "xaaaay", matches at 1, 2 and 3 push end to 5, giving "x****y".
    while (at != std::string::npos) {
        std::size_t end = at + secret.size();
        for (std::size_t next = text.find(secret, at + 1); next != std::string::npos && next <= end;
             next = text.find(secret, next + 1)) {
            end = next + secret.size();
        }
        masked.append(text, copied, at - copied).append(mask);
        copied = end;
        at = text.find(secret, end);
    }
    // copied stays 0 only when no occurrence was found, and the text is then left as it is.
    if (copied > 0) {
        masked.append(text, copied);
        text = std::move(masked);
    }
}

std::string maskedRobotAddress(RobotKind kind, std::string_view url) {
    const std::string credential = robotCredential(kind, url);
    const std::optional<UrlParts> parts = splitUrl(url);
    // Without a credential the path and query are left out entirely, since where the credential
    // sits in them is unknown.
    if (credential.empty() || !parts) {
        return parts ? parts->scheme + "://" + parts->authority + "/****" : "****";
    }
    // Every occurrence: a key repeated elsewhere in the address is hidden there too.
    std::string masked(url);
    maskEveryOccurrence(masked, credential);
    return masked;
}

}  // namespace veltrane

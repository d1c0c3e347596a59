#include "net/http_request.h"

#include <array>
#include <cstdlib>

#include "net/answer_text.h"
#include "net/cookie_text.h"
#include "net/http_session.h"
#include "net/http_transfer.h"
#include "net/request_headers.h"
#include "net/request_url.h"
#include "net/text_pieces.h"

namespace veltrane {

namespace {

constexpr std::array<const char*, 8> kVerbs{"GET",     "POST",   "HEAD",  "PUT",
                                            "OPTIONS", "DELETE", "TRACE", "CONNECT"};

constexpr int kStatusTextStart = 9;  // after "HTTP/1.1 "

// The name of a header line, trimmed and in lower case.
std::string lineName(std::string_view line) {
    return lowerAscii(trimSpaces(line.substr(0, line.find(':'))));
}

// Turns the request's header block into the lines libcurl sends. A line
// holding a stray line break would put a header of its own on the wire and is
// dropped; a line without a colon is not a header and cannot be sent.
void prepareHeaders(std::string_view block, HttpTransfer& transfer) {
    bool hasAccept = false;
    bool hasContentType = false;
    bool hasExpect = false;
    for (std::string_view line : splitText(block, "\r\n")) {
        const std::size_t colon = line.find(':');
        if (line.empty() || colon == std::string_view::npos || holdsLineBreak(line)) {
            continue;
        }
        const std::string name = lineName(line);
        hasAccept = hasAccept || name == "accept";
        hasContentType = hasContentType || name == "content-type";
        hasExpect = hasExpect || name == "expect";
        if (trimSpaces(line.substr(colon + 1)).empty()) {
            // libcurl reads "Name:" as "remove Name"; "Name;" sends it empty.
            transfer.headerLines.push_back(std::string(line.substr(0, colon)) + ";");
        } else {
            transfer.headerLines.emplace_back(line);
        }
    }
    // libcurl would add lines of its own that the request does not ask for.
    if (!hasAccept) {
        transfer.headerLines.emplace_back("Accept:");
    }
    if (!hasContentType) {
        transfer.headerLines.emplace_back("Content-Type:");
    }
    if (!hasExpect) {
        transfer.headerLines.emplace_back("Expect:");
    }
}

std::string statusTextOf(std::string_view headers) {
    const std::string_view statusLine = headers.substr(0, headers.find("\r\n"));
    return statusLine.size() > kStatusTextStart ? std::string(statusLine.substr(kStatusTextStart))
                                                : std::string();
}

std::string locationOf(std::string_view headers) {
    constexpr std::string_view kLocation = "location: ";
    std::string location;
    for (std::string_view line : splitText(headers, "\r\n")) {
        if (startsWithLowerCase(line, kLocation)) {
            location = line.substr(kLocation.size());
        }
    }
    return location;
}

constexpr int kMaxRedirects = 10;

int statusCodeOf(std::string_view headers) {
    return std::atoi(statusTextOf(headers).c_str());
}

bool isRedirect(int code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// The method of the next hop: a POST answered by 301, 302 or 303 continues as
// a GET without body, as does anything but HEAD answered by 303.
void followRedirect(int code, int& method, std::string_view& body) {
    const bool toGet =
        (method == kHttpPost && code >= 301 && code <= 303) || (code == 303 && method != kHttpHead);
    if (toGet) {
        method = kHttpGet;
        body = {};
    }
}

// Why the chain may not go on from `from` to `next` with this body (what the
// next hop would send), or nothing when it may.
std::optional<HttpFailure> refusedHop(const RequestUrl& first, const RequestUrl& from,
                                      const RequestUrl& next, std::string_view body) {
    if (from.https && !next.https) {
        return HttpFailure::kRedirectToPlainHttp;  // the cookies would go out in the clear
    }
    if (!body.empty() && !sameOrigin(next, first)) {
        return HttpFailure::kRedirectBodyElsewhere;  // the body was meant for the origin alone
    }
    return std::nullopt;
}

// What every hop of one call shares.
struct Chain {
    const HttpRequestOptions& options;
    const RequestUrl& first;
    HttpSession& session;
    long long deadline = 0;
};

// One hop's exchange. Only a hop to the request's own origin carries the
// caller's cookie text, credentials and extra header lines.
HttpExchange performHop(const Chain& chain, const RequestUrl& url, int method,
                        std::string_view body, const std::string& cookieText) {
    const HttpRequestOptions& options = chain.options;
    const bool home = sameOrigin(url, chain.first);
    HttpTransfer transfer;
    transfer.url = &url;
    transfer.method = method;
    transfer.body = body;
    if (home) {
        transfer.serverUser = options.serverUser;
        transfer.serverPassword = options.serverPassword;
    }
    transfer.proxy = options.proxy;
    transfer.proxyUser = options.proxyUser;
    transfer.proxyPassword = options.proxyPassword;
    transfer.timeoutMilliseconds = phaseTimeoutMilliseconds(options.timeoutSeconds);
    transfer.caFile = options.caFile;
    transfer.session = &chain.session;
    transfer.stop = options.stop;
    transfer.deadline = chain.deadline;
    transfer.maxAnswerBytes = options.maxAnswerBytes;
    prepareHeaders(buildRequestHeaders(home ? std::string_view(options.extraHeaders) : "", method,
                                       home ? std::string_view(cookieText) : "",
                                       options.completeHeaders, options.normalizeNames),
                   transfer);
    return performHttpTransfer(transfer);
}

// The whole chain: the final answer's exchange (or the failure), the URL that
// gave it and, in cookieText, the caller's cookie text merged with what the
// hops to the request's origin set before the final answer.
HttpExchange followChain(const Chain& chain, RequestUrl& hopUrl, std::string& cookieText) {
    const HttpRequestOptions& options = chain.options;
    const bool foldCookies = !cookieText.empty();
    int method = options.method;
    std::string_view body = options.bodyBytesIn.empty() ? options.body : options.bodyBytesIn;
    for (int hop = 0;; ++hop) {
        HttpExchange exchange = performHop(chain, hopUrl, method, body, cookieText);
        if (hop > 0 && exchange.failure == HttpFailure::kSendFailed) {
            exchange.failure = HttpFailure::kNoAnswer;  // the chain had begun to answer
        }
        const int code = statusCodeOf(exchange.headers);
        if (exchange.failure || options.noRedirect || !isRedirect(code) ||
            exchange.redirectUrl.empty()) {
            return exchange;
        }
        std::optional<RequestUrl> next = parseRequestUrl(exchange.redirectUrl);
        if (!next || hop >= kMaxRedirects) {
            exchange.failure = HttpFailure::kNoAnswer;  // nowhere to go, or a loop
            return exchange;
        }
        if (foldCookies && sameOrigin(hopUrl, chain.first)) {
            mergeCookieTexts(cookieText, collectSetCookies(exchange.headers));
        }
        followRedirect(code, method, body);
        if (const std::optional<HttpFailure> refused =
                refusedHop(chain.first, hopUrl, *next, body)) {
            exchange.failure = refused;
            return exchange;
        }
        hopUrl = std::move(*next);
    }
}

std::string requestWithCookies(const std::string& url, std::string* cookies,
                               const HttpRequestOptions& options, HttpResponse& response) {
    if (!httpStackReady()) {
        response.statusText = httpFailureText(HttpFailure::kNoHttpSupport);
        return {};
    }
    const std::optional<RequestUrl> firstUrl = parseRequestUrl(url);
    if (!firstUrl) {
        response.statusText = httpFailureText(HttpFailure::kBadUrl);
        return {};
    }
    HttpSession ownSession;
    const Chain chain{
        options, *firstUrl, options.session != nullptr ? *options.session : ownSession,
        options.deadlineSeconds > 0
            ? httpClockMilliseconds() + static_cast<long long>(options.deadlineSeconds) * 1000
            : 0};
    // The cookie text each hop to the origin sends: the caller's, then merged with what the
    // origin's hops set.
    std::string cookieText = cookies != nullptr ? *cookies : std::string();
    RequestUrl finalUrl = *firstUrl;
    HttpExchange exchange = followChain(chain, finalUrl, cookieText);
    if (!exchange.failure && options.answerFromOrigin && !sameOrigin(finalUrl, *firstUrl)) {
        exchange.failure = HttpFailure::kAnswerFromElsewhere;  // not the origin's word
    }

    if (exchange.failure) {
        response.statusText = httpFailureText(*exchange.failure);
        response.tlsRefused = exchange.tlsRefused;
        if (*exchange.failure == HttpFailure::kReadFailed) {
            response.returnedHeaders = std::move(exchange.headers);
            response.bodyBytes = std::move(exchange.body);
        }
        return {};
    }
    // Cookies set by another origin are that origin's, never the caller's.
    const std::string setCookies =
        sameOrigin(finalUrl, *firstUrl) ? collectSetCookies(exchange.headers) : std::string();
    response.returnedHeaders = exchange.headers;
    response.statusText = statusTextOf(exchange.headers);
    response.returnedCookies = setCookies;
    response.redirectLocation = locationOf(exchange.headers);
    if (options.mergeCookies && cookies != nullptr && !cookies->empty()) {
        *cookies = cookieText;
        response.returnedCookies = mergeCookieTexts(*cookies, setCookies);
    }
    response.bodyBytes = std::move(exchange.body);
    return answerText(response.bodyBytes);
}

}  // namespace

const char* httpMethodVerb(int method) {
    return method >= 0 && method < static_cast<int>(kVerbs.size()) ? kVerbs[method] : kVerbs[0];
}

std::string httpFailureText(HttpFailure failure) {
    switch (failure) {
        case HttpFailure::kNoHttpSupport:
            return "700 当前系统不支持WinHttp服务!";
        case HttpFailure::kBadUrl:
            return "701 解析URL地址失败!";
        case HttpFailure::kSessionFailed:
            return "702 创建WinHttp会话失败!";
        case HttpFailure::kConnectionFailed:
            return "703 创建WinHttp连接失败!";
        case HttpFailure::kRequestFailed:
            return "704 创建WinHttp请求失败!";
        case HttpFailure::kTimeoutFailed:
            return "705 设置超时时间失败!";
        case HttpFailure::kCredentialsFailed:
            return "707 设置代理凭证失败!";
        case HttpFailure::kCookiesFailed:
            return "708 禁止自动设置Cookies失败!";
        case HttpFailure::kRedirectFailed:
            return "709 重定向设置失败!";
        case HttpFailure::kHeadersFailed:
            return "710 设置协议头失败!";
        case HttpFailure::kSendFailed:
            return "711 发送请求失败!";
        case HttpFailure::kNoAnswer:
            return "712 服务器未响应!";
        case HttpFailure::kReadFailed:
            return "713 读取数据失败!";
        case HttpFailure::kAnswerTooLarge:
            return "714 应答数据过大!";
        case HttpFailure::kCertificateUntrusted:
            return "715 服务器证书不受信任(签发机构未知)!";
        case HttpFailure::kCertificateWrongHost:
            return "716 服务器证书与域名不符!";
        case HttpFailure::kCertificateExpired:
            return "717 服务器证书已过期或尚未生效!";
        case HttpFailure::kTlsFailed:
            return "718 安全连接(TLS)握手失败!";
        case HttpFailure::kCaFileUnusable:
            return "719 证书文件无法使用(不存在、无法读取或不含证书)!";
        case HttpFailure::kRedirectToPlainHttp:
            return "720 重定向从HTTPS转到不加密的HTTP, 已拒绝!";
        case HttpFailure::kRedirectBodyElsewhere:
            return "721 重定向要求把请求数据发往其他站点, 已拒绝!";
        case HttpFailure::kAnswerFromElsewhere:
            return "722 应答经重定向来自其他站点, 已拒绝!";
    }
    return {};
}

bool answeredWhole(const HttpResponse& response) {
    const std::string& status = response.statusText;
    if (status.size() < 3) {
        return false;
    }
    int code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (status[i] < '0' || status[i] > '9') {
            return false;
        }
        code = code * 10 + (status[i] - '0');
    }
    return code >= 100 && code < 700;
}

long long phaseTimeoutMilliseconds(int timeoutSeconds) {
    return timeoutSeconds > 0 ? static_cast<long long>(timeoutSeconds) * 1000 : 30000;
}

std::string httpRequest(const std::string& url, std::string& cookies,
                        const HttpRequestOptions& options, HttpResponse* response) {
    HttpResponse local;
    return requestWithCookies(url, &cookies, options, response != nullptr ? *response : local);
}

std::string httpRequest(const std::string& url, const HttpRequestOptions& options,
                        HttpResponse* response) {
    HttpResponse local;
    return requestWithCookies(url, nullptr, options, response != nullptr ? *response : local);
}

}  // namespace veltrane

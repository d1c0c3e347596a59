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

bool isRedirect(std::string_view headers) {
    const int code = std::atoi(statusTextOf(headers).c_str());
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// The method of the next hop: a POST answered by 301, 302 or 303 continues as
// a GET without body, as does anything but HEAD answered by 303.
void followRedirect(std::string_view headers, int& method, std::string_view& body) {
    const int code = std::atoi(statusTextOf(headers).c_str());
    const bool toGet =
        (method == kHttpPost && code >= 301 && code <= 303) || (code == 303 && method != kHttpHead);
    if (toGet) {
        method = kHttpGet;
        body = {};
    }
}

bool sameOrigin(const RequestUrl& a, const RequestUrl& b) {
    return a.https == b.https &&
           lowerAscii(a.text.substr(0, a.text.find('/', a.text.find("//") + 2))) ==
               lowerAscii(b.text.substr(0, b.text.find('/', b.text.find("//") + 2)));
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
    HttpSession& session = options.session != nullptr ? *options.session : ownSession;
    // The cookie text each hop sends: the caller's, then merged with what the hops set.
    std::string cookieText = cookies != nullptr ? *cookies : std::string();
    const bool foldCookies = !cookieText.empty();

    RequestUrl hopUrl = *firstUrl;
    int method = options.method;
    std::string_view body = options.bodyBytesIn.empty() ? options.body : options.bodyBytesIn;
    const long long deadline =
        options.deadlineSeconds > 0
            ? httpClockMilliseconds() + static_cast<long long>(options.deadlineSeconds) * 1000
            : 0;
    HttpExchange exchange;
    for (int hop = 0;; ++hop) {
        HttpTransfer transfer;
        transfer.url = &hopUrl;
        transfer.method = method;
        transfer.body = body;
        if (sameOrigin(hopUrl, *firstUrl)) {
            transfer.serverUser = options.serverUser;
            transfer.serverPassword = options.serverPassword;
        }
        transfer.proxy = options.proxy;
        transfer.proxyUser = options.proxyUser;
        transfer.proxyPassword = options.proxyPassword;
        transfer.timeoutMilliseconds = phaseTimeoutMilliseconds(options.timeoutSeconds);
        transfer.caFile = options.caFile;
        transfer.session = &session;
        transfer.stop = options.stop;
        transfer.deadline = deadline;
        transfer.maxAnswerBytes = options.maxAnswerBytes;
        prepareHeaders(buildRequestHeaders(options.extraHeaders, method, cookieText,
                                           options.completeHeaders, options.normalizeNames),
                       transfer);
        exchange = performHttpTransfer(transfer);
        if (hop > 0 && exchange.failure == HttpFailure::kSendFailed) {
            exchange.failure = HttpFailure::kNoAnswer;  // the chain had begun to answer
        }
        if (exchange.failure || options.noRedirect || !isRedirect(exchange.headers) ||
            exchange.redirectUrl.empty()) {
            break;
        }
        std::optional<RequestUrl> next = parseRequestUrl(exchange.redirectUrl);
        if (!next || hop >= kMaxRedirects) {
            exchange.failure = HttpFailure::kNoAnswer;  // nowhere to go, or a loop
            break;
        }
        if (foldCookies) {
            mergeCookieTexts(cookieText, collectSetCookies(exchange.headers));
        }
        followRedirect(exchange.headers, method, body);
        hopUrl = std::move(*next);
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
    response.returnedHeaders = exchange.headers;
    response.statusText = statusTextOf(exchange.headers);
    response.returnedCookies = collectSetCookies(exchange.headers);
    response.redirectLocation = locationOf(exchange.headers);
    if (options.mergeCookies && cookies != nullptr && !cookies->empty()) {
        *cookies = cookieText;
        response.returnedCookies = mergeCookieTexts(*cookies, response.returnedCookies);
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

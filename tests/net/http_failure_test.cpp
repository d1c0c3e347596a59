// How httpRequest ends when the other side does not play along.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "net/http_request.h"
#include "raw_http_server.h"

namespace veltrane {
namespace {

using test::RawHttpServer;

// Out parameters filled with marks, to see that a failed call leaves them.
HttpResponse markedResponse() {
    // statusText is deliberately left unmarked, because each failing call is expected to write its
    // failure text there while the four marked fields stay as they were.
    HttpResponse response;
    response.returnedCookies = "mark";
    response.returnedHeaders = "mark";
    response.redirectLocation = "mark";
    response.bodyBytes = "mark";
    return response;
}

// Checks only the four fields that markedResponse marks, so a failed call may still set statusText
// without breaking this check.
void expectUntouched(const HttpResponse& response) {
    EXPECT_EQ(response.returnedCookies, "mark");
    EXPECT_EQ(response.returnedHeaders, "mark");
    EXPECT_EQ(response.redirectLocation, "mark");
    EXPECT_EQ(response.bodyBytes, "mark");
}

// Each HttpFailure value must map to exactly this numbered text, compared byte for byte, so any
// change to a message or its number shows up here.
TEST(HttpFailure, MessageTexts) {
    const std::pair<HttpFailure, const char*> cases[] = {
        {HttpFailure::kNoHttpSupport, "700 当前系统不支持WinHttp服务!"},
        {HttpFailure::kBadUrl, "701 解析URL地址失败!"},
        {HttpFailure::kSessionFailed, "702 创建WinHttp会话失败!"},
        {HttpFailure::kConnectionFailed, "703 创建WinHttp连接失败!"},
        {HttpFailure::kRequestFailed, "704 创建WinHttp请求失败!"},
        {HttpFailure::kTimeoutFailed, "705 设置超时时间失败!"},
        {HttpFailure::kCredentialsFailed, "707 设置代理凭证失败!"},
        {HttpFailure::kCookiesFailed, "708 禁止自动设置Cookies失败!"},
        {HttpFailure::kRedirectFailed, "709 重定向设置失败!"},
        {HttpFailure::kHeadersFailed, "710 设置协议头失败!"},
        {HttpFailure::kSendFailed, "711 发送请求失败!"},
        {HttpFailure::kNoAnswer, "712 服务器未响应!"},
        {HttpFailure::kReadFailed, "713 读取数据失败!"},
        {HttpFailure::kAnswerTooLarge, "714 应答数据过大!"},
        {HttpFailure::kCertificateUntrusted, "715 服务器证书不受信任(签发机构未知)!"},
        {HttpFailure::kCertificateWrongHost, "716 服务器证书与域名不符!"},
        {HttpFailure::kCertificateExpired, "717 服务器证书已过期或尚未生效!"},
        {HttpFailure::kTlsFailed, "718 安全连接(TLS)握手失败!"},
        {HttpFailure::kCaFileUnusable, "719 证书文件无法使用(不存在、无法读取或不含证书)!"},
        {HttpFailure::kRedirectToPlainHttp, "720 重定向从HTTPS转到不加密的HTTP, 已拒绝!"},
        {HttpFailure::kRedirectBodyElsewhere, "721 重定向要求把请求数据发往其他站点, 已拒绝!"},
        {HttpFailure::kAnswerFromElsewhere, "722 应答经重定向来自其他站点, 已拒绝!"},
    };
    // Structured bindings unpack each pair, and httpFailureText is checked once per value.
    for (const auto& [failure, text] : cases) {
        EXPECT_EQ(httpFailureText(failure), text);
    }
}

TEST(HttpFailure, TimeoutOfEachPhase) {
    // 5 means five seconds for each phase; 0 and anything below it mean 30.
    EXPECT_EQ(phaseTimeoutMilliseconds(5), 5000);
    // A negative count falls back to the 30-second default rather than being read as no time at
    // all.
    EXPECT_EQ(phaseTimeoutMilliseconds(-3), 30000);
    EXPECT_EQ(phaseTimeoutMilliseconds(0), 30000);
    // One second is the smallest value taken as given: 1 becomes 1000 milliseconds.
    EXPECT_EQ(phaseTimeoutMilliseconds(1), 1000);
}

// A send to the port from test::RefusingPort fails with 711. The call returns an empty string,
// keeps the cookie text "a=1" and leaves every marked field unchanged.
TEST(HttpFailure, ClosedPortGives711) {
    test::RefusingPort port;
    std::string cookies = "a=1";
    HttpResponse response = markedResponse();
    EXPECT_EQ(httpRequest("http://127.0.0.1:" + std::to_string(port.port()) + "/", cookies, {},
                          &response),
              "");
    EXPECT_EQ(response.statusText, "711 发送请求失败!");
    EXPECT_EQ(cookies, "a=1");
    expectUntouched(response);
}

// The silent responder takes the request but never answers. A one-second timeout keeps the wait
// short, and the outcome is 712 rather than a send failure.
TEST(HttpFailure, SilentServerGives712AfterTheTimeout) {
    RawHttpServer server([](const std::string&) { return RawHttpServer::silent(); });
    std::string cookies = "a=1";
    HttpRequestOptions options;
    options.timeoutSeconds = 1;
    HttpResponse response = markedResponse();
    EXPECT_EQ(httpRequest(server.baseUrl(), cookies, options, &response), "");
    EXPECT_EQ(response.statusText, "712 服务器未响应!");
    EXPECT_EQ(cookies, "a=1");
    expectUntouched(response);
    EXPECT_EQ(server.requests().size(), 1u);  // the request did arrive
}

// The server answers after 1.2 seconds. If -3 were taken literally, the call would fail before
// that. It succeeds only because the 30-second default applies.
TEST(HttpFailure, NegativeTimeoutMeansTheDefaultNotNoTime) {
    RawHttpServer server([](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        return RawHttpServer::answer("200 OK", "", "late");
    });
    HttpRequestOptions options;
    options.timeoutSeconds = -3;
    EXPECT_EQ(httpRequest(server.baseUrl(), options), "late");
}

// Three replies count as no answer (712): nothing at all, text without a status line, and a head
// cut off inside a header with no blank line. None of them leaves a partial result behind.
TEST(HttpFailure, ServerThatAnswersNothingOrGarbageGives712) {
    for (const char* reply :
         {"", "garbage without a status line\r\n\r\n", "HTTP/1.1 200 OK\r\nX-A:"}) {
        RawHttpServer server([reply](const std::string&) { return std::string(reply); });
        HttpResponse response = markedResponse();
        EXPECT_EQ(httpRequest(server.baseUrl(), {}, &response), "") << reply;
        EXPECT_EQ(response.statusText, "712 服务器未响应!") << reply;
        expectUntouched(response);
    }
}

// The head arrived whole, so this is a read failure (713) rather than 712.
TEST(HttpFailure, BodyThatBreaksOffIsAFailureNotData) {
    // Content-Length promises more than is sent before the connection closes.
    RawHttpServer server([](const std::string&) {
        return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\nSet-Cookie: a=1\r\n\r\npart");
    });
    std::string cookies = "b=2";
    HttpResponse response;
    // A truncated body makes the return value empty even though four bytes arrived.
    EXPECT_EQ(httpRequest(server.baseUrl(), cookies, {}, &response), "");
    EXPECT_EQ(response.statusText, "713 读取数据失败!");
    EXPECT_FALSE(answeredWhole(response));
    EXPECT_EQ(response.bodyBytes, "part");  // for the record only
    // The Set-Cookie pair of the broken answer is not merged, so the caller's text stays "b=2".
    EXPECT_EQ(cookies, "b=2");
}

TEST(HttpFailure, BodyThatStallsFailsAfterTheTimeout) {
    // The head and a little of the body, then nothing more.
    RawHttpServer server([](const std::string&) {
        // The head and four body bytes are sent, then the connection stays open. Only the
        // one-second timeout ends the read, which gives 713 with "half" kept in bodyBytes.
        return RawHttpServer::silent("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf");
    });
    HttpRequestOptions options;
    options.timeoutSeconds = 1;
    HttpResponse response;
    EXPECT_EQ(httpRequest(server.baseUrl(), options, &response), "");
    EXPECT_EQ(response.statusText, "713 读取数据失败!");
    EXPECT_EQ(response.bodyBytes, "half");
}

// A failure while following a redirect is reported as 712, not 711, even though the target port is
// the same kind that gives 711 when asked directly.
TEST(HttpFailure, RedirectToAClosedPortGives712) {
    test::RefusingPort port;
    const std::string target = "http://127.0.0.1:" + std::to_string(port.port()) + "/";
    RawHttpServer server([target](const std::string&) {
        return RawHttpServer::answer("302 Found", "Location: " + target + "\r\n", "");
    });
    HttpResponse response = markedResponse();
    EXPECT_EQ(httpRequest(server.baseUrl(), {}, &response), "");
    EXPECT_EQ(response.statusText, "712 服务器未响应!");
    expectUntouched(response);
}

TEST(HttpFailure, EndlessRedirectsGive712) {
    RawHttpServer server([](const std::string&) {
        return RawHttpServer::answer("302 Found", "Location: /again\r\n", "");
    });
    HttpResponse response;
    // Each hop redirects to /again, so the chain never ends. The call gives up and reports 712.
    EXPECT_EQ(httpRequest(server.baseUrl(), {}, &response), "");
    EXPECT_EQ(response.statusText, "712 服务器未响应!");
    EXPECT_EQ(server.requests().size(), 11u);  // the first request and ten redirects
}

}  // namespace
}  // namespace veltrane

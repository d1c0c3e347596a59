// httpRequest against loopback servers that record the wire bytes.
#include "net/http_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "raw_http_server.h"
#include "wire_request.h"

namespace veltrane {
namespace {

using test::headerLines;
using test::linesNamed;
using test::RawHttpServer;
using test::requestBody;
using test::requestLine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Builds a Responder that ignores the request and returns the same reply every time. The reply is
// captured by value, so it outlives the argument.
RawHttpServer::Responder always(std::string reply) {
    return [reply](const std::string&) { return reply; };
}

// The request's Cookie lines.
std::vector<std::string> cookieLines(const std::string& request) {
    return linesNamed(request, "Cookie");
}

// Wraps a body in a 200 OK answer. Callers must end each line of headers with CRLF themselves.
std::string ok(const std::string& body, const std::string& headers = "") {
    return RawHttpServer::answer("200 OK", headers, body);
}

// A bare base URL is sent with "/" as the target, while a path with a query goes on the request
// line unchanged.
TEST(HttpRequest, TargetIsPathAndQueryOrSlashForABareHost) {
    RawHttpServer server(always(ok("hello")));
    HttpResponse response;
    EXPECT_EQ(httpRequest(server.baseUrl(), {}, &response), "hello");
    EXPECT_EQ(requestLine(server.lastRequest()), "GET / HTTP/1.1");
    EXPECT_EQ(response.statusText, "200 OK");

    // Only the wire request matters here, so the returned body is ignored.
    httpRequest(server.baseUrl() + "/chats/ungroupOrders?pageNo=2&pageSize=30");
    EXPECT_EQ(requestLine(server.lastRequest()),
              "GET /chats/ungroupOrders?pageNo=2&pageSize=30 HTTP/1.1");
}

// ElementsAre demands exactly these six lines in this order. Any line the HTTP stack might add on
// its own, such as Connection or a Content-Length for a bodiless GET, would fail the test.
TEST(HttpRequest, SendsTheDefaultLinesAndNothingOfTheStacksOwn) {
    RawHttpServer server(always(ok("")));
    httpRequest(server.baseUrl() + "/p");
    const std::string port = std::to_string(server.port());
    EXPECT_THAT(
        headerLines(server.lastRequest()),
        ElementsAre("Host: 127.0.0.1:" + port,
                    "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; "
                    "WOW64; Trident/5.0)",
                    "Accept: text/html, application/xhtml+xml, */*", "Accept-Encoding: gbk, GB2312",
                    "Accept-Language: zh-cn", "Cache-Control: no-cache"));
}

// The lower-case name in extraHeaders is sent in canonical case, and it is the only Content-Type
// line. The default for a POST is not added beside it, and the body bytes go out unchanged.
TEST(HttpRequest, PostKeepsTheGivenContentTypeNormalised) {
    RawHttpServer server(always(ok("done")));
    HttpRequestOptions options;
    options.method = kHttpPost;
    options.body = "x=1&y=\xC4\xE3";  // sent as its GBK bytes
    options.extraHeaders = "content-type: text/plain";
    EXPECT_EQ(httpRequest(server.baseUrl() + "/form", options), "done");
    const std::string request = server.lastRequest();
    EXPECT_EQ(requestLine(request), "POST /form HTTP/1.1");
    EXPECT_THAT(linesNamed(request, "Content-Type"), ElementsAre("Content-Type: text/plain"));
    EXPECT_EQ(requestBody(request), "x=1&y=\xC4\xE3");
}

// Lines in extraHeaders replace the same-named defaults, so Accept-Language goes out as zh-CN.
// Defaults that are not overridden, like Cache-Control, stay. The cookie text goes out as a single
// Cookie line.
TEST(HttpRequest, OrderDetailRequestGoesOutWithItsLines) {
    RawHttpServer server(always(ok("{\"result\":null}")));
    std::string cookies = "PASS_ID=abc; mall=7";
    HttpRequestOptions options;
    options.method = kHttpPost;
    options.body = "{\"orderSn\":\"200101-1\"}";
    options.extraHeaders =
        "Connection: Keep-Alive\r\nContent-Type: application/json; charset=utf-8\r\n"
        "Accept-Language: zh-CN";
    httpRequest(server.baseUrl() + "/mars/shop/orderDetail", cookies, options);
    const std::string request = server.lastRequest();
    EXPECT_THAT(linesNamed(request, "Connection"), ElementsAre("Connection: Keep-Alive"));
    EXPECT_THAT(linesNamed(request, "Content-Type"),
                ElementsAre("Content-Type: application/json; charset=utf-8"));
    EXPECT_THAT(linesNamed(request, "Accept-Language"), ElementsAre("Accept-Language: zh-CN"));
    EXPECT_THAT(linesNamed(request, "Cache-Control"), ElementsAre("Cache-Control: no-cache"));
    EXPECT_THAT(cookieLines(request), ElementsAre("Cookie: PASS_ID=abc; mall=7"));
    EXPECT_EQ(requestBody(request), "{\"orderSn\":\"200101-1\"}");
}

// Method numbers outside the known set, here 8 and -1, fall back to GET.
TEST(HttpRequest, MethodNumbersSendTheirVerbs) {
    RawHttpServer server(always(ok("")));
    const std::pair<int, const char*> cases[] = {
        {kHttpGet, "GET"},
        {kHttpHead, "HEAD"},
        {kHttpPut, "PUT"},
        {kHttpOptions, "OPTIONS"},
        {kHttpDelete, "DELETE"},
        {kHttpTrace, "TRACE"},
        {8, "GET"},
        {-1, "GET"},
    };
    // One server serves every case, so lastRequest always reflects the call just made.
    for (const auto& [method, verb] : cases) {
        HttpRequestOptions options;
        options.method = method;
        httpRequest(server.baseUrl() + "/m", options);
        EXPECT_EQ(requestLine(server.lastRequest()), std::string(verb) + " /m HTTP/1.1") << method;
    }
}

TEST(HttpRequest, BodyBytesInWinOverTheBodyText) {
    RawHttpServer server(always(ok("")));
    HttpRequestOptions options;
    options.method = kHttpPut;
    options.body = "text";
    // The length-taking constructor keeps the embedded zero byte. All four bytes, including 0xFF,
    // must reach the wire in place of the text body.
    options.bodyBytesIn = std::string("b\0y\xFF", 4);
    httpRequest(server.baseUrl(), options);
    EXPECT_EQ(requestBody(server.lastRequest()), std::string("b\0y\xFF", 4));
}

// Three calls to the same server, each answering with the two pairs a=1 and b=2.
TEST(HttpRequest, AnswerCookiesAreCollectedAndMerged) {
    RawHttpServer server(always(ok("", "Set-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n")));

    // An empty cookie text sends no Cookie line and stays empty. The collected pairs only appear
    // in returnedCookies.
    std::string empty;
    HttpResponse first;
    httpRequest(server.baseUrl(), empty, {}, &first);
    EXPECT_EQ(first.returnedCookies, "a=1; b=2");
    EXPECT_EQ(empty, "");
    EXPECT_THAT(linesNamed(server.lastRequest(), "Cookie"), IsEmpty());

    // The new pairs come first and replace old ones by name: b=0 gives way to b=2 and c=3 is kept,
    // giving "a=1; b=2; c=3". The request itself still carried the old text.
    std::string cookies = "b=0; c=3";
    HttpResponse merged;
    httpRequest(server.baseUrl(), cookies, {}, &merged);
    EXPECT_EQ(cookies, "a=1; b=2; c=3");
    EXPECT_EQ(merged.returnedCookies, "a=1; b=2; c=3");
    EXPECT_THAT(cookieLines(server.lastRequest()), ElementsAre("Cookie: b=0; c=3"));

    // With mergeCookies off, the caller's text is left as given and returnedCookies holds only
    // this answer's pairs.
    std::string kept = "b=0; c=3";
    HttpRequestOptions noMerge;
    noMerge.mergeCookies = false;
    HttpResponse unmerged;
    httpRequest(server.baseUrl(), kept, noMerge, &unmerged);
    EXPECT_EQ(kept, "b=0; c=3");
    EXPECT_EQ(unmerged.returnedCookies, "a=1; b=2");
}

// A Cookie line in extraHeaders is sent instead of the cookie text, but the text still takes part
// in the merge: n=1 is put in front of a=1.
TEST(HttpRequest, CookieLineInTheExtraHeadersWinsOverTheCookieText) {
    RawHttpServer server(always(ok("", "Set-Cookie: n=1\r\n")));
    std::string cookies = "a=1";
    HttpRequestOptions options;
    options.extraHeaders = "Cookie: x=9";
    httpRequest(server.baseUrl(), cookies, options);
    EXPECT_THAT(linesNamed(server.lastRequest(), "Cookie"), ElementsAre("Cookie: x=9"));
    EXPECT_EQ(cookies, "n=1; a=1");  // the cookie text still takes part in the merge

    // A cookie text that already begins with "Cookie: " is sent as that line, not wrapped a second
    // time.
    std::string line = "Cookie: a=1";
    httpRequest(server.baseUrl(), line);
    EXPECT_THAT(linesNamed(server.lastRequest(), "Cookie"), ElementsAre("Cookie: a=1"));
}

// With noRedirect set, only one request is made, the Location value is reported as given, and
// returnedHeaders holds the raw head down to its closing blank line.
TEST(HttpRequest, LocationIsReportedWhenRedirectsAreNotFollowed) {
    RawHttpServer server(always(RawHttpServer::answer("302 Found", "Location: /x\r\n", "")));
    HttpRequestOptions options;
    options.noRedirect = true;
    HttpResponse response;
    httpRequest(server.baseUrl() + "/start", options, &response);
    EXPECT_EQ(response.redirectLocation, "/x");
    EXPECT_EQ(response.statusText, "302 Found");
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(response.returnedHeaders.starts_with("HTTP/1.1 302 Found\r\nLocation: /x\r\n"));
    EXPECT_TRUE(response.returnedHeaders.ends_with("\r\n\r\n"));
}

// /a redirects to /b and sets a cookie on the way; /b answers.
RawHttpServer::Responder redirectingSite() {
    // Matching " /a " with its spaces selects exactly the path /a on the request line, not paths
    // that merely start with it.
    return [](const std::string& request) -> RawHttpServer::Reply {
        if (requestLine(request).find(" /a ") != std::string::npos) {
            return RawHttpServer::answer("302 Found",
                                         "Set-Cookie: s=new; Path=/\r\nLocation: /b\r\n", "moved");
        }
        return ok("final", "Set-Cookie: f=1\r\nX-Final: yes\r\n");
    };
}

// After following the redirect, every field describes only the final answer. returnedCookies is
// f=1, not the s=new set on the hop, and redirectLocation is empty.
TEST(HttpRequest, FollowedRedirectGivesTheFinalAnswerOnly) {
    RawHttpServer server(redirectingSite());
    HttpResponse response;
    EXPECT_EQ(httpRequest(server.baseUrl() + "/a", {}, &response), "final");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(requestLine(server.requests()[1]), "GET /b HTTP/1.1");
    EXPECT_EQ(response.statusText, "200 OK");
    EXPECT_EQ(response.redirectLocation, "");
    EXPECT_TRUE(response.returnedHeaders.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(response.returnedHeaders.find("X-Final: yes\r\n"), std::string::npos);
    EXPECT_EQ(response.returnedCookies, "f=1");
    EXPECT_EQ(response.bodyBytes, "final");
    // Without a cookie text nothing is replayed.
    EXPECT_THAT(linesNamed(server.requests()[1], "Cookie"), IsEmpty());
}

// Trace: the hop sets s=new, which is merged into "s=old; t=1" to give "s=new; t=1" for the /b
// request. The final f=1 is then merged in front, giving "f=1; s=new; t=1".
TEST(HttpRequest, CookiesSetDuringARedirectReplaceTheSentOnes) {
    RawHttpServer server(redirectingSite());
    std::string cookies = "s=old; t=1";
    httpRequest(server.baseUrl() + "/a", cookies);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_THAT(cookieLines(server.requests()[0]), ElementsAre("Cookie: s=old; t=1"));
    // The hop's cookies are merged into the text the next hop sends, and the
    // final answer's into the text the caller keeps.
    EXPECT_THAT(cookieLines(server.requests()[1]), ElementsAre("Cookie: s=new; t=1"));
    EXPECT_EQ(cookies, "f=1; s=new; t=1");
}

// After a 302, the POST continues as a GET to /b, and the request body is dropped.
TEST(HttpRequest, PostRedirectedBy302ContinuesAsGet) {
    RawHttpServer server(redirectingSite());
    HttpRequestOptions options;
    options.method = kHttpPost;
    options.body = "k=v";
    EXPECT_EQ(httpRequest(server.baseUrl() + "/a", options), "final");
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(requestLine(server.requests()[1]), "GET /b HTTP/1.1");
    // The GET hop has no body, so none of the lines that describe one.
    EXPECT_THAT(linesNamed(server.requests()[0], "Content-Type"), Not(IsEmpty()));
    EXPECT_THAT(linesNamed(server.requests()[1], "Content-Type"), IsEmpty());
}

// The returned text stops at the first zero byte ("ab"), while bodyBytes keeps all five bytes.
TEST(HttpRequest, ZeroByteEndsTheTextButNotTheBytes) {
    const std::string body("ab\0cd", 5);
    RawHttpServer server(always(ok(body)));
    HttpResponse response;
    EXPECT_EQ(httpRequest(server.baseUrl(), {}, &response), "ab");
    EXPECT_EQ(response.bodyBytes, body);
}

// The upper-case META CHARSET is still recognised. The return value is converted to GBK, while
// bodyBytes keeps the raw UTF-8 page.
TEST(HttpRequest, PageDeclaringUtf8IsDecodedToGbk) {
    const std::string page = "<HTML><META CHARSET=\"UTF-8\"><P>\xE4\xBD\xA0";
    RawHttpServer server(always(ok(page, "Content-Type: text/html\r\n")));
    HttpResponse response;
    EXPECT_EQ(httpRequest(server.baseUrl(), {}, &response),
              "<HTML><META CHARSET=\"UTF-8\"><P>\xC4\xE3");
    EXPECT_EQ(response.bodyBytes, page);

    // Here the declaration only appears after 1100 spaces, and the page comes back unconverted, so
    // only the start of the body is searched for it.
    const std::string late = std::string(1100, ' ') + "<meta charset=\"utf-8\">\xE4\xBD\xA0";
    RawHttpServer lateServer(always(ok(late)));
    EXPECT_EQ(httpRequest(lateServer.baseUrl()), late);
}

// An Authorization line using the Basic scheme is expected only when both serverUser and
// serverPassword are set.
TEST(HttpRequest, BasicCredentialsReachTheServerOnlyWhenBothAreGiven) {
    RawHttpServer server(always(ok("")));
    HttpRequestOptions options;
    options.serverUser = "shop";
    options.serverPassword = "s3cret";
    httpRequest(server.baseUrl(), options);
    EXPECT_THAT(linesNamed(server.lastRequest(), "Authorization"),
                ElementsAre("Authorization: Basic c2hvcDpzM2NyZXQ="));

    options.serverPassword.clear();
    httpRequest(server.baseUrl(), options);
    EXPECT_THAT(linesNamed(server.lastRequest(), "Authorization"), IsEmpty());

    // Credentials written into the URL are not used.
    httpRequest("http://u:p@127.0.0.1:" + std::to_string(server.port()) + "/");
    EXPECT_THAT(linesNamed(server.lastRequest(), "Authorization"), IsEmpty());
}

// Through a named proxy, the request line carries the absolute URL, and the proxy credentials go
// out as a Proxy-Authorization line.
TEST(HttpRequest, NamedProxySeesTheAbsoluteRequestAndItsCredentials) {
    RawHttpServer proxy(always(ok("via proxy")));
    HttpRequestOptions options;
    options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    options.proxyUser = "pu";
    options.proxyPassword = "pp";
    EXPECT_EQ(httpRequest("http://shop.example:8080/counts7720.html?x=1", options), "via proxy");
    EXPECT_EQ(requestLine(proxy.lastRequest()),
              "GET http://shop.example:8080/counts7720.html?x=1 HTTP/1.1");
    EXPECT_THAT(linesNamed(proxy.lastRequest(), "Proxy-Authorization"),
                ElementsAre("Proxy-Authorization: Basic cHU6cHA="));
}

// For https, the proxy first gets a CONNECT to port 443. A 403 from the proxy ends the call with
// 711, and the cookie text never reaches the proxy.
TEST(HttpRequest, HttpsThroughTheProxyOpensATunnel) {
    RawHttpServer proxy(always(RawHttpServer::answer("403 Forbidden", "", "")));
    HttpRequestOptions options;
    options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    options.proxyUser = "pu";
    options.proxyPassword = "pp";
    std::string cookies = "secret=1";
    HttpResponse response;
    EXPECT_EQ(httpRequest("https://mms.example/home", cookies, options, &response), "");
    EXPECT_EQ(response.statusText, "711 发送请求失败!");
    EXPECT_EQ(requestLine(proxy.lastRequest()), "CONNECT mms.example:443 HTTP/1.1");
    EXPECT_THAT(linesNamed(proxy.lastRequest(), "Proxy-Authorization"),
                ElementsAre("Proxy-Authorization: Basic cHU6cHA="));
    EXPECT_THAT(linesNamed(proxy.lastRequest(), "Cookie"), IsEmpty());  // not for the proxy
}

// The proxy variables point at a port that fails. The call still gets "direct", so they are not
// consulted. They are unset before the check, so a failing expectation cannot leave them set for
// later tests.
TEST(HttpRequest, ProxyVariablesOfTheEnvironmentAreIgnored) {
    test::RefusingPort deadProxy;
    const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(deadProxy.port());
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        setenv(name, proxyUrl.c_str(), 1);
    }
    RawHttpServer server(always(ok("direct")));
    const std::string answer = httpRequest(server.baseUrl());
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        unsetenv(name);
    }
    EXPECT_EQ(answer, "direct");
}

// Any header line containing a lone LF or CR is dropped whole, which removes X-A and X-C but keeps
// X-B. A cookie text containing a line break produces no Cookie line at all.
TEST(HttpRequest, LineBreaksInHeaderTextsInjectNoHeaderLines) {
    RawHttpServer server(always(ok("")));
    HttpRequestOptions options;
    options.extraHeaders = "X-A: 1\nX-Evil: 2\r\nX-B: 3\r\nX-C: 4\rX-Evil: 5";
    std::string cookies = "a=1\r\nX-Evil: 6";
    httpRequest(server.baseUrl(), cookies, options);
    const std::string request = server.lastRequest();
    EXPECT_THAT(linesNamed(request, "X-Evil"), IsEmpty());
    EXPECT_THAT(linesNamed(request, "X-A"), IsEmpty());
    EXPECT_THAT(linesNamed(request, "X-B"), ElementsAre("X-B: 3"));
    EXPECT_THAT(linesNamed(request, "Cookie"), IsEmpty());
    EXPECT_EQ(request.find("X-Evil"), std::string::npos);

    // The same through the normalised path and without normalisation.
    options.normalizeNames = false;
    options.completeHeaders = false;
    httpRequest(server.baseUrl(), options);
    EXPECT_EQ(server.lastRequest().find("X-Evil"), std::string::npos);
}

// Non-ASCII path bytes given in GBK are sent as percent-encoded UTF-8, and the space in the query
// becomes %20.
TEST(HttpRequest, NonAsciiAddressIsSentAsUtf8) {
    RawHttpServer server(always(ok("")));
    httpRequest(server.baseUrl() + "/\xC4\xE3?q=a b");
    EXPECT_EQ(requestLine(server.lastRequest()), "GET /%E4%BD%A0?q=a%20b HTTP/1.1");
}

TEST(HttpRequest, UnusableUrlGives701AndTouchesNothing) {
    for (const char* url : {"", "not a url", "ftp://127.0.0.1/", "file:///etc/passwd",
                            "http://127.0.0.1/\r\nX-Evil: 1", "127.0.0.1/p"}) {
        std::string cookies = "a=1";
        HttpResponse response;
        response.bodyBytes = "untouched";
        EXPECT_EQ(httpRequest(url, cookies, {}, &response), "") << url;
        EXPECT_EQ(response.statusText, "701 解析URL地址失败!") << url;
        EXPECT_EQ(response.bodyBytes, "untouched");
        EXPECT_EQ(cookies, "a=1");
    }
}

TEST(HttpRequest, CallsOnManyThreadsDoNotInterfere) {
    // The server echoes the request's cookie value as the body. substr(8) strips the leading
    // "Cookie: ". For "id=3", the answer also sets seen=3, so the merged text becomes "seen=3;
    // id=3".
    RawHttpServer server([](const std::string& request) -> RawHttpServer::Reply {
        // Echo the cookie line back as the answer's cookie.
        const auto cookie = linesNamed(request, "Cookie");
        const std::string value = cookie.empty() ? "none" : cookie[0].substr(8);
        return ok(value, "Set-Cookie: seen=" + value.substr(value.find('=') + 1) + "\r\n");
    });
    std::vector<std::thread> threads;
    // Each thread counts failures in its own slot, so no counter is shared between threads.
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        // Six threads each make ten calls with their own cookie text. A body or merged text
        // carrying another thread's id counts as a failure.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                std::string cookies = "id=" + std::to_string(t);
                const std::string answer = httpRequest(server.baseUrl(), cookies);
                if (answer != "id=" + std::to_string(t) ||
                    cookies != "seen=" + std::to_string(t) + "; id=" + std::to_string(t)) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_THAT(failures, ::testing::Each(0));
}

}  // namespace
}  // namespace veltrane

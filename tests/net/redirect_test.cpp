// Redirects over plain HTTP between two loopback origins: what a hop to another origin
// carries, which cookies reach the caller, and which hops are refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "net/http_request.h"
#include "raw_http_server.h"
#include "wire_request.h"

namespace veltrane {
namespace {

using test::linesNamed;
using test::RawHttpServer;
using test::requestBody;
using test::requestLine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The answer puts the extra lines before the Location line, carries the body "moved", and uses 302
// Found unless another code is given.
std::string redirectTo(const std::string& location, const std::string& code = "302 Found",
                       const std::string& lines = "") {
    return RawHttpServer::answer(code, lines + "Location: " + location + "\r\n", "moved");
}

// The path must sit between the spaces of the request line, so "/landing" matches neither
// "/landing2" nor "/landing?x".
bool asks(const std::string& request, const std::string& path) {
    return requestLine(request).find(" " + path + " ") != std::string::npos;
}

// A request that carries everything a shop's request may carry.
HttpRequestOptions shopRequest() {
    HttpRequestOptions options;
    // The second extra line has no trailing CR LF. The first request must carry these lines, and a
    // hop to another origin must carry neither the Authorization nor the X-Caller line.
    options.extraHeaders = "X-Caller: 1\r\nAuthorization: Bearer token";
    options.serverUser = "shop";
    options.serverPassword = "s3cret";
    return options;
}

// The port the request was sent to, from its Host line.
std::string hostPort(const std::string& request) {
    const std::string host = linesNamed(request, "Host").at(0);
    return host.substr(host.rfind(':') + 1);
}

TEST(Redirect, AHopToAnotherOriginCarriesNoCookieNoCredentialsAndNoCallerLine) {
    RawHttpServer elsewhere(
        [](const std::string&) { return RawHttpServer::answer("200 OK", "", "there"); });
    // The same loopback server under another host name is another origin as well.
    for (const bool otherHostName : {false, true}) {
        RawHttpServer origin([&](const std::string& request) -> RawHttpServer::Reply {
            if (asks(request, "/landing")) {
                return RawHttpServer::answer("200 OK", "", "there");
            }
            // The port is taken from the Host line because this lambda is built before origin
            // exists. The localhost variant reaches the same server under another name, so its hop
            // is read from origin.lastRequest().
            return redirectTo(otherHostName ? "http://localhost:" + hostPort(request) + "/landing"
                                            : elsewhere.baseUrl() + "/landing");
        });
        std::string cookies = "PASS_ID=secret; sid=mine";
        EXPECT_EQ(httpRequest(origin.baseUrl() + "/list", cookies, shopRequest()), "there")
            << otherHostName;
        const std::string first = origin.requests().front();
        // The first request, to the caller's own origin, does carry the cookie and the caller's
        // line, so their absence on the hop comes from the redirect handling and not from a
        // request that never had them.
        EXPECT_THAT(linesNamed(first, "Cookie"), ElementsAre("Cookie: PASS_ID=secret; sid=mine"));
        EXPECT_THAT(linesNamed(first, "X-Caller"), ElementsAre("X-Caller: 1"));
        const std::string hop = otherHostName ? origin.lastRequest() : elsewhere.lastRequest();
        ASSERT_EQ(requestLine(hop), "GET /landing HTTP/1.1") << otherHostName;
        EXPECT_THAT(linesNamed(hop, "Cookie"), IsEmpty()) << otherHostName;
        EXPECT_THAT(linesNamed(hop, "Authorization"), IsEmpty()) << otherHostName;
        EXPECT_THAT(linesNamed(hop, "X-Caller"), IsEmpty()) << otherHostName;
        // The hop is still a complete request and gets exactly one default User-Agent.
        EXPECT_THAT(linesNamed(hop, "User-Agent"), ::testing::SizeIs(1)) << otherHostName;
    }
}

TEST(Redirect, CookiesSetByAnotherOriginNeverEnterTheLogin) {
    // origin /start -> elsewhere /middle (sets sid=attacker) -> origin /final, or elsewhere
    // answers itself.
    for (const bool backHome : {true, false}) {
        // elsewhere's responder reads this on its server thread while the test thread stores it,
        // hence the atomic. elsewhere is built first because origin's responder needs
        // elsewhere.baseUrl().
        std::atomic<int> originPort{0};  // known once the origin listens
        RawHttpServer elsewhere([&](const std::string&) -> RawHttpServer::Reply {
            if (backHome) {
                return redirectTo(
                    "http://127.0.0.1:" + std::to_string(originPort.load()) + "/final", "302 Found",
                    "Set-Cookie: sid=attacker; Path=/\r\n");
            }
            return RawHttpServer::answer("200 OK", "Set-Cookie: sid=attacker\r\n", "there");
        });
        RawHttpServer origin([&](const std::string& request) -> RawHttpServer::Reply {
            if (asks(request, "/final")) {
                return RawHttpServer::answer("200 OK", "Set-Cookie: f=1\r\n", "home");
            }
            return redirectTo(elsewhere.baseUrl() + "/middle", "302 Found",
                              "Set-Cookie: s=new\r\n");
        });
        originPort = origin.port();

        std::string cookies = "PASS_ID=p; sid=mine";
        HttpResponse response;
        EXPECT_NE(httpRequest(origin.baseUrl() + "/start", cookies, {}, &response), "");
        if (backHome) {
            ASSERT_EQ(origin.requests().size(), 2u);
            // The return to /final carries s=new, set by origin's own redirect, in front of the
            // caller's cookies; the sid set by elsewhere is absent, and sid=mine is kept.
            EXPECT_THAT(linesNamed(origin.requests()[1], "Cookie"),
                        ElementsAre("Cookie: s=new; PASS_ID=p; sid=mine"));
            // New cookies go in front: f=1 from /final, then s=new from the first hop, then the
            // caller's originals.
            EXPECT_EQ(cookies, "f=1; s=new; PASS_ID=p; sid=mine");
        } else {
            // Without the return home, only origin's s=new is merged, even though elsewhere's
            // final answer set a cookie.
            EXPECT_EQ(cookies, "s=new; PASS_ID=p; sid=mine");
        }
        // returnedCookies equals the merged cookie string in both branches.
        EXPECT_EQ(response.returnedCookies, cookies);
    }
    // Without merging, the cookies another origin's final answer sets are not returned either.
    RawHttpServer elsewhere([](const std::string&) {
        // Second part: a single hop to elsewhere, whose 200 answer sets a cookie, with merging
        // switched off.
        return RawHttpServer::answer("200 OK", "Set-Cookie: sid=attacker\r\n", "there");
    });
    RawHttpServer origin(
        [&](const std::string&) { return redirectTo(elsewhere.baseUrl() + "/end"); });
    HttpRequestOptions noMerge;
    noMerge.mergeCookies = false;
    std::string cookies = "PASS_ID=p";
    HttpResponse response;
    httpRequest(origin.baseUrl(), cookies, noMerge, &response);
    EXPECT_EQ(response.statusText, "200 OK");
    // The answer from elsewhere is accepted as 200 OK, yet its cookie is not reported back.
    EXPECT_EQ(response.returnedCookies, "");
}

TEST(Redirect, ABodyGoesToNoOtherOrigin) {
    // Each case is a POST with body secret=1, redirected either to elsewhere or to a path on
    // origin; status 721 is the call refusing to send the body to another origin.
    struct Case {
        const char* code;
        bool otherOrigin;
        const char* status;       // of the call
        const char* landingLine;  // the request line the landing server saw, "" for none
        const char* landingBody;
    };
    // A 307 or 308 keeps the method and the body, so toward elsewhere the call is refused and
    // elsewhere sees nothing. Within origin a 307 repeats the POST with its body. A 302 becomes a
    // GET without a body, which may go to another origin.
    const Case cases[] = {
        {"307 Temporary Redirect", true, "721 重定向要求把请求数据发往其他站点, 已拒绝!", "", ""},
        {"308 Permanent Redirect", true, "721 重定向要求把请求数据发往其他站点, 已拒绝!", "", ""},
        {"307 Temporary Redirect", false, "200 OK", "POST /landing HTTP/1.1", "secret=1"},
        {"302 Found", true, "200 OK", "GET /landing HTTP/1.1", ""},
    };
    for (const Case& c : cases) {
        RawHttpServer elsewhere(
            [](const std::string&) { return RawHttpServer::answer("200 OK", "", "done"); });
        // A relative Location keeps the hop on origin.
        const std::string landing = c.otherOrigin ? elsewhere.baseUrl() + "/landing" : "/landing";
        RawHttpServer origin([&](const std::string& request) -> RawHttpServer::Reply {
            if (asks(request, "/landing")) {
                return RawHttpServer::answer("200 OK", "", "done");
            }
            return redirectTo(landing, c.code);
        });
        HttpRequestOptions options;
        options.method = kHttpPost;
        options.body = "secret=1";
        std::string cookies = "PASS_ID=p";
        HttpResponse response;
        const std::string answer =
            httpRequest(origin.baseUrl() + "/post", cookies, options, &response);
        EXPECT_EQ(response.statusText, c.status) << c.code << c.otherOrigin;
        // A refused call returns an empty body. The cookies stay as given, because no answer in
        // these cases sets one.
        EXPECT_EQ(answer, response.statusText == "200 OK" ? "done" : "") << c.code;
        EXPECT_EQ(cookies, "PASS_ID=p");
        // When origin got no second request, seen is empty, and both the expected request line and
        // the expected body are then empty.
        const std::string seen = c.otherOrigin                  ? elsewhere.lastRequest()
                                 : origin.requests().size() > 1 ? origin.lastRequest()
                                                                : std::string();
        EXPECT_EQ(requestLine(seen), c.landingLine) << c.code << c.otherOrigin;
        EXPECT_EQ(requestBody(seen), c.landingBody) << c.code << c.otherOrigin;
    }
}

TEST(Redirect, AnAnswerFromAnotherOriginIsAFailureWhenTheOriginMustAnswer) {
    struct Case {
        const char* code;
        bool otherOrigin;
        bool answerFromOrigin;
        const char* status;  // of the call
    };
    // Status 722 rejects a final answer that came from another origin while answerFromOrigin is
    // set. Redirects that stay within origin, or the flag left unset, give 200 OK.
    const Case cases[] = {
        {"302 Found", true, true, "722 应答经重定向来自其他站点, 已拒绝!"},
        {"307 Temporary Redirect", true, true, "722 应答经重定向来自其他站点, 已拒绝!"},
        {"302 Found", false, true, "200 OK"},
        {"307 Temporary Redirect", false, true, "200 OK"},
        {"302 Found", true, false, "200 OK"},  // a page that may be served from anywhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.otherOrigin ? " elsewhere" : " home") +
                     (c.answerFromOrigin ? " origin only" : ""));
        RawHttpServer elsewhere([](const std::string&) {
            return RawHttpServer::answer("200 OK", "Set-Cookie: sid=other\r\n", "there");
        });
        const std::string landing = c.otherOrigin ? elsewhere.baseUrl() + "/landing" : "/landing";
        RawHttpServer origin([&](const std::string& request) -> RawHttpServer::Reply {
            if (asks(request, "/landing")) {
                return RawHttpServer::answer("200 OK", "", "there");
            }
            // Origin's redirect sets s=new and elsewhere's answer sets sid=other, so the cookies
            // show which answers were merged.
            return redirectTo(landing, c.code, "Set-Cookie: s=new\r\n");
        });
        HttpRequestOptions options;
        options.answerFromOrigin = c.answerFromOrigin;
        std::string cookies = "PASS_ID=p";
        HttpResponse response;
        const std::string answer =
            httpRequest(origin.baseUrl() + "/list", cookies, options, &response);
        EXPECT_EQ(response.statusText, c.status);
        const bool answered = response.statusText == "200 OK";
        EXPECT_EQ(answer, answered ? "there" : "");
        // A refused answer counts as not whole and leaves no body bytes.
        EXPECT_EQ(answeredWhole(response), answered);
        EXPECT_EQ(response.bodyBytes, answered ? "there" : "");
        // On success only s=new is merged and never sid=other, even in the last case where
        // elsewhere's answer is accepted. On refusal even s=new is dropped.
        EXPECT_EQ(cookies, answered ? "s=new; PASS_ID=p" : "PASS_ID=p");
    }
}

}  // namespace
}  // namespace veltrane

// Sessions: connections reused across calls and across shops, with nothing but the
// connection carried over; the exact Cookie line; the overall deadline and the size cap.
#include <httplib.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/http_request.h"
#include "net/http_session.h"
#include "raw_http_server.h"
#include "test_certificates.h"
#include "wire_request.h"

namespace veltrane {
namespace {

struct Seen {
    int remotePort = 0;
    std::string cookie;
    std::string authorization;
};

// A keep-alive server (plain or TLS) that records who asked what on which connection.
// "/set" answers with a cookie of its own, "/hop" redirects to "/set" with another one.
class ReuseServer {
  public:
    explicit ReuseServer(const test::TestCertificates* tls = nullptr) {
        if (tls != nullptr) {
            server_ = std::make_unique<httplib::SSLServer>(tls->serverCertificate().c_str(),
                                                           tls->serverKey().c_str());
        } else {
            server_ = std::make_unique<httplib::Server>();
        }
        server_->set_keep_alive_max_count(1000);
        auto record = [this](const httplib::Request& request) {
            std::lock_guard lock(mutex_);
            seen_.push_back(Seen{request.remote_port, request.get_header_value("Cookie"),
                                 request.get_header_value("Authorization")});
        };
        server_->Get("/set", [record](const httplib::Request& request, httplib::Response& res) {
            record(request);
            res.set_header("Set-Cookie", "planted=1; Path=/");
            res.set_content("ok", "text/plain");
        });
        server_->Get("/hop", [record](const httplib::Request& request, httplib::Response& res) {
            record(request);
            res.set_header("Set-Cookie", "hop=1; Path=/");
            res.set_redirect("/set");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) {
            std::this_thread::yield();
        }
        base_ = std::string(tls != nullptr ? "https" : "http") +
                "://127.0.0.1:" + std::to_string(port_);
    }
    ~ReuseServer() {
        server_->stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return base_ + path; }
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::string base_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

class ConnectionReuse : public ::testing::TestWithParam<bool> {
  protected:
    static void SetUpTestSuite() { certificates_ = std::make_unique<test::TestCertificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }
    static std::unique_ptr<test::TestCertificates> certificates_;
};
std::unique_ptr<test::TestCertificates> ConnectionReuse::certificates_;

TEST_P(ConnectionReuse, TwoShopsOnOneConnectionCarryOnlyTheirOwnCookies) {
    ReuseServer server(GetParam() ? certificates_.get() : nullptr);
    HttpSession session;
    HttpRequestOptions options;
    options.session = &session;
    options.caFile = certificates_->caFile();
    std::string shopA = "PASS_ID=a; api_uid=1";
    std::string shopB = "PASS_ID=b";
    HttpRequestOptions withCredentials = options;
    withCredentials.serverUser = "user";
    withCredentials.serverPassword = "secret";
    EXPECT_EQ(httpRequest(server.url("/set"), shopA, withCredentials), "ok");
    EXPECT_EQ(httpRequest(server.url("/set"), shopB, options), "ok");
    EXPECT_EQ(httpRequest(server.url("/hop"), shopB, options), "ok");
    EXPECT_EQ(httpRequest(server.url("/set"), shopA, options), "ok");
    std::string none;
    EXPECT_EQ(httpRequest(server.url("/set"), none, options), "ok");

    const std::vector<Seen> seen = server.seen();
    ASSERT_EQ(seen.size(), 6u);
    for (const Seen& one : seen) {
        EXPECT_EQ(one.remotePort, seen[0].remotePort) << "a new connection was opened";
    }
    EXPECT_EQ(seen[0].cookie, "PASS_ID=a; api_uid=1");
    EXPECT_NE(seen[0].authorization, "");
    EXPECT_EQ(seen[1].cookie, "PASS_ID=b");
    EXPECT_EQ(seen[1].authorization, "");  // credentials do not carry over
    EXPECT_EQ(seen[2].cookie, "planted=1; PASS_ID=b");
    EXPECT_EQ(seen[3].cookie, "hop=1; planted=1; PASS_ID=b");  // folded by the redirect
    EXPECT_EQ(seen[4].cookie, "planted=1; PASS_ID=a; api_uid=1");
    EXPECT_EQ(seen[5].cookie, "");  // no cookie store behind the calls
    EXPECT_EQ(shopB, "planted=1; hop=1; PASS_ID=b");
}

TEST_P(ConnectionReuse, CallsWithoutASessionOpenTheirOwnConnections) {
    ReuseServer server(GetParam() ? certificates_.get() : nullptr);
    HttpRequestOptions options;
    options.caFile = certificates_->caFile();
    httpRequest(server.url("/set"), options);
    httpRequest(server.url("/set"), options);
    const std::vector<Seen> seen = server.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].remotePort, seen[1].remotePort);
}

INSTANTIATE_TEST_SUITE_P(HttpAndHttps, ConnectionReuse, ::testing::Bool());

TEST(HttpsSession, CertificateChecksStayOnForAReusedSession) {
    test::TestCertificates certificates;
    ReuseServer server(&certificates);
    HttpSession session;
    HttpRequestOptions trusted;
    trusted.session = &session;
    trusted.caFile = certificates.caFile();
    EXPECT_EQ(httpRequest(server.url("/set"), trusted), "ok");
    // The same session asked without the authority starts afresh and refuses the server.
    HttpRequestOptions untrusted;
    untrusted.session = &session;
    HttpResponse response;
    EXPECT_EQ(httpRequest(server.url("/set"), untrusted, &response), "");
    EXPECT_EQ(response.statusText, "715 服务器证书不受信任(签发机构未知)!");
    EXPECT_EQ(httpRequest(server.url("/set"), trusted), "ok");
}

TEST(CookieLine, LongTextsGoOutWholeAndInOrder) {
    std::string manyPairs;
    for (int i = 0; i < 200; ++i) {
        manyPairs += (i == 0 ? "" : "; ") + std::string("c") + std::to_string(199 - i) + "=v";
    }
    std::string bigPairs;
    for (int i = 0; i < 70; ++i) {
        bigPairs += (i == 0 ? "" : "; ") + std::string("k") + std::to_string(i) + "=" +
                    std::string(300, 'x');
    }
    ASSERT_GT(bigPairs.size(), 20000u);
    // A server that reads any header length: the raw one.
    test::RawHttpServer server(
        [](const std::string&) { return test::RawHttpServer::answer("200 OK", "", "ok"); });
    for (const std::string& text :
         {manyPairs, bigPairs, std::string("a=1; a=2; flag; __Host-x=1")}) {
        std::string cookies = text;
        httpRequest(server.baseUrl(), cookies);
        EXPECT_THAT(test::linesNamed(server.lastRequest(), "Cookie"),
                    ::testing::ElementsAre("Cookie: " + text));
    }
}

TEST(RequestBounds, DripFeedingServerEndsAtTheDeadline) {
    // One byte of the body at a time, each well inside the phase time-out.
    test::RawHttpServer server([](const std::string&) {
        test::RawHttpServer::Reply reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
        reply.dripMilliseconds = 300;
        return reply;
    });
    HttpRequestOptions options;
    options.timeoutSeconds = 2;
    options.deadlineSeconds = 1;
    HttpResponse response;
    EXPECT_EQ(httpRequest(server.baseUrl(), options, &response), "");
    EXPECT_EQ(response.statusText, "713 读取数据失败!");
}

TEST(RequestBounds, AnswerPastTheCapIsAClearFailure) {
    const std::string body(5000, 'a');
    std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 5; ++i) {
        chunked += "3e8\r\n" + std::string(1000, 'a') + "\r\n";
    }
    chunked += "0\r\n\r\n";
    struct Case {
        const char* what;
        std::string reply;
    };
    const Case cases[] = {
        {"announced", test::RawHttpServer::answer("200 OK", "", body)},
        {"chunked", chunked},
        {"announced, body never sent", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n"},
    };
    for (const Case& c : cases) {
        test::RawHttpServer server([&c](const std::string&) { return c.reply; });
        HttpRequestOptions options;
        options.maxAnswerBytes = 4096;
        HttpResponse response;
        std::string cookies = "a=1";
        EXPECT_EQ(httpRequest(server.baseUrl(), cookies, options, &response), "") << c.what;
        EXPECT_EQ(response.statusText, "714 应答数据过大!") << c.what;
        EXPECT_EQ(cookies, "a=1");
        options.maxAnswerBytes = 5000;
        if (c.what != std::string("announced, body never sent")) {
            EXPECT_EQ(httpRequest(server.baseUrl(), options), body) << c.what;
        }
    }
}

TEST(RequestBounds, AHeadAnswerAnnouncingALargeBodyIsNoFailure) {
    test::RawHttpServer server([](const std::string&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\nConnection: close\r\n\r\n";
    });
    HttpRequestOptions options;
    options.method = kHttpHead;
    options.maxAnswerBytes = 4096;
    HttpResponse response;
    EXPECT_EQ(httpRequest(server.baseUrl(), options, &response), "");
    EXPECT_EQ(response.statusText, "200 OK");
}

}  // namespace
}  // namespace veltrane

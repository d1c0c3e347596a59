// httpRequest over HTTPS against a loopback server whose certificate authority
// the test makes itself.
#include <httplib.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "net/http_request.h"
#include "raw_http_server.h"
#include "test_certificates.h"

namespace veltrane {
namespace {

// Each test gets its own SSLServer on a free loopback port, while all tests share one set of test
// certificates. Every test calls url() or port_ only after SetUp has bound the port.
class HttpsRequestTest : public ::testing::Test {
  protected:
    // Created once for the whole suite; serve and the tests read it, so it must exist before the
    // first SetUp.
    static void SetUpTestSuite() { certificates_ = std::make_unique<test::TestCertificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }

    // The default is the certificate the test authority signed for the server key, so tests that
    // never call serve talk to a server that authority vouches for.
    void SetUp() override { serve(certificates_->serverCertificate()); }

    // Serves HTTPS with this certificate (of the server key) instead.
    void serve(const std::string& certificate) {
        // serve is called again inside the refusal loop. The running server is stopped and its
        // thread joined first, because assigning to a still-joinable std::thread calls
        // std::terminate.
        if (server_) {
            TearDown();
        }
        // The key never changes, only the certificate does. Each refusal therefore comes from the
        // certificate alone.
        server_ = std::make_unique<httplib::SSLServer>(certificate.c_str(),
                                                       certificates_->serverKey().c_str());
        ASSERT_TRUE(server_->is_valid());
        server_->Get("/earth/api/mallInfo/queryFinalCredentialNew",
                     [](const httplib::Request& request, httplib::Response& response) {
                         // Echoes the Cookie header into the JSON so a test can see which cookies
                         // reached the server; it is empty when none were sent.
                         const std::string cookie = request.get_header_value("Cookie");
                         // A successful answer's cookie is merged into the caller's string, so
                         // "PASS_ID=p1" becomes "rotated=2; PASS_ID=p1", with the new cookie
                         // first.
                         response.set_header("Set-Cookie", "rotated=2; Path=/; Secure; HttpOnly");
                         response.set_content("{\"cookie\":\"" + cookie + "\",\"mallId\":7}",
                                              "application/json");
                     });
        // A redirect to the plain port the request names.
        server_->Get("/to-plain", [](const httplib::Request& request, httplib::Response& response) {
            // The port comes from the query string, so the test can point the redirect at its own
            // plain server.
            response.set_redirect("http://127.0.0.1:" + request.get_param_value("port") +
                                  "/chats/ungroupOrders");
        });
        // The same server under another host name: another origin.
        server_->Get("/to-localhost", [this](const httplib::Request&, httplib::Response& response) {
            // port_ is read when the request is handled, which is after bind_to_any_port has set
            // it.
            response.set_redirect(url("localhost"));
        });
        // Binds a free port now and listens later, so port_ is known before the listen thread
        // starts.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // A stop before the loop runs would be lost, and the join in TearDown would hang.
        while (!server_->is_running()) {
            std::this_thread::yield();
        }
    }
    // The order matters: stop ends the listen loop, join waits for the thread that uses the
    // server, and only then is the server freed.
    void TearDown() override {
        server_->stop();
        thread_.join();
        server_.reset();
    }

    std::string url(const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(port_) +
               "/earth/api/mallInfo/queryFinalCredentialNew";
    }

    static std::unique_ptr<test::TestCertificates> certificates_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    // Stays 0 until serve binds.
    int port_ = 0;
};

std::unique_ptr<test::TestCertificates> HttpsRequestTest::certificates_;

TEST_F(HttpsRequestTest, VerifiedWithTheExtraCertificateAuthority) {
    HttpRequestOptions options;
    // Adds the test authority to the trusted set; without it the same server is refused with 715,
    // as the first refusal case shows.
    options.caFile = certificates_->caFile();
    std::string cookies = "PASS_ID=p1";
    HttpResponse response;
    EXPECT_EQ(httpRequest(url(), cookies, options, &response),
              "{\"cookie\":\"PASS_ID=p1\",\"mallId\":7}");
    EXPECT_EQ(response.statusText, "200 OK");
    EXPECT_EQ(cookies, "rotated=2; PASS_ID=p1");
    // The host name is checked as well: "localhost" is in the certificate.
    EXPECT_NE(httpRequest(url("localhost"), options), "");
}

// Each refusal says what was refused, and leaves the cookies as they were.
TEST_F(HttpsRequestTest, ARefusedCertificateSaysWhatWasWrongWithIt) {
    // A file that exists and is readable but holds only a newline, so it holds no certificate.
    const std::string noCertificate = certificates_->folder() + "/empty.pem";
    std::ofstream(noCertificate).put('\n');
    struct Case {
        std::string what;
        std::string serverCertificate;
        std::string caFile;
        std::string status;
    };
    const Case cases[] = {
        {"unknown authority", certificates_->serverCertificate(), "",
         "715 服务器证书不受信任(签发机构未知)!"},
        {"another host's", certificates_->otherHostCertificate(), certificates_->caFile(),
         "716 服务器证书与域名不符!"},
        {"expired", certificates_->expiredCertificate(), certificates_->caFile(),
         "717 服务器证书已过期或尚未生效!"},
        {"missing 证书文件", certificates_->serverCertificate(),
         certificates_->folder() + "/missing.pem",
         "719 证书文件无法使用(不存在、无法读取或不含证书)!"},
        {"证书文件 holding a key", certificates_->serverCertificate(), certificates_->serverKey(),
         "719 证书文件无法使用(不存在、无法读取或不含证书)!"},
        {"证书文件 without a certificate", certificates_->serverCertificate(), noCertificate,
         "719 证书文件无法使用(不存在、无法读取或不含证书)!"},
        {"证书文件 that is a folder", certificates_->serverCertificate(), certificates_->folder(),
         "719 证书文件无法使用(不存在、无法读取或不含证书)!"},
    };
    // Restarts the server with this case's certificate; each case then asks the same url().
    for (const Case& c : cases) {
        serve(c.serverCertificate);
        HttpRequestOptions options;
        options.caFile = c.caFile;
        std::string cookies = "PASS_ID=p1";
        HttpResponse response;
        EXPECT_EQ(httpRequest(url(), cookies, options, &response), "") << c.what;
        EXPECT_EQ(response.statusText, c.status) << c.what;
        // Marks the failure as a certificate refusal, not a transport error.
        EXPECT_TRUE(response.tlsRefused) << c.what;
        EXPECT_FALSE(answeredWhole(response)) << c.what;
        // A refusal leaves the caller's cookie string exactly as it was passed in.
        EXPECT_EQ(cookies, "PASS_ID=p1") << c.what;
    }
}

TEST_F(HttpsRequestTest, ARedirectToPlainHttpIsRefusedBeforeAnythingGoesOutInTheClear) {
    // If this server were ever reached, it would answer and set sid=plain. The checks below show
    // that neither happened.
    test::RawHttpServer plain([](const std::string&) {
        return test::RawHttpServer::answer("200 OK", "Set-Cookie: sid=plain\r\n", "orders");
    });
    HttpRequestOptions options;
    options.caFile = certificates_->caFile();
    std::string cookies = "PASS_ID=p1";
    HttpResponse response;
    const std::string start = "https://127.0.0.1:" + std::to_string(port_) +
                              "/to-plain?port=" + std::to_string(plain.port());
    EXPECT_EQ(httpRequest(start, cookies, options, &response), "");
    EXPECT_EQ(response.statusText, "720 重定向从HTTPS转到不加密的HTTP, 已拒绝!");
    EXPECT_EQ(cookies, "PASS_ID=p1");
    // An empty request list shows the redirect was refused before any connection to the plain
    // port.
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(HttpsRequestTest, AnAnswerFromAnotherHttpsOriginIsAFailureWhenTheOriginMustAnswer) {
    // Runs the same redirect once with the origin rule on and once with it off.
    for (const bool answerFromOrigin : {true, false}) {
        HttpRequestOptions options;
        options.caFile = certificates_->caFile();
        options.answerFromOrigin = answerFromOrigin;
        std::string cookies = "PASS_ID=p1";
        HttpResponse response;
        const std::string answer =
            httpRequest("https://127.0.0.1:" + std::to_string(port_) + "/to-localhost", cookies,
                        options, &response);
        if (answerFromOrigin) {
            EXPECT_EQ(answer, "");
            EXPECT_EQ(response.statusText, "722 应答经重定向来自其他站点, 已拒绝!");
            EXPECT_EQ(cookies, "PASS_ID=p1");
        } else {
            // Redirected to "localhost", the request arrives with no cookie: the PASS_ID cookie
            // was not forwarded to the other origin.
            EXPECT_EQ(answer, "{\"cookie\":\"\",\"mallId\":7}");  // no cookie went there
            EXPECT_EQ(response.statusText, "200 OK");
        }
    }
}

TEST_F(HttpsRequestTest, PlainHttpToTheTlsPortIsNoAnswer) {
    HttpResponse response;
    EXPECT_EQ(httpRequest("http://127.0.0.1:" + std::to_string(port_) + "/", {}, &response), "");
    // Only the three-digit code is compared; the rest of the status text is not checked here.
    EXPECT_EQ(response.statusText.substr(0, 3), "712");
}

}  // namespace
}  // namespace veltrane

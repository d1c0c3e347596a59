// httpRequest against a bare libcurl easy handle, both fetching a small answer
// from the same loopback server, 1000 sequential GETs a run, over HTTP and
// HTTPS. Both reuse their connection the same way: the engine through one
// HttpSession, the bare side through one easy handle reset before each request
// (so after the first request neither makes a new connection or handshake).
//
// Both sides send the same request (the engine's default header lines, and
// the same cookies where there are any), so the server's share of the time is
// the same. HTTPS trust is the same on both sides: the system's certificate authorities
// plus the test authority. The engine adds the test authority to the system
// store; the bare side reads one bundle file holding both.
//
// The repetitions of all benchmarks run interleaved in random order. At the
// end the program prints the ratio engine / bare of the median and of the
// minimum times.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/http_request.h"
#include "net/http_session.h"
#include "tests/net/test_certificates.h"

namespace veltrane {
namespace {

constexpr int kRequestsPerRun = 1000;
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

// A small JSON answer like the back office's mall information.
const std::string kAnswer =
    "{\"success\":true,\"errorCode\":1000000,\"result\":{\"mallId\":445566,"
    "\"mallName\":\"\xE6\xB5\x8B\xE8\xAF\x95\xE5\xBA\x97\",\"mallLogo\":\"\"}}";

template <typename ServerType>
class LoopbackServer {
  public:
    template <typename... Args>
    explicit LoopbackServer(Args&&... args) : server_(std::forward<Args>(args)...) {
        // Answers leave at once instead of waiting for the client's delayed ACK.
        server_.set_tcp_nodelay(true);
        // Connections stay open for the whole run (the library's default closes them after 5).
        server_.set_keep_alive_max_count(1000000);
        server_.Get("/earth/api/mallInfo/queryFinalCredentialNew",
                    [](const httplib::Request&, httplib::Response& response) {
                        response.set_content(kAnswer, "application/json");
                    });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string url(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) +
               "/earth/api/mallInfo/queryFinalCredentialNew";
    }

  private:
    ServerType server_;
    int port_ = 0;
    std::thread thread_;
};

struct Fixture {
    test::TestCertificates certificates;
    LoopbackServer<httplib::Server> http;
    LoopbackServer<httplib::SSLServer> https{certificates.serverCertificate().c_str(),
                                             certificates.serverKey().c_str()};
    std::string combinedBundle = certificates.folder() + "/system-and-test.pem";

    Fixture() {
        std::ofstream out(combinedBundle, std::ios::binary);
        out << std::ifstream(kSystemBundle, std::ios::binary).rdbuf();
        out << std::ifstream(certificates.caFile(), std::ios::binary).rdbuf();
    }
};

Fixture* fixture = nullptr;

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

constexpr const char* kCookies = "PASS_ID=1-abcdefabcdef; api_uid=CiHdtl2x; mms_b84d1838=3616,3523";

// The header lines httpRequest sends by default, for the bare side to send as
// well: the server then parses the same request from both.
curl_slist* defaultLines() {
    static curl_slist* const lines = [] {
        curl_slist* list = nullptr;
        for (const char* line :
             {"User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)",
              "Accept: text/html, application/xhtml+xml, */*", "Accept-Encoding: gbk, GB2312",
              "Accept-Language: zh-cn", "Cache-Control: no-cache"}) {
            list = curl_slist_append(list, line);
        }
        return list;
    }();
    return lines;
}

// What a plain libcurl program does for one GET on its kept handle.
std::string bareGet(const std::string& url, const std::string& caBundle,
                    const char* cookies = nullptr) {
    std::string body;
    static CURL* const handle = curl_easy_init();
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, defaultLines());
    if (cookies != nullptr) {
        curl_easy_setopt(handle, CURLOPT_COOKIE, cookies);
    }
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    if (!caBundle.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, caBundle.c_str());
    }
    curl_easy_perform(handle);
    return body;
}

void check(benchmark::State& state, const std::string& answer) {
    if (answer != kAnswer) {
        state.SkipWithError("unexpected answer");
    }
}

void BM_BareCurl_Http(benchmark::State& state) {
    const std::string url = fixture->http.url("http");
    for (auto _ : state) {
        check(state, bareGet(url, {}));
    }
}

void BM_HttpRequest_Http(benchmark::State& state) {
    const std::string url = fixture->http.url("http");
    HttpSession session;
    HttpRequestOptions options;
    options.session = &session;
    for (auto _ : state) {
        check(state, httpRequest(url, options));
    }
}

void BM_BareCurlWithCookies_Http(benchmark::State& state) {
    const std::string url = fixture->http.url("http");
    for (auto _ : state) {
        check(state, bareGet(url, {}, kCookies));
    }
}

void BM_HttpRequestWithCookies_Http(benchmark::State& state) {
    const std::string url = fixture->http.url("http");
    HttpSession session;
    HttpRequestOptions options;
    options.session = &session;
    for (auto _ : state) {
        std::string cookies = kCookies;
        check(state, httpRequest(url, cookies, options));
    }
}

void BM_BareCurl_Https(benchmark::State& state) {
    const std::string url = fixture->https.url("https");
    for (auto _ : state) {
        check(state, bareGet(url, fixture->combinedBundle));
    }
}

void BM_HttpRequest_Https(benchmark::State& state) {
    const std::string url = fixture->https.url("https");
    HttpSession session;
    HttpRequestOptions options;
    options.session = &session;
    options.caFile = fixture->certificates.caFile();
    for (auto _ : state) {
        check(state, httpRequest(url, options));
    }
}

double minimum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// The median shows the typical run; the minimum the run least disturbed by
// other work on the machine.
#define VELTRANE_HTTP_BENCH(name)           \
    BENCHMARK(name)                         \
        ->Iterations(kRequestsPerRun)       \
        ->Repetitions(5)                    \
        ->ComputeStatistics("min", minimum) \
        ->Unit(benchmark::kMicrosecond)

VELTRANE_HTTP_BENCH(BM_BareCurl_Http);
VELTRANE_HTTP_BENCH(BM_HttpRequest_Http);
VELTRANE_HTTP_BENCH(BM_BareCurlWithCookies_Http);
VELTRANE_HTTP_BENCH(BM_HttpRequestWithCookies_Http);
VELTRANE_HTTP_BENCH(BM_BareCurl_Https);
VELTRANE_HTTP_BENCH(BM_HttpRequest_Https);

// The console output plus the median and minimum times, kept for the ratios
// printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate) {
                times_[run.aggregate_name][run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    void printRatios() const {
        printRatio("HTTP", "BM_HttpRequest_Http", "BM_BareCurl_Http");
        printRatio("HTTP with cookies", "BM_HttpRequestWithCookies_Http",
                   "BM_BareCurlWithCookies_Http");
        printRatio("HTTPS", "BM_HttpRequest_Https", "BM_BareCurl_Https");
    }

  private:
    void printRatio(const char* label, const std::string& engine, const std::string& bare) const {
        std::printf("ratio httpRequest / bare libcurl, %s:", label);
        for (const char* aggregate : {"median", "min"}) {
            const auto times = times_.find(aggregate);
            if (times == times_.end() || !times->second.contains(engine) ||
                !times->second.contains(bare)) {
                continue;
            }
            std::printf(" %s %.3f", aggregate, times->second.at(engine) / times->second.at(bare));
        }
        std::printf(" (goal <= 1.10)\n");
    }
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace
}  // namespace veltrane

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The runs of the engine and of bare libcurl are interleaved in random
    // order, so that other work on the machine weighs on both alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    veltrane::Fixture fixture;
    veltrane::fixture = &fixture;
    veltrane::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}

// The monitoring cycle's two speed goals, measured in one run:
//  1. an order update of 20 shops x 65 orders against the simulated back office on loopback,
//     with one shop at a time (同时更新店铺数=1), set against the floor of the same 1,360
//     requests made by bare libcurl one after another on one reused handle (the engine reuses
//     its worker's connection the same way; goal: ratio <= 1.15);
//  2. reloadOrderList of 10,000 stored orders across 100 shops into the in-memory window
//     state (goal: under 1 second, peak memory under 100 MB).
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/shop_registry.h"
#include "core/app_context.h"
#include "core/data_directory.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "net/http_request.h"
#include "net/http_session.h"
#include "net/service_addresses.h"
#include "net/shop_capture.h"
#include "orders/order_list.h"
#include "orders/order_store_file.h"
#include "orders/order_update.h"
#include "text/charset.h"
#include "tools/sim/sim_server.h"

namespace veltrane {
namespace {

// 20 shops of 65 orders make 1,300 orders; with three list pages and one detail request per order,
// each shop costs 68 requests, so one update is 1,360 requests.
constexpr int kUpdateShops = 20;
constexpr int kOrdersPerShop = 65;
// The reload orders are spread over the shops by index modulo 100, so each of the 100 shops holds
// 100 orders.
constexpr int kReloadShops = 100;
constexpr int kReloadOrders = 10000;

// A data folder with the program's layout and a headless context on it.
class Workspace {
  public:
    // The folder name carries the tag and the process id, so the update and reload workspaces
    // never share a folder, and a leftover folder from an earlier run is removed first.
    explicit Workspace(const std::string& tag)
        : folder_(std::filesystem::temp_directory_path() /
                  ("veltrane-bench-" + tag + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        const AppPaths paths = prepareDataDirectory(pathToGbk(folder_)).paths;
        createOrderStoreIfMissing(paths.orderStorePath);
        // The context is built on window_ and fakes_, which are declared before context_ and so
        // already exist here.
        context_ = std::make_unique<AppContext>(window_, fakes_.services());
        context_->setPaths(paths);
        window_.setText(TextControl::kUpdateInterval, "5");
    }
    ~Workspace() {
        // The context, which refers to window_ and fakes_, is released before the folder it works
        // in is deleted.
        context_.reset();
        std::filesystem::remove_all(folder_);
    }
    AppContext& context() { return *context_; }
    MemoryWindowState& window() { return window_; }

  private:
    std::filesystem::path folder_;
    MemoryWindowState window_;
    FakeServices fakes_;
    std::unique_ptr<AppContext> context_;
};

// ---- 1. the update against the floor ------------------------------------------------------

struct UpdateBed {
    sim::SimServer server;
    std::string base;
    std::unique_ptr<Workspace> space;
    std::vector<std::string> cookies;  // per shop, as the back office handed them out
    // Indexed like cookies: entry i lists the order numbers of shop-i, one detail request each in
    // the floor and engine runs.
    std::vector<std::vector<std::string>> orderNumbers;

    UpdateBed() {
        sim::SimConfig config;
        for (int i = 0; i < kUpdateShops; ++i) {
            sim::SimShopSpec spec;
            spec.name = "shop-" + std::to_string(i);
            spec.orderCount = kOrdersPerShop;
            config.shops.push_back(spec);
        }
        base = server.start(config);
        space = std::make_unique<Workspace>("update");
        writeProfileValue(space->context().settingsPath(), "服务地址", "商家后台", base);
        writeProfileValue(space->context().settingsPath(), "综合配置", "同时更新店铺数", "1");
        for (const sim::SimShopSpec& spec : config.shops) {
            const std::string login = server.login(spec.name);
            // The raw login is kept for the bare libcurl and engine runs, besides being stored in
            // the shop registry for the update.
            cookies.push_back(login);
            storeCapturedShop(space->context(), login);
            std::vector<std::string> numbers;
            const std::optional<sim::SimShop> shop = server.shop(spec.name);
            for (const sim::SimOrder& order : shop->orders) {
                numbers.push_back(order.orderSn);
            }
            orderNumbers.push_back(numbers);
        }
        // Loads the stored shops into the context so the first update sees all 20.
        reloadShopList(space->context());
    }
};

// Built on the first call and kept until exit, so the three benchmarks that use it share one
// simulated back office and one workspace, and the set-up is outside every timed loop.
UpdateBed& updateBed() {
    static UpdateBed bed;
    return bed;
}

// Infinity means "never measured"; main prints a ratio only from values that have dropped below
// it.
std::atomic<double> bestUpdateSeconds{std::numeric_limits<double>::infinity()};
std::atomic<double> bestFloorSeconds{std::numeric_limits<double>::infinity()};
std::atomic<double> bestEngineSeconds{std::numeric_limits<double>::infinity()};

// Seconds on the monotonic clock (<chrono> does not build with a GBK execution charset).
double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// On failure compare_exchange_weak reloads seen, so the loop ends once the stored value is no
// longer higher or the swap succeeds: best 2.0 and 1.5 seconds store 1.5; a later 2.5 leaves 1.5.
void keepBest(std::atomic<double>& best, double seconds) {
    double seen = best.load();
    while (seconds < seen && !best.compare_exchange_weak(seen, seconds)) {
    }
}

// Appends as many zero bytes as arrived, so every answer is read in full and grown into a string
// like the engine's, without keeping its content.
std::size_t discard(char*, std::size_t size, std::size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(static_cast<std::size_t>(size * count), '\0');
    return size * count;
}

// One request by bare libcurl on a kept handle (reset first, so its connection is reused),
// answer read whole.
void bareRequest(const std::string& url, const std::string& cookie, const std::string* body) {
    // One handle for the whole process; the reset clears its options but not its kept connection,
    // so each request after the first reuses it.
    static CURL* const curl = curl_easy_init();
    curl_easy_reset(curl);
    std::string answer;
    curl_slist* headers = nullptr;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_COOKIE, cookie.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    if (body != nullptr) {
        // The header list exists only for POSTs and is freed after the request; freeing a null
        // list does nothing.
        headers = curl_slist_append(headers, "Content-Type: application/json; charset=utf-8");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->c_str());
    }
    curl_easy_perform(curl);
    curl_slist_free_all(headers);
}

void BM_OrderUpdate20x65(benchmark::State& state) {
    UpdateBed& bed = updateBed();
    for (auto _ : state) {
        const double start = monotonicSeconds();
        runOrderUpdate(bed.space->context());
        keepBest(bestUpdateSeconds, monotonicSeconds() - start);
        // Each iteration must leave all 1,300 orders counted, or the timing would measure a
        // partial update.
        if (bed.space->context().orderTotal.load() != kUpdateShops * kOrdersPerShop) {
            state.SkipWithError("the update did not store every order");
        }
    }
    state.counters["requests"] = (3 + kOrdersPerShop) * kUpdateShops;
}

void BM_BareCurlFloor1360(benchmark::State& state) {
    UpdateBed& bed = updateBed();
    for (auto _ : state) {
        const double start = monotonicSeconds();
        for (int shop = 0; shop < kUpdateShops; ++shop) {
            const std::string& cookie = bed.cookies[shop];
            // Three list pages per shop, then one POST per stored order, the same 68 requests per
            // shop that the update makes.
            for (int page = 1; page <= 3; ++page) {
                bareRequest(ungroupOrdersUrl(bed.base, page), cookie, nullptr);
            }
            for (const std::string& orderSn : bed.orderNumbers[shop]) {
                const std::string body = "{\"orderSn\":\"" + orderSn + "\"}";
                bareRequest(orderDetailUrl(bed.base), cookie, &body);
            }
        }
        keepBest(bestFloorSeconds, monotonicSeconds() - start);
    }
    state.counters["requests"] = (3 + kOrdersPerShop) * kUpdateShops;
}

// The same requests through the program's engine (httpRequest), answers unread: separates the
// engine's share of the update's cost from the workflow's.
void BM_EngineRequests1360(benchmark::State& state) {
    UpdateBed& bed = updateBed();
    // List and detail options share one session, so both kinds of request go over the same kept
    // connection.
    HttpSession session;
    HttpRequestOptions list;
    list.session = &session;
    HttpRequestOptions detail;
    detail.session = &session;
    detail.method = kHttpPost;
    detail.extraHeaders = orderDetailHeaders();
    for (auto _ : state) {
        const double start = monotonicSeconds();
        for (int shop = 0; shop < kUpdateShops; ++shop) {
            // A copy per shop, so the engine is handed its own string and bed.cookies stays as
            // handed out for the other benchmarks.
            std::string cookie = bed.cookies[shop];
            for (int page = 1; page <= 3; ++page) {
                // DoNotOptimize keeps the unread answer from being discarded by the compiler.
                benchmark::DoNotOptimize(
                    httpRequest(ungroupOrdersUrl(bed.base, page), cookie, list));
            }
            for (const std::string& orderSn : bed.orderNumbers[shop]) {
                detail.body = orderDetailBody(orderSn);
                benchmark::DoNotOptimize(httpRequest(orderDetailUrl(bed.base), cookie, detail));
            }
        }
        keepBest(bestEngineSeconds, monotonicSeconds() - start);
    }
}

// The part of the update that is not requests: the reload of its 1,300 orders (store read,
// counters, settings and shop list written back).
void BM_ReloadAfterUpdate1300(benchmark::State& state) {
    UpdateBed& bed = updateBed();
    for (auto _ : state) {
        // Reloads whatever the update workspace's order store holds at this point in the run.
        reloadOrderList(bed.space->context());
    }
}

// ---- 2. the order-list reload -------------------------------------------------------------

struct ReloadBed {
    Workspace space{"reload"};

    ReloadBed() {
        AppContext& context = space.context();
        // The key comes from the settings path; each shop's login cache below is sealed with it.
        const std::string key = loginCacheKey(context.settingsPath());
        ProfileFile::update(context.shopRegistryPath(), [&](ProfileDocument& registry) {
            for (int i = 0; i < kReloadShops; ++i) {
                const std::string shop = "旗舰店" + std::to_string(i);
                registry.setValue(shop, "店铺编号", std::to_string(100000 + i));
                // Each shop gets a sealed 1,500-byte login, so the registry is as large as one
                // with real logins.
                registry.setValue(shop, "登录缓存",
                                  sealLoginCache("PASS_ID=" + std::string(1500, 'x'), key));
                registry.setValue(shop, "更新时间", "2024/05/01 12/30/00");
            }
        });
        std::vector<OrderRecord> records;
        for (int i = 0; i < kReloadOrders; ++i) {
            OrderRecord record;
            record.shopName = "旗舰店" + std::to_string(i % kReloadShops);
            record.orderSn = "240610-" + std::to_string(100000000000000LL + i);
            record.variant = "白色 标准版";
            record.goods = std::to_string(33392795949LL + i % 150) + "[无线蓝牙耳机 降噪超长续航]";
            record.groupId = std::to_string(1913249924361276LL + i);
            // Order times step back 7 seconds each, so the 10,000 orders span about 19 hours.
            record.time = std::to_string(1717999496 - i * 7);
            // Every seventh order has the city 北京市, the others 苏州市.
            record.receiver = joinReceiverBlock({"朱芳", "174****8329", "江苏省",
                                                 i % 7 == 0 ? "北京市" : "苏州市", "吴中区",
                                                 "解放路424号阳光花园26栋2304室"});
            records.push_back(record);
        }
        writeOrderRecords(context.orderStorePath(), records);
        space.window().setText(TextControl::kUpdateFeature, "北京");
        reloadShopList(context);
    }
};

void BM_ReloadOrderList10000(benchmark::State& state) {
    // Built once, on the first call, before the timed loop starts.
    static ReloadBed bed;
    for (auto _ : state) {
        reloadOrderList(bed.space.context());
        if (bed.space.window().orderRowCount() == 0) {
            state.SkipWithError("nothing listed");
        }
    }
    rusage usage{};
    // ru_maxrss is the process's peak in kilobytes on Linux, so dividing by 1,024 gives megabytes;
    // it counts everything run before, which is why this benchmark is registered first.
    getrusage(RUSAGE_SELF, &usage);
    state.counters["rows"] = bed.space.window().orderRowCount();
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The reload first, so that the process's peak memory is its own.
BENCHMARK(BM_ReloadOrderList10000)->Unit(benchmark::kMillisecond)->Iterations(5);
// The floor is registered twice, before and after the update, and keepBest keeps the lower of both
// runs.
BENCHMARK(BM_BareCurlFloor1360)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineRequests1360)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReloadAfterUpdate1300)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OrderUpdate20x65)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareCurlFloor1360)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace veltrane

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The best times are read after all benchmarks ran; a benchmark left out, for example by a
    // filter, stays at infinity.
    const double update = veltrane::bestUpdateSeconds.load();
    const double floor = veltrane::bestFloorSeconds.load();
    const double engine = veltrane::bestEngineSeconds.load();
    // Printed only when both sides ran: a best update of 1.150 s against a floor of 1.000 s prints
    // ratio 1.150, just at the goal.
    if (update < std::numeric_limits<double>::infinity() &&
        floor < std::numeric_limits<double>::infinity()) {
        std::printf(
            "update 20x65: best %.3f s; bare libcurl floor: best %.3f s; ratio %.3f "
            "(goal <= 1.15)\n",
            update, floor, update / floor);
    }
    if (engine < std::numeric_limits<double>::infinity() &&
        floor < std::numeric_limits<double>::infinity()) {
        // engine / floor is the engine's own cost over bare libcurl; update / engine is what the
        // workflow adds on top of the engine.
        std::printf(
            "the same requests through httpRequest alone: best %.3f s, %.3f of the floor; "
            "the update takes %.3f of it\n",
            engine, engine / floor, update / engine);
    }
    curl_global_cleanup();
    return 0;
}

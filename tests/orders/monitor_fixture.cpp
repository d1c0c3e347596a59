/*
 * Each fixture gets its own temporary folder laid out as a data directory with an empty order
 * store, plus an AppContext over the in-memory window and the fake services. Tests then call
 * startSim to point the settings at a running simulated back office, and registerShop to log shops
 * in and store them. The other helpers read or write the store, the registry and raw files, or
 * filter the requests the simulation recorded. Teardown runs in a fixed order: the context, then
 * the simulation, then the folder.
 */
#include "tests/orders/monitor_fixture.h"

#include <atomic>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "config/login_seal.h"
#include "config/profile_file.h"
#include "config/shop_registry.h"
#include "core/data_directory.h"
#include "net/shop_capture.h"
#include "orders/order_store_file.h"
#include "text/charset.h"

namespace veltrane {

namespace {

// The process id and a counter keep folders apart, across parallel test processes and across
// fixtures in one process. For example, the second fixture in process 4242 gets
// veltrane-monitor-4242-1. remove_all clears anything left under that name by an earlier run that
// had the same id.
std::filesystem::path freshFolder() {
    static std::atomic<int> next{0};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("veltrane-monitor-" + std::to_string(::getpid()) + "-" + std::to_string(next++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

// root_ is declared first, so it is set before the other members are built. The context is made
// only after the folder and store exist, and it is given the prepared paths.
MonitorFixture::MonitorFixture() : root_(freshFolder()) {
    const DataDirectoryOutcome prepared = prepareDataDirectory(pathToGbk(root_));
    paths_ = prepared.paths;
    createOrderStoreIfMissing(paths_.orderStorePath);
    context_ = std::make_unique<AppContext>(window_, fakes_.services());
    context_->setPaths(paths_);
    window_.setText(TextControl::kUpdateInterval, "5");
}

// The simulation is stopped only after the context is gone, so workers still running never talk to
// a stopped server. The error_code overload keeps a failed removal from throwing out of the
// destructor.
MonitorFixture::~MonitorFixture() {
    context_.reset();  // joins the workers first
    sim_.stop();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

// The same base address goes into all three service settings. If the start fails, the ASSERT
// returns early and no settings are written.
void MonitorFixture::startSim(std::vector<sim::SimShopSpec> shops, bool https) {
    sim::SimConfig config;
    config.shops = std::move(shops);
    if (https) {
        config.tlsDir = simCaFile().parent_path().string();
    }
    if (config.shops.empty()) {
        config.shops.push_back(
            shopSpec("占位店铺", 0));  // an empty list means the default scenario
    }
    const std::string base = sim_.start(config);
    ASSERT_FALSE(base.empty()) << sim_.lastError();
    writeProfileValue(paths_.settingsPath, "服务地址", "商家后台", base);
    writeProfileValue(paths_.settingsPath, "服务地址", "移动商城", base);
    writeProfileValue(paths_.settingsPath, "服务地址", "计数页面", base);
    if (https) {
        writeProfileValue(paths_.settingsPath, "服务地址", "证书文件", pathToGbk(simCaFile()));
    }
}

// The simulation works in UTF-8 and the program in GBK, hence the conversions both ways. The
// EXPECTs record failures but let the test continue.
std::string MonitorFixture::registerShop(const std::string& name) {
    const std::string cookies = utf8ToGbk(sim_.login(gbkToUtf8(name)));
    EXPECT_FALSE(cookies.empty()) << "no such shop at the back office";
    const std::optional<CapturedShop> captured = storeCapturedShop(*context_, cookies);
    EXPECT_TRUE(captured.has_value());
    reloadShopList(*context_);
    return cookies;
}

// If the store does not open, the test fails and gets an empty list, so size checks see 0 rather
// than crash.
std::vector<OrderRecord> MonitorFixture::storedOrders() {
    std::optional<std::vector<OrderRecord>> records = readOrderRecords(paths_.orderStorePath);
    if (!records) {
        ADD_FAILURE() << "the store does not open";
        return {};
    }
    return *records;
}

// A failed ASSERT here ends only this helper; the calling test goes on.
void MonitorFixture::writeStore(const std::vector<OrderRecord>& records) {
    ASSERT_TRUE(writeOrderRecords(paths_.orderStorePath, records));
}

std::string MonitorFixture::registryValue(const std::string& section, const std::string& key,
                                          const std::string& defaultValue) {
    return readProfileValue(paths_.shopRegistryPath, section, key, defaultValue);
}

// A missing file gives an empty string, because the failed stream yields an empty range.
std::string MonitorFixture::fileBytes(const std::string& path) const {
    std::ifstream in(gbkToPath(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Matching requests keep the order in which the simulation recorded them.
std::vector<sim::SimRequest> MonitorFixture::requestsTo(sim::SimEndpoint endpoint) const {
    std::vector<sim::SimRequest> picked;
    for (sim::SimRequest& request : sim_.requests()) {
        if (request.endpoint == endpoint) {
            picked.push_back(std::move(request));
        }
    }
    return picked;
}

// Specs take GBK names from the tests and hold them as UTF-8 for the simulation.
sim::SimShopSpec MonitorFixture::shopSpec(const std::string& name, int orders, long long mallId) {
    sim::SimShopSpec spec;
    spec.name = gbkToUtf8(name);
    spec.orderCount = orders;
    spec.mallId = mallId;
    return spec;
}

// The order number is built from groupId, so records sharing a groupId also share a number. With
// the defaults it is 191025-987654321.
OrderRecord makeRecord(const std::string& shop, const std::string& goods,
                       const std::string& receiverCity, const std::string& time,
                       const std::string& groupId) {
    OrderRecord record;
    record.shopName = shop;
    record.orderSn = "191025-" + groupId;
    record.variant = "默认套餐";
    record.goods = goods;
    record.groupId = groupId;
    record.time = time;
    record.receiver =
        joinReceiverBlock({"张三", "138****5678", "某省", receiverCity, "某区", "某路1号"});
    return record;
}

}  // namespace veltrane

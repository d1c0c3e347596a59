// A data folder laid out like the program's, the in-memory window, recording services and a
// simulated back office on loopback: the ground the monitoring workflow tests stand on.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"
#include "orders/order_record.h"
#include "tools/sim/sim_server.h"

namespace veltrane {

class MonitorFixture : public ::testing::Test {
  protected:
    MonitorFixture();
    ~MonitorFixture() override;

    AppContext& context() { return *context_; }
    MemoryWindowState& window() { return window_; }
    FakeServices& fakes() { return fakes_; }
    sim::SimServer& sim() { return sim_; }
    const AppPaths& paths() const { return paths_; }

    // Starts the simulated back office with these shops (GBK names) and points the settings
    // (服务地址: 商家后台, 移动商城, 计数页面) at it. With `https`, it answers over HTTPS and
    // 证书文件 names its authority's file (simCaFile()).
    void startSim(std::vector<sim::SimShopSpec> shops, bool https = false);
    std::filesystem::path simCaFile() const { return root_ / "sim-tls" / "ca.pem"; }

    // Logs the shop in at the simulated back office and stores it as the capture does; the
    // shop list is reloaded. Gives the (GBK) cookie text that was stored.
    std::string registerShop(const std::string& name);

    // The store's records, or writes them as the whole store.
    std::vector<OrderRecord> storedOrders();
    void writeStore(const std::vector<OrderRecord>& records);

    std::string registryValue(const std::string& section, const std::string& key,
                              const std::string& defaultValue = "");
    std::string fileBytes(const std::string& path) const;

    // Requests the simulated back office saw at one endpoint.
    std::vector<sim::SimRequest> requestsTo(sim::SimEndpoint endpoint) const;

    // A spec with a GBK shop name.
    static sim::SimShopSpec shopSpec(const std::string& name, int orders, long long mallId = 0);

  private:
    std::filesystem::path root_;
    AppPaths paths_;
    sim::SimServer sim_;
    MemoryWindowState window_;
    FakeServices fakes_;
    std::unique_ptr<AppContext> context_;
};

// A record with a shop, goods, time and receiver block (six parts joined).
OrderRecord makeRecord(const std::string& shop, const std::string& goods,
                       const std::string& receiverCity, const std::string& time = "1571990017",
                       const std::string& groupId = "987654321");

}  // namespace veltrane

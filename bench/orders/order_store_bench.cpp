// Reading and writing a store of 10,000 orders, set against reading the same file's bytes
// with a plain stream (the floor of any reader).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "orders/order_store_file.h"
#include "text/charset.h"

namespace veltrane {
namespace {

constexpr int kOrders = 10000;

struct StoreFile {
    StoreFile() {
        folder = std::filesystem::temp_directory_path() /
                 ("veltrane-store-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = pathToGbk(folder) + "/待成团.db";
        createOrderStoreIfMissing(path);
        std::vector<OrderRecord> records;
        for (int i = 0; i < kOrders; ++i) {
            records.push_back(OrderRecord{
                "店铺" + std::to_string(i % 100), "231025-" + std::to_string(100000000 + i),
                "红色 XL 加厚款", std::to_string(500000 + i % 37) + "[保温杯 500ml 不锈钢]",
                std::to_string(900000000 + i), "1571990017",
                joinReceiverBlock({"张三", "13800000000", "广东省", "深圳市", "南山区",
                                   "科技园某某路" + std::to_string(i) + "号"})});
        }
        writeOrderRecords(path, records);
    }
    ~StoreFile() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string path;
};

StoreFile& storeFile() {
    static StoreFile file;
    return file;
}

void BM_ReadFileBytesFloor(benchmark::State& state) {
    const std::filesystem::path file = gbkToPath(storeFile().path);
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::string bytes(std::filesystem::file_size(file), '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadFileBytesFloor)->Unit(benchmark::kMillisecond);

void BM_OpenAndReadEveryField(benchmark::State& state) {
    for (auto _ : state) {
        OrderStoreFile store;
        store.open(storeFile().path);
        std::size_t bytes = 0;
        store.forEachRecord([&bytes](const store_format::RecordView& record) {
            for (int field = 1; field <= store_format::kFieldCount; ++field) {
                bytes += record.field(field).size();
            }
        });
        benchmark::DoNotOptimize(bytes);
        store.close();
    }
}
BENCHMARK(BM_OpenAndReadEveryField)->Unit(benchmark::kMillisecond);

void BM_RewriteTenThousandOrders(benchmark::State& state) {
    for (auto _ : state) {
        const std::optional<std::vector<OrderRecord>> records = readOrderRecords(storeFile().path);
        writeOrderRecords(storeFile().path, *records);
    }
}
BENCHMARK(BM_RewriteTenThousandOrders)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veltrane

// The order store: any file opens or is refused with a status; an opened store lists its
// records, takes one more and writes a file that opens again with every record in place.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_target.h"
#include "orders/order_store_file.h"

using namespace veltrane;

namespace {

// One folder per process for the store file, removed at exit.
struct StoreFolder {
    StoreFolder() {
        folder = std::filesystem::temp_directory_path() /
                 ("veltrane-fuzz-store-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~StoreFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static StoreFolder folder;
    const std::string path = (folder.folder / "store.db").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    OrderStoreFile store;
    if (!store.open(path)) {
        fuzz::require(store.status() != OrderStoreStatus::kOpen, "a refusal has its reason");
        return 0;
    }
    const int count = store.count();
    fuzz::require(count >= 0 && static_cast<std::size_t>(count) * store_format::kRecordSize +
                                        store_format::kHeaderSize <=
                                    size,
                  "records come from the file");
    std::vector<OrderRecord> records;
    const bool read = store.forEachRecord([&records](const store_format::RecordView& record) {
        for (int field = 1; field <= store_format::kFieldCount; ++field) {
            fuzz::require(record.field(field).size() <=
                              static_cast<std::size_t>(store_format::kFieldWidth[field]),
                          "a field fits its width");
        }
        records.push_back(record.record());
    });
    fuzz::require(read, "an opened store reads to its last record");
    store.close();
    OrderRecord added;
    added.shopName = "fuzz";
    added.orderSn = std::string(300, 'x');  // cut to its width
    records.push_back(added);
    fuzz::require(writeOrderRecords(path, records), "the store writes");

    const std::optional<std::vector<OrderRecord>> again = readOrderRecords(path);
    fuzz::require(again && again->size() == records.size(), "written store opens whole");
    if (count > 0) {
        fuzz::require(again->front().shopName == records.front().shopName, "records stay");
    }
    return 0;
}

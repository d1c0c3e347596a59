// The order store: any file opens or is refused with a status; an opened store lists its
// records, takes one more and writes a file that opens again with every record in place.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_target.h"
#include "orders/order_store.h"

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

    OrderStore store;
    if (!store.open(path)) {
        fuzz::require(store.status() != OrderStoreStatus::kOpen, "a refusal has its reason");
        return 0;
    }
    const int count = store.count();
    fuzz::require(count >= 0 && static_cast<std::size_t>(count) * OrderStore::kRecordSize +
                                        OrderStore::kHeaderSize <=
                                    size,
                  "records come from the file");
    for (int i = 0; i < count; ++i) {
        for (int field = 1; field <= OrderStore::kFieldCount; ++field) {
            fuzz::require(store.field(i, field).size() <=
                              static_cast<std::size_t>(OrderStore::kFieldWidth[field]),
                          "a field fits its width");
        }
    }
    const OrderRecord first = count > 0 ? store.record(0) : OrderRecord{};
    OrderRecord added;
    added.shopName = "fuzz";
    added.orderSn = std::string(300, 'x');  // cut to its width
    store.append(added);
    fuzz::require(store.close(), "the store writes");

    OrderStore again;
    fuzz::require(again.open(path) && again.count() == count + 1, "written store opens whole");
    if (count > 0) {
        fuzz::require(again.record(0).shopName == first.shopName, "records stay");
    }
    again.close();
    return 0;
}

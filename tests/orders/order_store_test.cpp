/*
 * Tests the order store file: a header, described in kTemplateHex, followed by fixed-length
 * records of 1716 bytes, where a new file is the template and a rewrite is a replacement that
 * announces a count, appends records and finishes. Each test works in its own temporary folder
 * named by process id and test name; the store calls take a GBK path string, while the checks read
 * bytes through the filesystem path. The tests check that foreign files are refused untouched, a
 * truncated record area keeps its whole records, and the span lock is held from open to close.
 * They also check that unfinished, failing, killed and concurrent replacements never leave a
 * broken or partly written store.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orders/order_store_file.h"
#include "text/charset.h"

namespace veltrane {
namespace {

// The empty store: header (116 bytes), then the descriptors of 店名 订单 套餐 商品 团号 时间
// 地址 (72 bytes each).
const char kTemplateHex[] =
    "574544420000010010279314765ee5400000000072010000b406000000000000000000000000000000000000000000"
    "00"
    "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
    "00"
    "0000000000000000000000000000000007000000"
    "b5eac3fb000000000000000000000000000000000a00000004000000c8000000000000000000000000000000000000"
    "00"
    "000000000000000000000000000000000000000000000000"
    "b6a9b5a5000000000000000000000000000000000a000000cc000000c8000000000000000000000000000000000000"
    "00"
    "000000000000000000000000000000000000000000000000"
    "ccd7b2cd000000000000000000000000000000000a00000094010000c8000000000000000000000000000000000000"
    "00"
    "000000000000000000000000000000000000000000000000"
    "c9ccc6b7000000000000000000000000000000000a0000005c020000c8000000000000000000000000000000000000"
    "00"
    "000000000000000000000000000000000000000000000000"
    "cdc5bac5000000000000000000000000000000000a00000024030000c8000000000000000000000000000000000000"
    "00"
    "000000000000000000000000000000000000000000000000"
    "cab1bce4000000000000000000000000000000000a000000ec030000c8000000000000000000000000000000000000"
    "00"
    "000000000000000000000000000000000000000000000000"
    "b5d8d6b7000000000000000000000000000000000a000000b404000000020000000000000000000000000000000000"
    "00"
    "000000000000000000000000000000000000000000000000";

// Turns each pair of hex digits into one byte; an odd last digit is ignored. The split literals
// above join into one string before this runs.
std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// Shop names cycle through three values, and the order number, group id and street grow with n, so
// each record differs and the round-trip order can be checked.
OrderRecord sampleRecord(int n) {
    return OrderRecord{"店铺" + std::to_string(n % 3),
                       "2310" + std::to_string(100000 + n),
                       "红色 XL",
                       "123[保温杯 500ml]",
                       "98765" + std::to_string(n),
                       "1571990017",
                       joinReceiverBlock({"张三", "13800000000", "北京市", "北京市", "朝阳区",
                                          "某某路" + std::to_string(n) + "号"})};
}

std::vector<OrderRecord> sampleRecords(int count, int offset = 0) {
    std::vector<OrderRecord> records;
    for (int i = 0; i < count; ++i) {
        records.push_back(sampleRecord(offset + i));
    }
    return records;
}

class OrderStoreTest : public testing::Test {
  protected:
    void SetUp() override {
        // The folder name holds the test's name and the process id, and any leftover from an
        // earlier run is removed, so the forked-process tests never share files.
        dir_ = std::filesystem::temp_directory_path() /
               ("veltrane-store-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // path_ is the GBK string the store API takes; file_ is the same file as a filesystem
        // path, for byte-level checks.
        path_ = pathToGbk(dir_) + "/待成团.db";
        file_ = gbkToPath(path_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Creates the store if needed, then replaces its whole content with the first count sample
    // records.
    void writeRecords(int count) {
        ASSERT_TRUE(createOrderStoreIfMissing(path_));
        ASSERT_TRUE(writeOrderRecords(path_, sampleRecords(count)));
    }

    std::vector<OrderRecord> storedRecords() {
        const std::optional<std::vector<OrderRecord>> records = readOrderRecords(path_);
        EXPECT_TRUE(records.has_value()) << "the store does not read";
        // On a store that does not read, the failed expectation is recorded and an empty list is
        // returned, so the caller's size checks fail without a crash.
        return records.value_or(std::vector<OrderRecord>{});
    }

    std::filesystem::path dir_;
    std::string path_;
    std::filesystem::path file_;
};

TEST_F(OrderStoreTest, NewStoreIsExactlyTheTemplateAndOpensEmpty) {
    // 116 + 7 × 72 = 620 bytes: the header and seven field descriptors.
    const std::string expected = fromHex(kTemplateHex);
    ASSERT_EQ(expected.size(), 620u);
    EXPECT_EQ(store_format::templateBytes(), expected);
    double created = 0;
    // The template's header bytes are checked exactly, including the double stored at offset 8.
    std::memcpy(&created, expected.data() + 8, sizeof created);
    EXPECT_EQ(created, 43763.69001157407);

    ASSERT_TRUE(createOrderStoreIfMissing(path_));
    EXPECT_EQ(readFile(file_), expected);
    OrderStoreFile store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.status(), OrderStoreStatus::kOpen);
    EXPECT_EQ(store.count(), 0);
    store.close();
    // Opening and closing a store without replacing anything leaves its bytes as they were.
    EXPECT_EQ(readFile(file_), expected);  // nothing changed, nothing written
}

TEST_F(OrderStoreTest, AnExistingStoreIsNeverOverwrittenByTheTemplate) {
    writeRecords(2);
    const std::string before = readFile(file_);
    // An existing store is left as it is and counts as success, while a missing folder is not
    // created and the call fails.
    EXPECT_TRUE(createOrderStoreIfMissing(path_));
    EXPECT_EQ(readFile(file_), before);
    EXPECT_FALSE(createOrderStoreIfMissing(pathToGbk(dir_) + "/no folder/待成团.db"));
}

TEST_F(OrderStoreTest, FieldsAreCutToTheirWidthAndPaddedWithZeros) {
    ASSERT_TRUE(createOrderStoreIfMissing(path_));
    const std::string goods250 = std::string(125, 'g') + std::string(125, 'h');
    const std::string address600(600, 'a');
    const std::string receiverWithEmptyStreet =
        joinReceiverBlock({"李四", "139", "广东省", "深圳市", "南山区", ""});
    OrderRecord cut;
    cut.goods = goods250;
    cut.receiver = address600;
    ASSERT_TRUE(writeOrderRecords(
        path_, {cut, OrderRecord{"店", "1", "", "", "", "", receiverWithEmptyStreet}}));
    EXPECT_EQ(std::filesystem::file_size(file_), 620u + 2 * 1716u);
    const std::string bytes = readFile(file_);
    // The first record starts right after the 620-byte header, with a 4-byte word before its
    // fields; field(1) is the empty shop name.
    const store_format::RecordView first(bytes.data() + 620);
    EXPECT_EQ(first.bytes().substr(0, 4), std::string(4, '\0'));  // the engine's word
    EXPECT_EQ(first.field(4), goods250.substr(0, 200));
    EXPECT_EQ(first.field(7), address600.substr(0, 512));
    EXPECT_EQ(first.field(1), "");
    EXPECT_EQ(first.bytes().substr(4 + 200, 200), std::string(200, '\0'));  // padded 订单
    const std::vector<OrderRecord> records = storedRecords();
    ASSERT_EQ(records.size(), 2u);
    // An empty last part of the receiver block survives being written and read back.
    EXPECT_EQ(records[1].receiver, receiverWithEmptyStreet);
    const ReceiverParts parts = splitReceiverBlock(records[1].receiver);
    EXPECT_EQ(parts, (ReceiverParts{"李四", "139", "广东省", "深圳市", "南山区", ""}));
}

// Records written record by record read back in order across the chunks they are read in, and
// the file is exactly the header with its count and the records after it.
TEST_F(OrderStoreTest, RecordsRoundTripInOrderAcrossReadChunks) {
    for (const int count : {0, 1, 255, 256, 257, 600}) {
        // Writing a single record before each count shows that the next write replaces the file
        // instead of appending to it: the size is exactly 620 + count × 1716.
        writeRecords(1);  // something else in between
        writeRecords(count);
        const std::string bytes = readFile(file_);
        ASSERT_EQ(bytes.size(), 620u + static_cast<std::size_t>(count) * 1716u) << count;
        EXPECT_EQ(store_format::recordCount(bytes), count);
        EXPECT_EQ(storedRecords(), sampleRecords(count)) << count;
    }
}

TEST_F(OrderStoreTest, NoRecordsLeaveExactlyTheTemplate) {
    writeRecords(5);
    // Replacing with no records gives back the exact template bytes.
    ASSERT_TRUE(writeOrderRecords(path_, {}));
    EXPECT_EQ(readFile(file_), fromHex(kTemplateHex));
    EXPECT_TRUE(storedRecords().empty());
}

TEST_F(OrderStoreTest, FilesThatAreNotAStoreAreRefused) {
    const std::string good = fromHex(kTemplateHex);
    // Copies the good template and overwrites one 4-byte header word at the given offset with the
    // given value.
    auto withWord = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + at, &value, 4);
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"other magic", "WEDC" + good.substr(4)},
        {"higher version", withWord(4, 65537)},
        {"negative engine word", withWord(16, 0xFFFFFFFF)},
        {"engine word below one", withWord(20, 0)},
        {"record length zero", withWord(24, 0)},
        {"other record length", withWord(24, 1717)},
        {"no fields", withWord(112, 0)},
        {"other field width", withWord(116 + 72 * 3 + 28, 100)},
        {"short header", good.substr(0, 619)},
        {"empty file", ""},
    };
    // Each refused file is opened as kNotAStore with count 0, cannot be written, and keeps its
    // bytes exactly. A missing file is reported as kMissing instead.
    for (const auto& c : cases) {
        writeFile(file_, c.bytes);
        OrderStoreFile store;
        EXPECT_FALSE(store.open(path_)) << c.name;
        EXPECT_EQ(store.status(), OrderStoreStatus::kNotAStore) << c.name;
        EXPECT_EQ(store.count(), 0) << c.name;
        EXPECT_FALSE(writeOrderRecords(path_, sampleRecords(1))) << c.name;
        EXPECT_EQ(readFile(file_), c.bytes) << c.name;  // left alone
    }
    std::filesystem::remove(file_);
    OrderStoreFile store;
    EXPECT_FALSE(store.open(path_));
    EXPECT_EQ(store.status(), OrderStoreStatus::kMissing);
}

// A file cut inside its records (copied off a full disk, say) keeps its whole records and is
// made sound again by the next replacement.
TEST_F(OrderStoreTest, ATruncatedRecordAreaKeepsTheWholeRecords) {
    writeRecords(4);
    // The file is cut to two whole records and 100 bytes of a third: the open recovers the 2 whole
    // records, and rewriting them restores the exact size and kOpen.
    std::filesystem::resize_file(file_, 620 + 2 * 1716 + 100);
    std::vector<OrderRecord> kept;
    {
        OrderStoreFile store;
        ASSERT_TRUE(store.open(path_));
        EXPECT_EQ(store.status(), OrderStoreStatus::kRecovered);
        ASSERT_EQ(store.count(), 2);
        ASSERT_TRUE(store.forEachRecord(
            [&kept](const store_format::RecordView& record) { kept.push_back(record.record()); }));
    }
    EXPECT_EQ(kept, sampleRecords(2));
    ASSERT_TRUE(writeOrderRecords(path_, kept));
    EXPECT_EQ(std::filesystem::file_size(file_), 620u + 2 * 1716u);
    OrderStoreFile store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.status(), OrderStoreStatus::kOpen);
    EXPECT_EQ(store.count(), 2);
}

TEST_F(OrderStoreTest, TheSpanLockIsHeldFromOpenToClose) {
    writeRecords(1);
    std::mutex span;
    OrderStoreFile store(&span);
    ASSERT_TRUE(store.open(path_));
    // While the store is open, the span mutex passed to it is held.
    EXPECT_FALSE(span.try_lock());
    store.close();
    ASSERT_TRUE(span.try_lock());
    span.unlock();
    {
        OrderStoreFile failing(&span);
        EXPECT_FALSE(failing.open(path_ + ".missing"));
        EXPECT_TRUE(span.try_lock());  // a failed open holds nothing
        span.unlock();
        OrderStoreFile dropped(&span);
        ASSERT_TRUE(dropped.open(path_));
    }
    EXPECT_TRUE(span.try_lock());  // released by the destructor
    span.unlock();
}

// Any name ending in .tmp counts as a leftover temporary file from a replacement.
bool leftTemporaries(const std::filesystem::path& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().string().ends_with(".tmp")) {
            return true;
        }
    }
    return false;
}

// A replacement that is not finished as announced never reaches the file, leaves no temporary
// file behind and gives up its locks.
TEST_F(OrderStoreTest, AnUnfinishedReplacementKeepsTheOldStore) {
    const struct {
        const char* name;
        int announced;
        int appended;
        bool finish;
    } cases[] = {
        {"fewer records than announced", 300, 299, true},
        {"more records than announced", 300, 301, true},
        {"span ended before finishing", 300, 300, false},
    };
    writeRecords(3);
    const std::string before = readFile(file_);
    std::mutex span;
    // Each case ends its store at the block's closing brace. The old bytes must be unchanged, no
    // .tmp file may remain, and the mutex must be free again. A count mismatch makes
    // finishReplacing fail with kWriteFailed, and destroying the store without finishing drops the
    // replacement.
    for (const auto& c : cases) {
        {
            OrderStoreFile store(&span);
            ASSERT_TRUE(store.open(path_));
            ASSERT_TRUE(store.startReplacing(c.announced));
            for (int i = 0; i < c.appended; ++i) {
                store.append(sampleRecord(i + 10));
            }
            if (c.finish) {
                EXPECT_FALSE(store.finishReplacing()) << c.name;
                EXPECT_EQ(store.status(), OrderStoreStatus::kWriteFailed) << c.name;
            }
        }
        EXPECT_EQ(readFile(file_), before) << c.name;
        EXPECT_FALSE(leftTemporaries(dir_)) << c.name;
        ASSERT_TRUE(span.try_lock()) << c.name;
        span.unlock();
    }
}

// The disk fills half-way through the records (a file size limit stands in for it): the
// failure is reported and the old store stays whole.
TEST_F(OrderStoreTest, AReplacementTheDiskCannotHoldKeepsTheOldStore) {
    writeRecords(3);
    const std::string before = readFile(file_);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 600 records need 620 + 600 × 1716 = 1,030,220 bytes, far more than the 200,000-byte
        // limit.
        const rlimit limit{200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(writeOrderRecords(path_, sampleRecords(600)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure was not reported";
    EXPECT_EQ(readFile(file_), before);
    EXPECT_FALSE(leftTemporaries(dir_));
}

// A writer that keeps rewriting the store record by record is killed at arbitrary moments;
// every time the file opens as a sound store holding one whole generation of records.
TEST_F(OrderStoreTest, AStoreKilledMidUpdateStillOpens) {
    constexpr int kRecords = 300;
    writeRecords(kRecords);
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each generation writes its number into the time field of all 300 records, so a mix
            // of two generations would show as differing time fields.
            for (int generation = 0;; ++generation) {
                OrderStoreFile store;
                if (!store.open(path_) || !store.startReplacing(kRecords)) {
                    ::_exit(3);
                }
                for (int i = 0; i < kRecords; ++i) {
                    OrderRecord record = sampleRecord(i);
                    record.time = std::to_string(generation);
                    store.append(record);
                }
                store.finishReplacing();
            }
        }
        ::usleep(20000 + round * 13000);  // the moment of the kill, not a wait
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A signal ending is required because exit code 3 would mean the writer could not open or
        // start a replacement.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer could not open the store";

        const std::vector<OrderRecord> records = storedRecords();
        EXPECT_FALSE(leftTemporaries(dir_)) << "opening cleared away the killed write's file";
        ASSERT_EQ(records.size(), static_cast<std::size_t>(kRecords)) << "round " << round;
        for (int i = 0; i < kRecords; ++i) {
            const OrderRecord& record = records[static_cast<std::size_t>(i)];
            // All records must share the first record's generation, and order numbers must stay in
            // sample order.
            ASSERT_EQ(record.time, records.front().time);
            ASSERT_EQ(record.orderSn, sampleRecord(i).orderSn);
        }
    }
}

// One span reads the store and writes it again with one more order.
bool addOneRecord(const std::string& path, const OrderRecord& added) {
    OrderStoreFile store;
    std::vector<OrderRecord> records;
    if (!store.open(path) || !store.forEachRecord([&records](const store_format::RecordView& r) {
            records.push_back(r.record());
        })) {
        return false;
    }
    records.push_back(added);
    if (!store.startReplacing(static_cast<int>(records.size()))) {
        return false;
    }
    for (const OrderRecord& record : records) {
        store.append(record);
    }
    return store.finishReplacing();
}

// Processes that each add orders at once (the program and tools on one data folder) take
// turns from open to the end of the replacement: every order remains, and the store is
// private to the user.
TEST_F(OrderStoreTest, WritersInSeveralProcessesLoseNothing) {
    // umask 0 lets the mode check show the permissions the store code itself sets; the old mask is
    // restored after the children finish.
    const mode_t old = ::umask(0);
    ASSERT_TRUE(createOrderStoreIfMissing(path_));
    constexpr int kProcesses = 5;
    constexpr int kAppends = 10;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < kAppends; ++i) {
                if (!addOneRecord(path_, sampleRecord(p * kAppends + i))) {
                    ::_exit(1);
                }
            }
            ::_exit(0);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::umask(old);
    // 5 processes × 10 additions must leave 50 records, none of them lost.
    EXPECT_EQ(storedRecords().size(), static_cast<std::size_t>(kProcesses * kAppends));
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace veltrane

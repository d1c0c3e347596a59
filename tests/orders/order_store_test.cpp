#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "orders/order_store.h"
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

std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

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

class OrderStoreTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("veltrane-store-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        path_ = pathToGbk(dir_) + "/待成团.db";
        file_ = gbkToPath(path_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    void writeRecords(int count) {
        ASSERT_TRUE(createOrderStoreIfMissing(path_));
        OrderStore store;
        ASSERT_TRUE(store.open(path_));
        store.clear();
        for (int i = 0; i < count; ++i) {
            store.append(sampleRecord(i));
        }
        ASSERT_TRUE(store.close());
    }

    std::filesystem::path dir_;
    std::string path_;
    std::filesystem::path file_;
};

TEST_F(OrderStoreTest, NewStoreIsExactlyTheTemplateAndOpensEmpty) {
    const std::string expected = fromHex(kTemplateHex);
    ASSERT_EQ(expected.size(), 620u);
    EXPECT_EQ(OrderStore::templateBytes(), expected);
    double created = 0;
    std::memcpy(&created, expected.data() + 8, sizeof created);
    EXPECT_EQ(created, 43763.69001157407);

    ASSERT_TRUE(createOrderStoreIfMissing(path_));
    EXPECT_EQ(readFile(file_), expected);
    OrderStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.status(), OrderStoreStatus::kOpen);
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(store.readField(1), "");
    EXPECT_TRUE(store.close());
    EXPECT_EQ(readFile(file_), expected);  // nothing changed, nothing written
}

TEST_F(OrderStoreTest, AnExistingStoreIsNeverOverwrittenByTheTemplate) {
    writeRecords(2);
    const std::string before = readFile(file_);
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
    {
        OrderStore store;
        ASSERT_TRUE(store.open(path_));
        store.appendBlank();
        EXPECT_TRUE(store.writeField(4, goods250));
        EXPECT_TRUE(store.writeField(7, address600));
        EXPECT_FALSE(store.writeField(8, "x"));
        EXPECT_FALSE(store.writeField(0, "x"));
        store.append(OrderRecord{"店", "1", "", "", "", "", receiverWithEmptyStreet});
        ASSERT_TRUE(store.close());
    }
    EXPECT_EQ(std::filesystem::file_size(file_), 620u + 2 * 1716u);
    OrderStore store;
    ASSERT_TRUE(store.open(path_));
    ASSERT_EQ(store.count(), 2);
    EXPECT_EQ(store.field(0, 4), goods250.substr(0, 200));
    EXPECT_EQ(store.field(0, 7), address600.substr(0, 512));
    EXPECT_EQ(store.field(0, 1), "");
    const OrderRecord second = store.record(1);
    EXPECT_EQ(second.receiver, receiverWithEmptyStreet);
    const ReceiverParts parts = splitReceiverBlock(second.receiver);
    EXPECT_EQ(parts, (ReceiverParts{"李四", "139", "广东省", "深圳市", "南山区", ""}));
}

TEST_F(OrderStoreTest, RecordsRoundTripInOrderThroughTheCursorToo) {
    writeRecords(40);
    OrderStore store;
    ASSERT_TRUE(store.open(path_));
    ASSERT_EQ(store.count(), 40);
    store.first();
    for (int i = 0; i < 40; ++i) {
        const OrderRecord expected = sampleRecord(i);
        for (int field = 1; field <= 7; ++field) {
            ASSERT_EQ(store.readField(field), expected.field(field)) << i << " " << field;
        }
        store.skip();
    }
    EXPECT_EQ(store.readField(2), "");  // past the end
}

TEST_F(OrderStoreTest, ClearLeavesTheSchemaAndNoRecords) {
    writeRecords(5);
    {
        OrderStore store;
        ASSERT_TRUE(store.open(path_));
        store.clear();
        EXPECT_EQ(store.count(), 0);
        ASSERT_TRUE(store.close());
    }
    EXPECT_EQ(readFile(file_), fromHex(kTemplateHex));
    OrderStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.count(), 0);
}

TEST_F(OrderStoreTest, ChangesWithoutCloseNeverReachTheDisk) {
    writeRecords(3);
    const std::string before = readFile(file_);
    {
        OrderStore store;
        ASSERT_TRUE(store.open(path_));
        store.clear();
        store.append(sampleRecord(9));
    }
    EXPECT_EQ(readFile(file_), before);
}

TEST_F(OrderStoreTest, FilesThatAreNotAStoreAreRefused) {
    const std::string good = fromHex(kTemplateHex);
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
    for (const auto& c : cases) {
        writeFile(file_, c.bytes);
        OrderStore store;
        EXPECT_FALSE(store.open(path_)) << c.name;
        EXPECT_EQ(store.status(), OrderStoreStatus::kNotAStore) << c.name;
        EXPECT_EQ(store.count(), 0) << c.name;
        EXPECT_EQ(readFile(file_), c.bytes) << c.name;  // left alone
    }
    std::filesystem::remove(file_);
    OrderStore store;
    EXPECT_FALSE(store.open(path_));
    EXPECT_EQ(store.status(), OrderStoreStatus::kMissing);
}

// A file cut inside its records (copied off a full disk, say) keeps its whole records and is
// made sound again by the next close.
TEST_F(OrderStoreTest, ATruncatedRecordAreaKeepsTheWholeRecords) {
    writeRecords(4);
    std::filesystem::resize_file(file_, 620 + 2 * 1716 + 100);
    {
        OrderStore store;
        ASSERT_TRUE(store.open(path_));
        EXPECT_EQ(store.status(), OrderStoreStatus::kRecovered);
        ASSERT_EQ(store.count(), 2);
        EXPECT_EQ(store.record(1), sampleRecord(1));
        ASSERT_TRUE(store.close());
    }
    EXPECT_EQ(std::filesystem::file_size(file_), 620u + 2 * 1716u);
    OrderStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.status(), OrderStoreStatus::kOpen);
    EXPECT_EQ(store.count(), 2);
}

TEST_F(OrderStoreTest, TheSpanLockIsHeldFromOpenToClose) {
    writeRecords(1);
    std::mutex span;
    OrderStore store(&span);
    ASSERT_TRUE(store.open(path_));
    EXPECT_FALSE(span.try_lock());
    store.close();
    ASSERT_TRUE(span.try_lock());
    span.unlock();
    {
        OrderStore failing(&span);
        EXPECT_FALSE(failing.open(path_ + ".missing"));
        EXPECT_TRUE(span.try_lock());  // a failed open holds nothing
        span.unlock();
        OrderStore dropped(&span);
        ASSERT_TRUE(dropped.open(path_));
    }
    EXPECT_TRUE(span.try_lock());  // released by the destructor
    span.unlock();
}

std::vector<OrderRecord> streamedRecords(const std::string& path) {
    OrderStoreFile store;
    EXPECT_TRUE(store.open(path));
    std::vector<OrderRecord> records;
    EXPECT_TRUE(store.forEachRecord([&records](const store_format::RecordView& record) {
        records.push_back(record.record());
    }));
    return records;
}

bool replaceByStream(const std::string& path, int count, int offset = 0) {
    OrderStoreFile store;
    if (!store.open(path) || !store.startReplacing(count)) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        store.append(sampleRecord(offset + i));
    }
    return store.finishReplacing();
}

// The store written record by record is the file the whole image gives, and reads back in
// order across the chunks it is read in.
TEST_F(OrderStoreTest, AStreamedStoreIsTheSameFileAsAWholeOne) {
    for (const int count : {0, 1, 255, 256, 257, 600}) {
        writeRecords(count);
        const std::string whole = readFile(file_);
        ASSERT_TRUE(replaceByStream(path_, 1));  // something else in between
        ASSERT_TRUE(replaceByStream(path_, count));
        EXPECT_EQ(readFile(file_), whole) << count;
        const std::vector<OrderRecord> records = streamedRecords(path_);
        ASSERT_EQ(records.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(records[static_cast<std::size_t>(i)], sampleRecord(i)) << i;
        }
    }
}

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
        const rlimit limit{200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(replaceByStream(path_, 600) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure was not reported";
    EXPECT_EQ(readFile(file_), before);
    EXPECT_FALSE(leftTemporaries(dir_));
}

// A writer that keeps rewriting the store, as a whole image or record by record, is killed at
// arbitrary moments; every time the file opens as a sound store holding one whole generation
// of records.
TEST_F(OrderStoreTest, AStoreKilledMidUpdateStillOpens) {
    constexpr int kRecords = 300;
    writeRecords(kRecords);
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0 && round % 2 == 1) {
            for (int generation = 0;; ++generation) {  // written record by record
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
        if (child == 0) {
            for (int generation = 0;; ++generation) {  // written as a whole image
                OrderStore store;
                if (!store.open(path_)) {
                    ::_exit(3);
                }
                store.clear();
                for (int i = 0; i < kRecords; ++i) {
                    OrderRecord record = sampleRecord(i);
                    record.time = std::to_string(generation);
                    store.append(record);
                }
                store.close();
            }
        }
        ::usleep(20000 + round * 13000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer could not open the store";

        OrderStore store;
        ASSERT_TRUE(store.open(path_)) << "round " << round;
        EXPECT_EQ(store.status(), OrderStoreStatus::kOpen);
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            EXPECT_FALSE(entry.path().string().ends_with(".tmp")) << "left behind: " << entry;
        }
        ASSERT_EQ(store.count(), kRecords);
        const std::string generation(store.field(0, 6));
        for (int i = 0; i < kRecords; ++i) {
            ASSERT_EQ(store.field(i, 6), generation);
            ASSERT_EQ(store.field(i, 2), sampleRecord(i).orderSn);
        }
    }
}

// Processes that each add orders at once (the program and tools on one data folder) take
// turns from open to close: every order remains, and the store is private to the user.
TEST_F(OrderStoreTest, WritersInSeveralProcessesLoseNothing) {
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
                OrderStore store;
                if (!store.open(path_)) {
                    ::_exit(1);
                }
                store.append(sampleRecord(p * kAppends + i));
                if (!store.close()) {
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
    OrderStore store;
    ASSERT_TRUE(store.open(path_));
    EXPECT_EQ(store.count(), kProcesses * kAppends);
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace veltrane

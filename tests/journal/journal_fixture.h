#pragma once

// A journal in a fresh folder, and short ways to write the updates the tests feed it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "journal/journal_deliveries.h"
#include "journal/journal_figures.h"
#include "journal/order_journal.h"
#include "tests/config/profile_test_folder.h"

namespace veltrane {

// Readable failures (texts as GBK bytes, like every text of the tests).
void PrintTo(const LeaveFigures& row, std::ostream* out);
void PrintTo(const WaitingPoint& point, std::ostream* out);
void PrintTo(const Delivery& delivery, std::ostream* out);

}  // namespace veltrane

namespace veltrane::testing {

// 2026-12-14 00:00 China time, and hours after it.
inline constexpr std::int64_t kDay0 = 1797177600;
inline constexpr std::int64_t at(double hours) {
    return kDay0 + static_cast<std::int64_t>(hours * 3600);
}

// An order placed at `orderTime` whose group has 24 hours to fill.
JournalOrder placed(const std::string& number, std::int64_t orderTime,
                    const std::string& goods = "101[苹果]");
// An order listed without details (its detail request failed): no time, no deadline.
JournalOrder undescribed(const std::string& number);

JournalShop shop(const std::string& name, ShopListing listing, std::vector<JournalOrder> orders);
// A complete listing; its waiting count is the number of orders.
JournalShop listed(const std::string& name, std::vector<JournalOrder> orders);

JournalUpdate update(std::int64_t time, std::vector<JournalShop> shops);

class JournalTest : public ::testing::Test {
  protected:
    std::string journalPath() const { return folder_.path("订单历史.sqlite"); }
    const TestFolder& folder() const { return folder_; }

    // The journal, opened by SetUp with the default options.
    void SetUp() override { ASSERT_TRUE(reopen()); }
    Journal& journal() { return *journal_; }
    // Closes the journal and opens it again; false (with a test failure) when it cannot.
    bool reopen(JournalOptions options = {});
    void closeJournal() { journal_.reset(); }
    // Removes the journal's files and opens a new one.
    bool startAfresh();

    // Records the update; fails the test on a failure. Gives the new numbers.
    std::vector<std::string> record(const JournalUpdate& update);
    // The order as the journal holds it; fails the test when it is not there.
    JournalOrderState state(const std::string& number);

  private:
    TestFolder folder_;
    std::unique_ptr<Journal> journal_;
};

}  // namespace veltrane::testing

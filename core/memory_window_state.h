// The window's controls held in memory: the window state of tests and veltrane-tool.
// Starts as the form does: initial texts, every button enabled, the countdown timer stopped,
// the online-check timer at 300000 ms, page 0. Thread-safe (one mutex).
//
// Made with OrderRowKeeping::kCountOnly (a run without a window, which nobody reads rows from)
// it keeps no order rows, listed or shown: only how many rows the list shows (the size of the
// rows set, or setShownOrderCount), so a reload of a large store builds and holds no rows.
#pragma once

#include <array>
#include <mutex>

#include "core/window_state.h"

namespace veltrane {

enum class OrderRowKeeping { kRows, kCountOnly };

class MemoryWindowState final : public WindowState {
  public:
    explicit MemoryWindowState(OrderRowKeeping keeping = OrderRowKeeping::kRows);

    void setShopRows(std::vector<ShopRow> rows) override;
    std::vector<ShopRow> shopRows() const override;
    int shopRowCount() const override;
    std::optional<ShopRow> shopRow(int row) const override;
    bool setShopCell(int row, int column, std::string text) override;
    int selectedShopRow() const override;
    void setSelectedShopRow(int row) override;

    void setOrderRows(std::vector<OrderRow> rows) override;
    bool updateOrderRows(const std::function<bool(OrderRow&)>& change) override;
    std::vector<OrderRow> orderRows() const override;
    int orderRowCount() const override;
    std::optional<OrderRow> orderRow(int row) const override;
    std::vector<OrderRow> checkedOrderRows() const override;
    bool setOrderChecked(int row, bool checked) override;
    void setAllOrdersChecked(bool checked) override;
    int currentOrderRow() const override;
    void setCurrentOrderRow(int row) override;
    bool keepsOrderRows() const override;
    void setShownOrderCount(int count) override;

    void setListedOrderRows(std::vector<OrderRow> rows) override;
    std::vector<OrderRow> listedOrderRows() const override;
    void setOrderFilter(OrderFilter filter) override;
    OrderFilter orderFilter() const override;
    void setNewOrderNumbers(std::unordered_set<std::string> numbers) override;
    std::unordered_set<std::string> newOrderNumbers() const override;
    void setOrderColumnWidths(std::vector<int> widths) override;
    std::vector<int> orderColumnWidths() const override;

    void setGoodsItems(std::vector<std::string> items) override;
    std::vector<std::string> goodsItems() const override;
    int currentGoodsIndex() const override;
    void setCurrentGoodsIndex(int index) override;

    void setText(TextControl control, std::string text) override;
    std::string text(TextControl control) const override;

    void setUpdateNoticeChecked(bool checked) override;
    bool updateNoticeChecked() const override;

    void setEnabled(Button button, bool enabled) override;
    bool isEnabled(Button button) const override;

    void setTimerPeriod(Timer timer, int periodMs) override;
    int timerPeriod(Timer timer) const override;

    void setCurrentPage(Page page) override;
    Page currentPage() const override;

    // How many times a whole shop list was set (tests check that a reload is one step).
    int shopListReplacements() const;

  private:
    mutable std::mutex mutex_;
    const bool keepsOrderRows_;
    int shownOrderCount_ = 0;  // without rows kept
    std::vector<ShopRow> shopRows_;
    int selectedShopRow_ = -1;
    std::vector<OrderRow> orderRows_;
    int currentOrderRow_ = -1;
    std::vector<OrderRow> listedOrderRows_;
    OrderFilter orderFilter_;
    std::unordered_set<std::string> newOrderNumbers_;
    std::vector<int> orderColumnWidths_;
    std::vector<std::string> goodsItems_;
    int currentGoodsIndex_ = -1;
    std::array<std::string, kTextControlCount> texts_;
    bool updateNoticeChecked_ = false;
    std::array<bool, kButtonCount> enabled_{};
    std::array<int, kTimerCount> timerPeriods_{};
    Page page_ = Page::kShops;
    int shopListReplacements_ = 0;
};

}  // namespace veltrane

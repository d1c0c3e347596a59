// The window state on the real main window.
//
// The data lives here, under a mutex (in a MemoryWindowState), and every reader gets it
// from there, on any thread. A write on the GUI thread reaches the widgets at once; a write
// on a worker thread marks its part of the window stale and posts one queued refresh, so a
// worker never waits for the GUI thread and a burst of writes costs one refresh. What the
// user changes in the window (check marks, current rows, edit texts, the check box, the
// combo entry, the page, the order list's column widths) is written back to the data at once.
// The order list's column widths in the data are those the user dragged; the list shows them
// grown into the width a larger window gives (app/column_growth.h), never saved as dragged.
// Order rows changed in place (updateOrderRows) keep the view's current row, selection and
// scroll position. New order rows (setOrderRows: a reload, a narrowing) keep the order at the
// top of the view there while they still hold it (else the scroll position), and the
// current row the data gives.
#pragma once

#include <QObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/memory_window_state.h"
#include "core/window_state.h"

namespace veltrane {

class MainWindow;

class QtWindowState final : public WindowState {
  public:
    // Lives on the GUI thread and must go before `window`.
    explicit QtWindowState(MainWindow& window);
    ~QtWindowState() override;

    void setShopRows(std::vector<ShopRow> rows) override;
    std::vector<ShopRow> shopRows() const override { return data_.shopRows(); }
    int shopRowCount() const override { return data_.shopRowCount(); }
    std::optional<ShopRow> shopRow(int row) const override { return data_.shopRow(row); }
    bool setShopCell(int row, int column, std::string text) override;
    int selectedShopRow() const override { return data_.selectedShopRow(); }
    void setSelectedShopRow(int row) override;

    void setOrderRows(std::vector<OrderRow> rows) override;
    bool updateOrderRows(const std::function<bool(OrderRow&)>& change) override;
    std::vector<OrderRow> orderRows() const override { return data_.orderRows(); }
    int orderRowCount() const override { return data_.orderRowCount(); }
    std::optional<OrderRow> orderRow(int row) const override { return data_.orderRow(row); }
    // In the order the list shows them: sorted by time left while the list is.
    std::vector<OrderRow> checkedOrderRows() const override;
    bool setOrderChecked(int row, bool checked) override;
    void setAllOrdersChecked(bool checked) override;
    int currentOrderRow() const override { return data_.currentOrderRow(); }
    void setCurrentOrderRow(int row) override;

    void setListedOrderRows(std::vector<OrderRow> rows) override {
        data_.setListedOrderRows(std::move(rows));
    }
    std::vector<OrderRow> listedOrderRows() const override { return data_.listedOrderRows(); }
    void setOrderFilter(OrderFilter filter) override { data_.setOrderFilter(std::move(filter)); }
    OrderFilter orderFilter() const override { return data_.orderFilter(); }
    void setNewOrderNumbers(std::unordered_set<std::string> numbers) override {
        data_.setNewOrderNumbers(std::move(numbers));
    }
    std::unordered_set<std::string> newOrderNumbers() const override {
        return data_.newOrderNumbers();
    }
    void setOrderColumnWidths(std::vector<int> widths) override;
    std::vector<int> orderColumnWidths() const override { return data_.orderColumnWidths(); }

    void setGoodsItems(std::vector<std::string> items) override;
    std::vector<std::string> goodsItems() const override { return data_.goodsItems(); }
    int currentGoodsIndex() const override { return data_.currentGoodsIndex(); }
    void setCurrentGoodsIndex(int index) override;

    void setText(TextControl control, std::string text) override;
    std::string text(TextControl control) const override { return data_.text(control); }

    void setUpdateNoticeChecked(bool checked) override;
    bool updateNoticeChecked() const override { return data_.updateNoticeChecked(); }

    void setEnabled(Button button, bool enabled) override;
    bool isEnabled(Button button) const override { return data_.isEnabled(button); }

    void setTimerPeriod(Timer timer, int periodMs) override;
    int timerPeriod(Timer timer) const override { return data_.timerPeriod(timer); }

    void setCurrentPage(Page page) override;
    Page currentPage() const override { return data_.currentPage(); }

  private:
    enum Part {
        kShops,
        kOrders,
        kOrderColumns,
        kGoods,
        kTexts,
        kNotice,
        kButtons,
        kTimers,
        kPage,
        kPartCount
    };

    void changed(Part part);
    void refresh(Part part);
    void refreshShops();
    void refreshOrders();
    // The order list's columns at the widths the user left them, grown into the width the
    // list has beyond them (app/column_growth.h).
    void refreshOrderColumns();
    std::vector<int> baseOrderColumnWidths() const;
    void refreshGoods();
    void refreshTexts();
    void refreshButtons();
    void refreshTimers();
    void connectUserChanges();

    MainWindow& window_;
    MemoryWindowState data_;
    // Order rows are replaced under this lock with a new generation; a check mark or current
    // row the user sets applies only to the generation the list shows.
    std::mutex orderSync_;
    std::uint64_t orderGeneration_ = 0;
    std::uint64_t shownOrderGeneration_ = 0;  // GUI thread only
    bool refreshing_ = false;                 // GUI thread only: ignore the widgets' echoes
    std::array<std::atomic<bool>, kPartCount> stale_{};
    QObject* context_;  // receives the queued refreshes; gone with this object
};

}  // namespace veltrane

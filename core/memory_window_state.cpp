#include "core/memory_window_state.h"

#include <utility>

namespace veltrane {
namespace {

bool inRange(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

MemoryWindowState::MemoryWindowState(OrderRowKeeping keeping)
    : keepsOrderRows_(keeping == OrderRowKeeping::kRows) {
    for (int i = 0; i < kTextControlCount; ++i) {
        texts_[i] = initialControlText(static_cast<TextControl>(i));
    }
    enabled_.fill(true);
    timerPeriods_[static_cast<int>(Timer::kOrderUpdate)] = 0;
    timerPeriods_[static_cast<int>(Timer::kOnlineCheck)] = kOnlineCheckPeriodMs;
}

void MemoryWindowState::setShopRows(std::vector<ShopRow> rows) {
    std::lock_guard lock(mutex_);
    shopRows_ = std::move(rows);
    selectedShopRow_ = -1;
    ++shopListReplacements_;
}

std::vector<ShopRow> MemoryWindowState::shopRows() const {
    std::lock_guard lock(mutex_);
    return shopRows_;
}

int MemoryWindowState::shopRowCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(shopRows_.size());
}

std::optional<ShopRow> MemoryWindowState::shopRow(int row) const {
    std::lock_guard lock(mutex_);
    if (!inRange(row, shopRows_.size())) {
        return std::nullopt;
    }
    return shopRows_[row];
}

bool MemoryWindowState::setShopCell(int row, int column, std::string text) {
    std::lock_guard lock(mutex_);
    if (!inRange(row, shopRows_.size())) {
        return false;
    }
    std::string* cell = shopRows_[row].mutableColumn(column);
    if (cell == nullptr) {
        return false;
    }
    *cell = std::move(text);
    return true;
}

int MemoryWindowState::selectedShopRow() const {
    std::lock_guard lock(mutex_);
    return selectedShopRow_;
}

void MemoryWindowState::setSelectedShopRow(int row) {
    std::lock_guard lock(mutex_);
    selectedShopRow_ = inRange(row, shopRows_.size()) ? row : -1;
}

void MemoryWindowState::setOrderRows(std::vector<OrderRow> rows) {
    std::lock_guard lock(mutex_);
    currentOrderRow_ = -1;
    if (!keepsOrderRows_) {
        shownOrderCount_ = static_cast<int>(rows.size());
        return;
    }
    orderRows_ = std::move(rows);
}

bool MemoryWindowState::updateOrderRows(const std::function<bool(OrderRow&)>& change) {
    std::lock_guard lock(mutex_);
    bool changed = false;
    for (OrderRow& row : orderRows_) {
        changed = change(row) || changed;
    }
    return changed;
}

std::vector<OrderRow> MemoryWindowState::orderRows() const {
    std::lock_guard lock(mutex_);
    return orderRows_;
}

int MemoryWindowState::orderRowCount() const {
    std::lock_guard lock(mutex_);
    return keepsOrderRows_ ? static_cast<int>(orderRows_.size()) : shownOrderCount_;
}

std::optional<OrderRow> MemoryWindowState::orderRow(int row) const {
    std::lock_guard lock(mutex_);
    if (!inRange(row, orderRows_.size())) {
        return std::nullopt;
    }
    return orderRows_[row];
}

std::vector<OrderRow> MemoryWindowState::checkedOrderRows() const {
    std::lock_guard lock(mutex_);
    std::vector<OrderRow> checked;
    for (const OrderRow& row : orderRows_) {
        if (row.checked) {
            checked.push_back(row);
        }
    }
    return checked;
}

bool MemoryWindowState::setOrderChecked(int row, bool checked) {
    std::lock_guard lock(mutex_);
    if (!inRange(row, orderRows_.size())) {
        return false;
    }
    orderRows_[row].checked = checked;
    return true;
}

void MemoryWindowState::setAllOrdersChecked(bool checked) {
    std::lock_guard lock(mutex_);
    for (OrderRow& row : orderRows_) {
        row.checked = checked;
    }
}

int MemoryWindowState::currentOrderRow() const {
    std::lock_guard lock(mutex_);
    return currentOrderRow_;
}

void MemoryWindowState::setCurrentOrderRow(int row) {
    std::lock_guard lock(mutex_);
    currentOrderRow_ = inRange(row, orderRows_.size()) ? row : -1;
}

bool MemoryWindowState::keepsOrderRows() const {
    return keepsOrderRows_;
}

void MemoryWindowState::setShownOrderCount(int count) {
    std::lock_guard lock(mutex_);
    if (!keepsOrderRows_) {
        shownOrderCount_ = count;
        currentOrderRow_ = -1;
    }
}

void MemoryWindowState::setListedOrderRows(std::vector<OrderRow> rows) {
    std::lock_guard lock(mutex_);
    if (keepsOrderRows_) {
        listedOrderRows_ = std::move(rows);
    }
}

std::vector<OrderRow> MemoryWindowState::listedOrderRows() const {
    std::lock_guard lock(mutex_);
    return listedOrderRows_;
}

void MemoryWindowState::setOrderFilter(OrderFilter filter) {
    std::lock_guard lock(mutex_);
    orderFilter_ = std::move(filter);
}

OrderFilter MemoryWindowState::orderFilter() const {
    std::lock_guard lock(mutex_);
    return orderFilter_;
}

void MemoryWindowState::setNewOrderNumbers(std::unordered_set<std::string> numbers) {
    std::lock_guard lock(mutex_);
    newOrderNumbers_ = std::move(numbers);
}

std::unordered_set<std::string> MemoryWindowState::newOrderNumbers() const {
    std::lock_guard lock(mutex_);
    return newOrderNumbers_;
}

void MemoryWindowState::setOrderColumnWidths(std::vector<int> widths) {
    std::lock_guard lock(mutex_);
    if (widths.size() != static_cast<std::size_t>(OrderRow::kColumnCount)) {
        widths.clear();
    }
    orderColumnWidths_ = std::move(widths);
}

std::vector<int> MemoryWindowState::orderColumnWidths() const {
    std::lock_guard lock(mutex_);
    return orderColumnWidths_;
}

void MemoryWindowState::setGoodsItems(std::vector<std::string> items) {
    std::lock_guard lock(mutex_);
    goodsItems_ = std::move(items);
    currentGoodsIndex_ = -1;
}

std::vector<std::string> MemoryWindowState::goodsItems() const {
    std::lock_guard lock(mutex_);
    return goodsItems_;
}

int MemoryWindowState::currentGoodsIndex() const {
    std::lock_guard lock(mutex_);
    return currentGoodsIndex_;
}

void MemoryWindowState::setCurrentGoodsIndex(int index) {
    std::lock_guard lock(mutex_);
    currentGoodsIndex_ = inRange(index, goodsItems_.size()) ? index : -1;
}

void MemoryWindowState::setText(TextControl control, std::string text) {
    std::lock_guard lock(mutex_);
    texts_[static_cast<int>(control)] = std::move(text);
}

std::string MemoryWindowState::text(TextControl control) const {
    std::lock_guard lock(mutex_);
    return texts_[static_cast<int>(control)];
}

void MemoryWindowState::setUpdateNoticeChecked(bool checked) {
    std::lock_guard lock(mutex_);
    updateNoticeChecked_ = checked;
}

bool MemoryWindowState::updateNoticeChecked() const {
    std::lock_guard lock(mutex_);
    return updateNoticeChecked_;
}

void MemoryWindowState::setEnabled(Button button, bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_[static_cast<int>(button)] = enabled;
}

bool MemoryWindowState::isEnabled(Button button) const {
    std::lock_guard lock(mutex_);
    return enabled_[static_cast<int>(button)];
}

void MemoryWindowState::setTimerPeriod(Timer timer, int periodMs) {
    std::lock_guard lock(mutex_);
    timerPeriods_[static_cast<int>(timer)] = periodMs;
}

int MemoryWindowState::timerPeriod(Timer timer) const {
    std::lock_guard lock(mutex_);
    return timerPeriods_[static_cast<int>(timer)];
}

void MemoryWindowState::setCurrentPage(Page page) {
    std::lock_guard lock(mutex_);
    page_ = page;
}

Page MemoryWindowState::currentPage() const {
    std::lock_guard lock(mutex_);
    return page_;
}

int MemoryWindowState::shopListReplacements() const {
    std::lock_guard lock(mutex_);
    return shopListReplacements_;
}

}  // namespace veltrane

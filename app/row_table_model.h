// The shop list and the order list as model/view lists: the rows are kept as the program's
// GBK texts and converted for display only when a cell is drawn, so that large lists show
// at once.
//
// The shop list draws the rows of expired logins (登录缓存 登录已失效) grey. The order list
// draws rows with little time left in a warning colour, expired rows grey and new rows in bold,
// and can show its rows sorted by time left. Sorting changes only what
// the view shows: the model's rows, and every row number given to or by it (rows(), the check
// handler, storeRow/viewRow aside), stay in store order. A new sort order moves the rows as a
// layout change, so the view's current row, selection and scroll position stay with them.
#pragma once

#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "app/qt_text.h"
#include "config/shop_registry.h"
#include "core/window_state.h"
#include "orders/time_left.h"

namespace veltrane {

inline const QColor kWarningRowColor{255, 215, 215};
inline const QColor kWarningTextColor{176, 0, 0};
inline const QColor kExpiredRowColor{232, 232, 232};
inline const QColor kExpiredTextColor{128, 128, 128};

// Row is ShopRow or OrderRow: `column(i)` texts, and for OrderRow a check box in column 0.
template <typename Row>
class RowTableModel final : public QAbstractTableModel {
  public:
    static constexpr bool kCheckable = requires(Row r) { r.checked; };
    static constexpr bool kOrderRows = requires(Row r) { r.secondsLeft; };

    // Called on the GUI thread when the user ticks or clears a row's check box (the row in
    // store order).
    using CheckHandler = std::function<void(int row, bool checked)>;

    RowTableModel(std::span<const ColumnSpec> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), columns_(columns.begin(), columns.end()) {}

    void setCheckHandler(CheckHandler handler) { onCheck_ = std::move(handler); }

    void setRows(std::vector<Row> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        viewToStore_ = sortedOrder(rows_);
        storeToView_ = inverse(viewToStore_);
        endResetModel();
    }
    const std::vector<Row>& rows() const { return rows_; }

    // Shows `rows`: a list of the same length is updated in place (the view keeps its
    // current row, selection and scroll position; rows that now sort elsewhere move with
    // them), a list of another length replaces the old one.
    void update(std::vector<Row> rows) {
        if (rows.size() != rows_.size()) {
            setRows(std::move(rows));
            return;
        }
        int first = -1;
        int last = -1;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!(rows[i] == rows_[i])) {
                const int shown = viewRow(static_cast<int>(i));
                first = first < 0 ? shown : std::min(first, shown);
                last = std::max(last, shown);
            }
        }
        if (first < 0) {
            return;
        }
        rows_ = std::move(rows);
        if (std::vector<int> order = sortedOrder(rows_); order != viewToStore_) {
            reorder(std::move(order));
            first = 0;
            last = rowCount() - 1;
        }
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    }

    // ---- sorting (order list) ----------------------------------------------------------
    // Nothing: store order. Else by time left, least first when ascending (rowsByTimeLeft:
    // expired rows and rows of unknown time left last).
    void sortByTimeLeft(std::optional<bool> ascending) {
        if (ascending == sort_) {
            return;
        }
        sort_ = ascending;
        sortShown_ = !ascending ? kStoreOrder : *ascending ? kLeastFirst : kMostFirst;
        reorder(sortedOrder(rows_));
    }
    std::optional<bool> timeLeftSort() const { return sort_; }
    // The same, from any thread.
    std::optional<bool> timeLeftSortShown() const {
        const int shown = sortShown_;
        return shown == kStoreOrder ? std::nullopt : std::optional<bool>(shown == kLeastFirst);
    }
    // Positions in `rows` in the order of their time left (orders/time_left.h's
    // rowsByTimeLeft), as the list shows them sorted.
    static std::vector<int> timeLeftOrder(const std::vector<Row>& rows, bool ascending) {
        std::vector<TimeLeft> left(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            left[i].seconds = rows[i].secondsLeft;
        }
        return rowsByTimeLeft(left, ascending);
    }

    // The store row shown at view row `row`, and back; -1 outside the list.
    int storeRow(int row) const {
        if (row < 0 || row >= rowCount()) {
            return -1;
        }
        return viewToStore_.empty() ? row : viewToStore_[static_cast<std::size_t>(row)];
    }
    int viewRow(int row) const {
        if (row < 0 || row >= rowCount()) {
            return -1;
        }
        return storeToView_.empty() ? row : storeToView_[static_cast<std::size_t>(row)];
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const Row& row = rows_[static_cast<std::size_t>(storeRow(index.row()))];
        if (role == Qt::DisplayRole) {
            return toQt(row.column(index.column()));
        }
        if constexpr (kCheckable) {
            if (role == Qt::CheckStateRole && index.column() == 0) {
                return row.checked ? Qt::Checked : Qt::Unchecked;
            }
        }
        if constexpr (kOrderRows) {
            if (role == Qt::BackgroundRole && (row.warn || row.expired)) {
                return QBrush(row.expired ? kExpiredRowColor : kWarningRowColor);
            }
            if (role == Qt::ForegroundRole && (row.warn || row.expired)) {
                return QBrush(row.expired ? kExpiredTextColor : kWarningTextColor);
            }
            if (role == Qt::FontRole && row.isNew) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
        } else {
            if (row.loginCache == kExpiredMarker &&
                (role == Qt::BackgroundRole || role == Qt::ForegroundRole)) {
                return QBrush(role == Qt::BackgroundRole ? kExpiredRowColor : kExpiredTextColor);
            }
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if constexpr (kCheckable) {
            if (role == Qt::CheckStateRole && index.isValid() && index.column() == 0 &&
                index.row() < rowCount()) {
                const bool checked = value.toInt() == Qt::Checked;
                const int row = storeRow(index.row());
                rows_[static_cast<std::size_t>(row)].checked = checked;
                emit dataChanged(index, index, {Qt::CheckStateRole});
                if (onCheck_) {
                    onCheck_(row, checked);
                }
                return true;
            }
        }
        return QAbstractTableModel::setData(index, value, role);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if constexpr (kCheckable) {
            if (index.column() == 0) {
                f |= Qt::ItemIsUserCheckable;
            }
        }
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < columnCount()) {
            return toQt(columns_[static_cast<std::size_t>(section)].title);
        }
        return {};
    }

    int columnWidth(int column) const { return columns_[static_cast<std::size_t>(column)].width; }

  private:
    // View row -> store row under the current sort; empty for store order.
    std::vector<int> sortedOrder(const std::vector<Row>& rows) const {
        if constexpr (kOrderRows) {
            if (!sort_) {
                return {};
            }
            return timeLeftOrder(rows, *sort_);
        } else {
            (void)rows;
            return {};
        }
    }

    // Shows the rows in the view order `order` (view row -> store row; empty: store order):
    // every index the view holds on to (current row, selection) moves with its row.
    void reorder(std::vector<int> order) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<int> storeRows;
        storeRows.reserve(static_cast<std::size_t>(before.size()));
        for (const QModelIndex& held : before) {
            storeRows.push_back(storeRow(held.row()));
        }
        viewToStore_ = std::move(order);
        storeToView_ = inverse(viewToStore_);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            after << index(viewRow(storeRows[static_cast<std::size_t>(i)]), before[i].column());
        }
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    static std::vector<int> inverse(const std::vector<int>& order) {
        std::vector<int> back(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            back[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
        }
        return back;
    }

    std::vector<ColumnSpec> columns_;
    std::vector<Row> rows_;
    std::vector<int> viewToStore_;  // empty: store order
    std::vector<int> storeToView_;
    std::optional<bool> sort_;
    enum : int { kStoreOrder, kLeastFirst, kMostFirst };
    std::atomic<int> sortShown_{kStoreOrder};  // sort_ for other threads
    CheckHandler onCheck_;
};

using ShopTableModel = RowTableModel<ShopRow>;
using OrderTableModel = RowTableModel<OrderRow>;

}  // namespace veltrane

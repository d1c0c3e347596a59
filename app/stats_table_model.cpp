/*
 * Holds the journal rows of the 统计 table and serves each cell twice: as shown text (display and
 * tool-tip roles, through cellText) and as a sort value (Qt::UserRole, through sortValue). Both go
 * through countOf, so the six count columns are read the same way in each role. setRows swaps the
 * whole vector inside a model reset, so a view holds no index into the old rows. Column positions
 * come from the Column enum, which the titles, the alignment and kColumnCount all have to follow.
 */
#include "app/stats_table_model.h"

#include "app/qt_text.h"

#include <cstdint>
#include <optional>

namespace veltrane {
namespace {

using namespace Qt::StringLiterals;

// Display order of the ten columns; its positions must match columnTitles() and kColumnCount.
// Everything from kWaitingAtStart on counts as a number column for alignment.
enum Column {
    kShop,
    kGoods,
    kWaitingAtStart,
    kSeen,
    kLeftInTime,
    kRanOut,
    kUnknown,
    kWaitingAtEnd,
    kShare,
    kMedian
};

// The count of a count column; nothing for another column.
std::optional<std::int64_t> countOf(const LeaveFigures& row, int column) {
    // Shared by cellText and sortValue, so a column is a count in both roles or in neither.
    switch (column) {
        case kWaitingAtStart:
            return row.waitingAtStart;
        case kSeen:
            return row.seen;
        case kLeftInTime:
            return row.leftInTime;
        case kRanOut:
            return row.ranOut;
        case kUnknown:
            return row.unknown;
        case kWaitingAtEnd:
            return row.waitingAtEnd;
        default:
            return std::nullopt;
    }
}

// Count columns sort as integers: as text, "10" would order before "9". A missing share or median
// becomes -1.0, below any non-negative value. Text columns sort by their shown text, so an empty
// goods key sorts as 未知商品.
QVariant sortValue(const LeaveFigures& row, int column) {
    if (const std::optional<std::int64_t> count = countOf(row, column)) {
        return static_cast<qlonglong>(*count);
    }
    switch (column) {
        case kShare:
            return row.ranOutShare.value_or(-1.0);
        case kMedian:
            return row.medianHoursToLeave.value_or(-1.0);
        default:
            return StatsTableModel::cellText(row, column);
    }
}

}  // namespace

void StatsTableModel::setRows(std::vector<LeaveFigures> rows) {
    // A reset rather than row signals, since the new rows share no order with the old.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int StatsTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent asks for children, and there are none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int StatsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QString StatsTableModel::cellText(const LeaveFigures& row, int column) {
    if (const std::optional<std::int64_t> count = countOf(row, column)) {
        return QString::number(*count);
    }
    switch (column) {
        case kShop:
            return toQt(row.shop);
        case kGoods:
            return row.key.empty() ? u"未知商品"_s : toQt(row.key);
        case kShare:
            // The share is a fraction: for example, 0.333 gives "33.3%". A median of 2.746 hours
            // gives "2.75".
            return row.ranOutShare ? QString::number(*row.ranOutShare * 100, 'f', 1) + u'%'
                                   : QString();
        case kMedian:
            return row.medianHoursToLeave ? QString::number(*row.medianHoursToLeave, 'f', 2)
                                          : QString();
        default:
            return {};
    }
}

QStringList StatsTableModel::columnTitles() {
    return {
        u"店铺"_s,       u"商品"_s,     u"期初等待"_s, u"期内出现"_s, u"按时离开"_s,
        u"超时未成团"_s, u"无法判断"_s, u"期末等待"_s, u"超时占比"_s, u"离开用时中位数(小时)"_s};
}

QVariant StatsTableModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes that point past the current rows.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const LeaveFigures& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return cellText(row, index.column());
        case Qt::UserRole:
            return sortValue(row, index.column());
        case Qt::TextAlignmentRole:
            return index.column() >= kWaitingAtStart ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant StatsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers get no data, and neither does an out-of-range section.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) {
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        return section >= kWaitingAtStart ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // at(section) stays in range only while columnTitles() holds kColumnCount entries.
    return role == Qt::DisplayRole ? QVariant(columnTitles().at(section)) : QVariant();
}

}  // namespace veltrane

// The table of the page 统计: a row per shop and goods of the chosen period (journal rows,
// app/stats_figures.h), ten columns, each row adding up as
// 期初等待 + 期内出现 = 按时离开 + 超时未成团 + 无法判断 + 期末等待 (journal/journal_figures.h):
//   店铺 | 商品 | 期初等待 | 期内出现 | 按时离开 | 超时未成团 | 无法判断 | 期末等待 | 超时占比 |
//   离开用时中位数(小时)
// Shown texts: counts as whole numbers, the share as a percentage with one decimal ("33.3%"),
// the median with two decimals ("2.75"); both empty when there is nothing to count; goods never
// read show as 未知商品. The sort role (Qt::UserRole) gives numbers for the number columns, so
// that sorting the view by a column orders 9 before 10; an empty share or median sorts first.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <vector>

#include "journal/journal_figures.h"

namespace veltrane {

class StatsTableModel final : public QAbstractTableModel {
  public:
    static constexpr int kColumnCount = 10;

    using QAbstractTableModel::QAbstractTableModel;

    void setRows(std::vector<LeaveFigures> rows);
    const std::vector<LeaveFigures>& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The shown text of a cell, and the column titles.
    static QString cellText(const LeaveFigures& row, int column);
    static QStringList columnTitles();

  private:
    std::vector<LeaveFigures> rows_;
};

}  // namespace veltrane

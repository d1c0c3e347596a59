// Tips for cut-off cells: a cell of a list whose text does not fit its column shows the whole
// text in a tooltip while the mouse rests on it (时间, 商品, 团号, 地址 of the order list are
// often cut); a cell that shows its whole text shows no tip. Otherwise draws as the standard
// delegate does.
#pragma once

#include <QStyledItemDelegate>

namespace veltrane {

class CutTextTips final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Whether the cell's text is cut off in `view` as the cell is now drawn.
    bool isCut(const QAbstractItemView* view, const QModelIndex& index) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

}  // namespace veltrane

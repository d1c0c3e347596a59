/*
 * Takes over header clicks for the time-left column, with the view's own sort indicator hidden. A
 * click there steps the model's timeLeftSort through none, true and false, then back to none, and
 * calls sortByTimeLeft. The arrow is then shown or hidden to match. A click on any other column
 * only moves the arrow back to the time-left column.
 */
#include "app/time_left_sorting.h"

#include <QHeaderView>
#include <QTreeView>

namespace veltrane {

void enableTimeLeftSorting(QTreeView* view, OrderTableModel* model) {
    QHeaderView* header = view->header();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    QObject::connect(header, &QHeaderView::sectionClicked, view, [view, model](int section) {
        QHeaderView* header = view->header();
        if (section != kTimeLeftColumn) {
            // The header moves its arrow on every click; put it back where the sort is.
            header->blockSignals(true);
            if (model->timeLeftSort()) {
                header->setSortIndicator(kTimeLeftColumn, *model->timeLeftSort()
                                                              ? Qt::AscendingOrder
                                                              : Qt::DescendingOrder);
            }
            header->blockSignals(false);
            return;
        }
        // next stays empty when the current sort is descending (false), so the third click returns
        // to store order.
        std::optional<bool> next;
        if (!model->timeLeftSort()) {
            next = true;
        } else if (*model->timeLeftSort()) {
            next = false;
        }
        model->sortByTimeLeft(next);
        // Signals are blocked so that the indicator changes made here are not reported as a new
        // sort request.
        header->blockSignals(true);
        header->setSortIndicatorShown(next.has_value());
        if (next) {
            header->setSortIndicator(kTimeLeftColumn,
                                     *next ? Qt::AscendingOrder : Qt::DescendingOrder);
        }
        header->blockSignals(false);
    });
}

}  // namespace veltrane

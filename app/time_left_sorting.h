// Sorting the order list by time left: a click on the title of the 剩余时间 column shows the
// rows with the least time left first, the next click the most first, the third the store
// order again (the order the list starts in). Clicks on the other titles change nothing. The
// title shows the direction with the header's sort arrow. The current row, the selection and
// the scroll position stay as they were (the rows move under them).
#pragma once

#include "app/row_table_model.h"

class QTreeView;

namespace veltrane {

inline constexpr int kTimeLeftColumn = 12;

// Connects the view's header to the model; both belong to the caller and outlive nothing.
void enableTimeLeftSorting(QTreeView* view, OrderTableModel* model);

}  // namespace veltrane

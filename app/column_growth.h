// The order list's columns take the width a larger window gives them: when the list is wider
// than its columns (each at the width the user dragged it to, else its kOrderColumns width),
// the columns whose texts are cut off grow into the extra width, each at most to what its
// widest text in sight needs, in proportion to what it lacks when the extra width cannot
// cover them all. Columns whose texts fit keep their widths; width no cut column needs stays
// blank. The grown widths are only shown: what the user dragged stays the widths kept in the
// window state and in 设置.cfg.
#pragma once

#include <QObject>

#include <functional>
#include <span>
#include <vector>

class QTreeView;

namespace veltrane {

// The widths to show for columns of `base` widths whose texts need `needed` pixels (same
// length), in a view `available` pixels wide.
std::vector<int> grownColumnWidths(std::span<const int> base, std::span<const int> needed,
                                   int available);

// What each column of `view` needs to show the texts of the rows in sight whole.
std::vector<int> neededColumnWidths(const QTreeView& view);

// Calls `fit` on the GUI thread whenever `view`'s viewport changes its width. The watcher is
// owned by the view.
void onViewportWidthChange(QTreeView* view, std::function<void()> fit);

}  // namespace veltrane

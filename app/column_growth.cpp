#include "app/column_growth.h"

#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTreeView>

#include <algorithm>
#include <cstdint>

namespace veltrane {

namespace {

class ViewportWatch final : public QObject {
  public:
    ViewportWatch(QTreeView* view, std::function<void()> fit)
        : QObject(view), fit_(std::move(fit)) {
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width()) {
                fit_();
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> fit_;
};

}  // namespace

std::vector<int> grownColumnWidths(std::span<const int> base, std::span<const int> needed,
                                   int available) {
    std::vector<int> widths(base.begin(), base.end());
    std::int64_t extra = available;
    std::int64_t lacking = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
        extra -= base[i];
        lacking += std::max(0, needed[i] - base[i]);
    }
    if (extra <= 0 || lacking == 0) {
        return widths;
    }
    const std::int64_t shared = std::min(extra, lacking);
    std::int64_t given = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
        const std::int64_t lack = std::max(0, needed[i] - base[i]);
        const std::int64_t share = shared * lack / lacking;
        widths[i] += static_cast<int>(share);
        given += share;
    }
    // What the rounding left goes to the columns that still lack, left to right.
    for (std::size_t i = 0; i < base.size() && given < shared; ++i) {
        if (widths[i] < needed[i]) {
            ++widths[i];
            ++given;
        }
    }
    return widths;
}

std::vector<int> neededColumnWidths(const QTreeView& view) {
    // Public as the item view's: the tree view's own measures the rows in sight.
    const QAbstractItemView& items = view;
    std::vector<int> needed(static_cast<std::size_t>(view.header()->count()));
    for (std::size_t i = 0; i < needed.size(); ++i) {
        needed[i] = items.sizeHintForColumn(static_cast<int>(i));
    }
    return needed;
}

void onViewportWidthChange(QTreeView* view, std::function<void()> fit) {
    new ViewportWatch(view, std::move(fit));
}

}  // namespace veltrane

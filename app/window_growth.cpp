/*
 * Stores each widget's geometry when it is added and in apply rebuilds every geometry from that
 * stored one, so repeated applies never add up.
 */
#include "app/window_growth.h"

#include <algorithm>

namespace veltrane {

void WindowGrowth::add(QWidget* widget, int follow) {
    items_.push_back(Item{widget, widget->geometry(), follow});
}

void WindowGrowth::apply(QSize extra) const {
    const int dx = std::max(0, extra.width());
    const int dy = std::max(0, extra.height());
    for (const Item& item : items_) {
        if (item.widget == nullptr) {
            continue;
        }
        QRect placed = item.smallest;
        // Example: kRight|kHeight with extra (30, 20) shifts the rect 30 right and makes it 20
        // taller.
        placed.translate((item.follow & kRight) != 0 ? dx : 0, (item.follow & kDown) != 0 ? dy : 0);
        placed.setWidth(placed.width() + ((item.follow & kWidth) != 0 ? dx : 0));
        placed.setHeight(placed.height() + ((item.follow & kHeight) != 0 ? dy : 0));
        item.widget->setGeometry(placed);
    }
}

}  // namespace veltrane

// Controls placed at fixed positions for the window's smallest size that grow or move with
// the window when it is larger: each keeps the geometry it had when added (its geometry at
// the smallest size) and takes the window's extra width and height as it is told to. At the
// smallest size every control is exactly where it was placed.
#pragma once

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <vector>

namespace veltrane {

class WindowGrowth {
  public:
    enum Follow {
        kWidth = 1,   // grows by the extra width
        kHeight = 2,  // grows by the extra height
        kRight = 4,   // moves right by the extra width
        kDown = 8,    // moves down by the extra height
    };

    // Remembers the widget's present geometry as the one at the smallest size.
    void add(QWidget* widget, int follow);
    // Places every widget for `extra` pixels more than the smallest size (none below it).
    void apply(QSize extra) const;

  private:
    struct Item {
        QPointer<QWidget> widget;
        QRect smallest;
        int follow;
    };
    std::vector<Item> items_;
};

}  // namespace veltrane

// Fonts and colours of the main window.
#pragma once

#include <QColor>
#include <QFont>

namespace veltrane {

inline const QColor kNavigationChosen{0, 0, 0};
inline const QColor kNavigationOther{128, 128, 128};
inline const QColor kSlideBar{0, 136, 255};
inline const QColor kDividerLine{223, 223, 223};
inline const QColor kCountdownColor{255, 0, 0};
inline const QColor kUsageCounterColor{255, 0, 255};
inline const QColor kContactLinkColor{255, 80, 128};

// "微软雅黑" where it is installed, else an installed CJK font (Noto Sans CJK SC), at the
// window's usual 9 points; emoji from a colour emoji font (Noto Color Emoji, Segoe UI Emoji).
QFont windowFont(bool bold = false);

}  // namespace veltrane

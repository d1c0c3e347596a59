// The tray icon's menu (right button on the icon): "显示窗口" brings the window back,
// "立即更新" starts an order update now, "退出" closes the window as its close button does
// (the same question first).
#pragma once

#include <functional>

class QMenu;
class QWidget;

namespace veltrane {

struct TrayMenuActions {
    std::function<void()> showWindow;
    std::function<void()> updateNow;
    std::function<void()> quit;
};

// The menu, owned by `parent`.
QMenu* makeTrayMenu(QWidget* parent, TrayMenuActions actions);

}  // namespace veltrane

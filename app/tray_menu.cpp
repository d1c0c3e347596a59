/*
 * Builds the tray's context menu: three entries in a fixed order, with a separator before 退出. Each
 * entry runs its handler when triggered, and an empty handler is skipped. The menu is the
 * connection context, so the connections end with the menu.
 */
#include "app/tray_menu.h"

#include <QAction>
#include <QMenu>

namespace veltrane {

QMenu* makeTrayMenu(QWidget* parent, TrayMenuActions actions) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral(u"托盘_菜单"));
    const auto item = [menu](const char16_t* text, std::function<void()> handler) {
        QObject::connect(menu->addAction(QString::fromUtf16(text)), &QAction::triggered, menu,
                         [handler = std::move(handler)] {
                             if (handler) {
                                 handler();
                             }
                         });
    };
    item(u"显示窗口", std::move(actions.showWindow));
    item(u"立即更新", std::move(actions.updateNow));
    menu->addSeparator();
    item(u"退出", std::move(actions.quit));
    return menu;
}

}  // namespace veltrane

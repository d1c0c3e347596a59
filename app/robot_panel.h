// The robots of the settings page (推送机器人): the list of db/机器人.cfg (name, kind, masked
// address, last result; push/robot_admin.h listRobots) and its buttons.
//
//   添加           the robot dialog (app/robot_dialog.h) adds through addRobot, with its words
//   修改           the dialog for the chosen robot; replaceRobot (app/robot_editing.h)
//   删除           asks first (timed box), then removeRobot (its queued messages go too)
//   发送测试消息   checkRobot on a worker of the context; the platform's own answer and what
//                  it means in a timed box; the list then shows the new last result
//
// The list is read afresh by reload() (the page does so whenever it is shown) and after every
// change. Addresses and secrets never appear unmasked.
#pragma once

#include <QGroupBox>

#include <functional>

#include "push/push_paths.h"

class QPushButton;
class QTreeWidget;

namespace veltrane {

class AppContext;
class RobotDialog;

struct RobotPanelControls {
    QTreeWidget* list;   // 列表_机器人: 名称, 类型, 地址, 上次结果
    QPushButton* add;    // 按钮_添加机器人
    QPushButton* edit;   // 按钮_修改机器人
    QPushButton* drop;   // 按钮_删除机器人
    QPushButton* check;  // 按钮_测试机器人
};

class RobotPanel final : public QGroupBox {
    Q_OBJECT

  public:
    explicit RobotPanel(QWidget* parent = nullptr);

    // The context whose data folder, boxes and workers the panel uses; until then the list is
    // empty and the buttons do nothing. The context (which joins its workers) must go first.
    void attach(AppContext& context);

    const RobotPanelControls& controls() const { return c_; }
    // Reads the robot file again.
    void reload();

  signals:
    // The answer of a test message has been shown and the list read again.
    void checkShown();
    // A robot dialog opened (window-modal; it reloads the list when it closes).
    void dialogOpened(RobotDialog* dialog);

  private:
    PushPaths paths() const;
    QString chosenName() const;
    void openDialog(const QString& title, const QString& oldName);
    void dropChosen();
    void checkChosen();
    void tell(const std::string& gbkText);

    RobotPanelControls c_{};
    AppContext* context_ = nullptr;
};

}  // namespace veltrane

// The robots of the settings page (推送机器人): the list of db/机器人.cfg (name, kind, masked
// address, last result; push/robot_admin.h listRobots) and its buttons.
//
//   添加           the robot dialog (app/robot_dialog.h) adds through addRobot, with its words;
//                  a warning of addRobot (a DingTalk robot without a secret) is shown after
//   修改           the dialog for the chosen robot; changeRobot (app/robot_editing.h): what
//                  waits for the robot stays queued and goes with the new settings
//   删除           asks first, saying how many messages wait for the robot, and waits for the
//                  answer (no time-out); then removeRobot (its queued messages go too)
//   发送测试消息   checkRobot on a worker of the context; the platform's own answer and what
//                  it means in a timed box; the list then shows the new last result
//
// Below the buttons a note says plainly how addresses and secrets are kept: masked like the
// shops' logins, not encrypted; the robot file's mode is what protects them.
//
// The list is read afresh by reload() (the page does so whenever it is shown) and after every
// change; a robot that cannot be used shows its fault as its result, and a robot file that
// cannot be read shows its problem as the list's only line. Addresses and secrets never
// appear unmasked.
#pragma once

#include <QGroupBox>

#include <functional>

#include "core/message_codes.h"
#include "push/push_paths.h"

class QLabel;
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
    QLabel* note;  // 透明标签_机器人保存说明: how the addresses and secrets are kept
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
    void tell(const std::string& gbkText, int timeoutMs = kDefaultMessageTimeoutMs);

    RobotPanelControls c_{};
    AppContext* context_ = nullptr;
};

}  // namespace veltrane

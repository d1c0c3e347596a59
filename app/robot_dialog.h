// The dialog of 添加 and 修改 on the settings page: a robot's name, its address as pasted, its
// kind (自动: from the address, or 企业微信, 钉钉, 飞书) and its signing secret (a password
// field, never shown). OK hands the values to the page's submit function; a problem it gives
// back is shown in the dialog, which stays open with the values as typed, and only values
// that were stored close it.
//
// For a change the name and kind come filled in; the address and the secret start empty (what
// is stored is never shown) and left empty keep what is stored (app/robot_editing.h).
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

#include "app/robot_editing.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veltrane {

struct RobotDialogControls {
    QLineEdit* name;     // 编辑框_机器人名称
    QLineEdit* address;  // 编辑框_机器人地址
    QComboBox* kind;     // 组合框_机器人类型: 自动, 企业微信, 钉钉, 飞书
    QLineEdit* secret;   // 编辑框_签名密钥
    QLabel* problem;     // 透明标签_机器人问题
    QPushButton* ok;     // 按钮_机器人确定
};

class RobotDialog final : public QDialog {
    Q_OBJECT

  public:
    // The problem with the values (GBK), or nothing once they are stored.
    using Submit = std::function<std::optional<std::string>(const RobotDraft&)>;

    RobotDialog(const QString& title, Submit submit, QWidget* parent = nullptr);

    // Fills in a stored robot for a change: its name and kind; the address and the secret
    // fields say that empty keeps them.
    void showStored(const RobotListing& robot);

    const RobotDialogControls& controls() const { return c_; }
    RobotDraft draft() const;

    void accept() override;

  private:
    RobotDialogControls c_{};
    Submit submit_;
};

// The kind's name in the dialog and the list: 企业微信, 钉钉, 飞书.
QString robotKindTitle(RobotKind kind);

}  // namespace veltrane

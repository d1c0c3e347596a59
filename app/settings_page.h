// The page 软件设置: a control for every setting of the setting table (config/setting_table.h),
// built from the table, so a setting in the table cannot be missing here, and the robots.
//
//   left    更新 (interval, shops at once, receiver feature with its note), 提醒 (group and
//           warning limits, the new-order sound with its preview label, the desktop notice),
//           数据 (days of history, the data folder read-only with 打开数据目录)
//   middle  高级设置 (a toggle): the 服务地址 entries and 证书文件 (选择… opens a file
//           dialog), each with 恢复默认, which stores the table's default
//   right   推送机器人 (app/robot_panel.h)
// The columns sit in a scroll area: at the window's smallest size and the usual font nothing
// scrolls; a larger font scrolls instead of cutting anything off. The width beyond what the
// columns need goes to the robots' list, and while 高级设置 shows, half of it to the addresses.
//
// Controls by kind: a line edit for text, interval, whole number, address and file, a check
// box for a switch. Object names: 编辑框_更新间隔, 编辑框_设置_更新特征 and 选择框_更新提示 for
// the three settings the window has always had, "设置_" + key for every other one.
//
// Saving. A line edit's value is saved when it loses the focus (or on Enter, or when the page is
// about to be left: commitFocused), a check box's when
// the user toggles it, one key at a time (config/profile_file), every other key of the file
// staying as it is; a value left as shown writes nothing. A value settingRefusal refuses shows
// its words in the timed box (owner: the main window), writes nothing, and the value in use
// comes back into the control; so does a value that could not be written (with
// kSettingsNotSavedText). A number is stored and shown without leading zeros. The interval goes
// through checkUpdateInterval (the table's words, its countdown restart, its save of the
// window's three settings). The three window settings are
// the window state's controls: what is loaded or put back goes through the window state, so
// the window's save at closing (saveSettings) writes what the page shows; reloadUnchanged makes
// that what the file holds, unless the user has changed it.
//
// Reading. Whenever the page is shown it reads 设置.cfg afresh (and the robots), so a value
// another process stored (veltrane-tool config) shows here; a changed interval restarts the
// countdown by it. Each control shows the value in use (settingInUse): a stored number the
// table refuses shows as its default, as `veltrane-tool config` shows it.
#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "config/setting_table.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace veltrane {

class AppContext;
class ProfileDocument;
class ClickLabel;
class RobotPanel;

struct SettingsPageControls {
    QScrollArea* scroll;
    QLineEdit* updateInterval;    // 编辑框_更新间隔
    QLineEdit* updateFeature;     // 编辑框_设置_更新特征
    QCheckBox* updateNotice;      // 选择框_更新提示
    ClickLabel* soundPreview;     // 透明标签_试听提示
    QLineEdit* dataFolder;        // 编辑框_数据目录 (read-only)
    QPushButton* openDataFolder;  // 按钮_打开数据目录
    QPushButton* advancedToggle;  // 按钮_高级设置 (checkable)
    QGroupBox* advanced;          // 分组框_高级设置, hidden until the toggle is on
    RobotPanel* robots;
};

class SettingsPage final : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsPage(QWidget* parent = nullptr);

    // The context whose settings file, window state, boxes and workers the page uses, and how
    // a folder is shown to the user. Until then the controls save nothing.
    void attach(AppContext& context, std::function<void(const QString&)> openFolder);
    // The data folder the line shows and 打开数据目录 opens.
    void setDataFolder(const QString& folder);
    // Asks for a file for 选择… (default: the system's open dialog); empty: cancelled.
    using FileAsker = std::function<QString(const QString& title, const QString& start)>;
    void setFileAsker(FileAsker ask) { askFile_ = std::move(ask); }

    const SettingsPageControls& controls() const { return c_; }
    // The control of a setting of the table (a QLineEdit or a QCheckBox).
    QWidget* control(const SettingSpec& spec) const;

    // Reads 设置.cfg and the robots again into the controls.
    void reload();
    // Saves the value of the control that has the focus, as leaving it would: before the page
    // is left, so that a refusal shows over the whole page, not over one half changed.
    void commitFocused();
    // Reads 设置.cfg again into every control whose value is still the one it was given (or
    // saved) last: before the window's save at closing, so that it writes back what the file
    // holds now, not an older value, where the user has changed nothing.
    void reloadUnchanged();

  signals:
    void soundPreviewPressed();
    // A value was written to 设置.cfg (the order list's colours follow 提醒时限 at once).
    void saved();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildColumns();
    QGroupBox* buildGroup(SettingGroup group);
    void addRow(QGroupBox* box, const SettingSpec& spec);
    QWidget* makeControl(QWidget* parent, const SettingSpec& spec);
    void addAdvancedButtons(QGroupBox* box, int row, const SettingSpec& spec);
    void addDataFolderRow(QGroupBox* box);

    std::string controlValue(const SettingSpec& spec) const;
    void showValue(const SettingSpec& spec, const std::string& value);
    std::string storedValue(const SettingSpec& spec) const;
    static std::string storedValue(const ProfileDocument& stored, const SettingSpec& spec);
    // Saves the control's value of `spec` (`always`: even when it is the value shown).
    void commit(const SettingSpec& spec, bool always = false);
    void refuse(const SettingSpec& spec, const std::string& words);
    void chooseFile(const SettingSpec& spec);

    SettingsPageControls c_{};
    std::map<const SettingSpec*, QWidget*> controls_;
    std::map<const SettingSpec*, std::string> shown_;  // what each control was given
    AppContext* context_ = nullptr;
    std::function<void(const QString&)> openFolder_;
    FileAsker askFile_;
    bool committing_ = false;  // a box of a save is up: its focus changes save nothing
};

}  // namespace veltrane

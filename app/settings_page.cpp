/*
 * Builds the settings page from the setting table and keeps each control in step with the settings
 * file. The content is three columns: the update, alert and data groups, the advanced group hidden
 * behind a toggle, and the robot panel. Each control is found through controls_ by its spec.
 * showValue puts a value into a control and records it in shown_. commit compares the control with
 * shown_, checks the value and writes it (emitting saved), or shows a refusal and puts the stored
 * value back. Until attach, reload and commit do nothing.
 */
#include "app/settings_page.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

#include "app/click_label.h"
#include "app/qt_text.h"
#include "app/robot_panel.h"
#include "config/profile_document.h"
#include "config/profile_file.h"
#include "config/profile_syntax.h"
#include "config/settings.h"
#include "core/app_context.h"

namespace veltrane {
namespace {

// The texts a switch stores for on and off; showValue takes any stored text other than kOff as on.
constexpr std::string_view kOn = "真";
constexpr std::string_view kOff = "假";
constexpr int kNumberWidth = 80;
constexpr int kTextWidth = 160;
constexpr int kAddressWidth = 180;
constexpr int kFolderWidth = 190;
// Grid columns: 0 label, 1 control, 2 unit or 选择… button, 3 恢复默认; column 4 stays empty and takes
// the stretch in every group but the advanced one.
constexpr int kStretchColumn = 4;  // after label, control, unit or button, button

QString q(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Both the section and the key must match, each compared with sameProfileName.
bool isKey(const SettingSpec& spec, std::string_view key) {
    return sameProfileName(spec.section, kSettingsSection) && sameProfileName(spec.key, key);
}

// The window state's text control of the setting, if it is one of the window's own.
std::optional<TextControl> windowText(const SettingSpec& spec) {
    if (isKey(spec, kIntervalKey)) {
        return TextControl::kUpdateInterval;
    }
    if (isKey(spec, kFeatureKey)) {
        return TextControl::kUpdateFeature;
    }
    return std::nullopt;
}

// The three settings the window state also holds keep fixed object names; every other control is
// named 设置_ plus its key.
QString objectNameOf(const SettingSpec& spec) {
    if (isKey(spec, kIntervalKey)) {
        return q(u"编辑框_更新间隔");
    }
    if (isKey(spec, kFeatureKey)) {
        return q(u"编辑框_设置_更新特征");
    }
    if (isKey(spec, kNoticeKey)) {
        return q(u"选择框_更新提示");
    }
    return q(u"设置_") + toQt(spec.key);
}

QString groupTitle(SettingGroup group) {
    switch (group) {
        case SettingGroup::kUpdate:
            return q(u"更新");
        case SettingGroup::kAlerts:
            return q(u"提醒");
        case SettingGroup::kData:
            return q(u"数据");
        case SettingGroup::kAdvanced:
            return q(u"高级设置");
    }
    return {};
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A button as wide as its text needs (the style would make every button 80 pixels at least).
QPushButton* namedButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMaximumWidth(button->fontMetrics().horizontalAdvance(text) + 24);
    return button;
}

// The groups of one column start their controls at one line: the label column is as wide as
// the widest label of them all (a row whose check box spans the columns does not count).
void alignLabelColumns(const std::vector<QGroupBox*>& groups) {
    // Only QLabel widgets in column 0 are measured. A label whose item also occupies column 1
    // spans the row and is skipped, so the long feature note does not widen every group's label
    // column.
    int widest = 0;
    for (QGroupBox* group : groups) {
        // The cast relies on buildGroup giving every group a QGridLayout.
        auto* grid = static_cast<QGridLayout*>(group->layout());
        for (int row = 0; row < grid->rowCount(); ++row) {
            QLayoutItem* item = grid->itemAtPosition(row, 0);
            auto* label = item != nullptr ? qobject_cast<QLabel*>(item->widget()) : nullptr;
            if (label != nullptr && item == grid->itemAtPosition(row, 1)) {
                continue;  // a note across the row
            }
            if (label != nullptr) {
                widest = std::max(widest, label->sizeHint().width());
            }
        }
    }
    for (QGroupBox* group : groups) {
        static_cast<QGridLayout*>(group->layout())->setColumnMinimumWidth(0, widest);
    }
}

}  // namespace

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
    c_.scroll = new QScrollArea(this);
    c_.scroll->setObjectName(q(u"滚动区_软件设置"));
    c_.scroll->setFrameShape(QFrame::NoFrame);
    c_.scroll->setWidgetResizable(true);
    c_.scroll->setWidget(buildColumns());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(c_.scroll);
}

QWidget* SettingsPage::buildColumns() {
    auto* content = new QWidget;
    // The left groups are built in this order, and their labels are aligned only once all three
    // grids are filled.
    auto* left = new QVBoxLayout;
    std::vector<QGroupBox*> leftGroups;
    for (const SettingGroup group :
         {SettingGroup::kUpdate, SettingGroup::kAlerts, SettingGroup::kData}) {
        leftGroups.push_back(buildGroup(group));
        left->addWidget(leftGroups.back());
    }
    alignLabelColumns(leftGroups);
    left->addStretch(1);

    auto* middle = new QVBoxLayout;
    // The toggle is checkable and drives the advanced group's visibility directly, and the group
    // starts hidden, matching the unchecked button.
    c_.advancedToggle = namedButton(q(u"高级设置"), q(u"按钮_高级设置"), content);
    c_.advancedToggle->setCheckable(true);
    c_.advanced = buildGroup(SettingGroup::kAdvanced);
    c_.advanced->setObjectName(q(u"分组框_高级设置"));
    c_.advanced->hide();
    connect(c_.advancedToggle, &QPushButton::toggled, c_.advanced, &QWidget::setVisible);
    middle->addWidget(c_.advancedToggle, 0, Qt::AlignLeft);
    middle->addWidget(c_.advanced);
    middle->addStretch(1);

    c_.robots = new RobotPanel(content);
    auto* columns = new QHBoxLayout(content);
    columns->setContentsMargins(6, 2, 6, 2);
    left->setSpacing(2);
    columns->addLayout(left, 0);
    columns->addLayout(middle, 0);
    columns->addWidget(c_.robots, 1);
    // The width goes to the robots' list, shared with the addresses while they show.
    connect(c_.advancedToggle, &QPushButton::toggled, content,
            [columns, middle](bool shown) { columns->setStretchFactor(middle, shown ? 1 : 0); });
    return content;
}

// Rows appear in settingTable's order; the data group ends with the data folder row, which has no
// spec and is not in controls_.
QGroupBox* SettingsPage::buildGroup(SettingGroup group) {
    auto* box = new QGroupBox(groupTitle(group));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setVerticalSpacing(3);
    // Addresses take the width; short values keep their unit beside them.
    grid->setColumnStretch(group == SettingGroup::kAdvanced ? 1 : kStretchColumn, 1);
    for (const SettingSpec& spec : settingTable()) {
        if (spec.group == group) {
            addRow(box, spec);
        }
    }
    if (group == SettingGroup::kData) {
        addDataFolderRow(box);
    }
    return box;
}

void SettingsPage::addRow(QGroupBox* box, const SettingSpec& spec) {
    auto* grid = static_cast<QGridLayout*>(box->layout());
    // rowCount() appends below everything so far, including a feature note placed on row + 1, so
    // the next row starts after that note.
    const int row = grid->rowCount();
    QWidget* control = makeControl(box, spec);
    // controls_ and shown_ are keyed by the spec's address, and the lambdas connected below hold
    // spec by reference. The spec must therefore outlive the page; buildGroup passes entries of
    // settingTable().
    controls_[&spec] = control;
    if (isKey(spec, kIntervalKey)) {
        c_.updateInterval = static_cast<QLineEdit*>(control);
    } else if (isKey(spec, kFeatureKey)) {
        c_.updateFeature = static_cast<QLineEdit*>(control);
    } else if (isKey(spec, kNoticeKey)) {
        c_.updateNotice = static_cast<QCheckBox*>(control);
    }
    // A switch's check box carries its own label and spans columns 0 and 1. Example: a file
    // setting spans 1, leaving column 2 for 选择… and column 3 for 恢复默认.
    if (spec.kind == SettingKind::kSwitch) {
        grid->addWidget(control, row, 0, 1, 2);
    } else {
        grid->addWidget(plainLabel(toQt(spec.label) + q(u":"), box), row, 0);
        // A text has no unit and an address no 选择…: they reach into those columns.
        const int span = spec.kind == SettingKind::kText      ? 3
                         : spec.kind == SettingKind::kAddress ? 2
                                                              : 1;
        grid->addWidget(control, row, 1, 1, span);
    }
    if (!spec.unit.empty()) {
        grid->addWidget(plainLabel(toQt(spec.unit), box), row, 2);
    }
    if (isKey(spec, kFeatureKey)) {
        QLabel* note =
            plainLabel(q(u"注意:收件信息内凡是含有此特征的订单不会被加入到'待团订单'列表内"), box);
        note->setObjectName(q(u"透明标签5"));
        note->setWordWrap(true);
        // The note takes the next row across all five columns, including the stretching one, so
        // its wrapped text uses the group's full width.
        grid->addWidget(note, row + 1, 0, 1, kStretchColumn + 1);
    }
    if (isKey(spec, kNoticeKey)) {
        c_.soundPreview = new ClickLabel(q(u">点此试听提示"), box);
        c_.soundPreview->setObjectName(q(u"透明标签_试听提示"));
        c_.soundPreview->setCursor(Qt::PointingHandCursor);
        grid->addWidget(c_.soundPreview, row, 2);
        connect(c_.soundPreview, &ClickLabel::pressed, this, &SettingsPage::soundPreviewPressed);
    }
    if (spec.group == SettingGroup::kAdvanced) {
        addAdvancedButtons(box, row, spec);
    }
}

QWidget* SettingsPage::makeControl(QWidget* parent, const SettingSpec& spec) {
    // Switches commit on clicked, which Qt emits for user clicks but not for setChecked, so
    // showValue never triggers a write.
    if (spec.kind == SettingKind::kSwitch) {
        auto* box = new QCheckBox(toQt(spec.label), parent);
        box->setObjectName(objectNameOf(spec));
        connect(box, &QCheckBox::clicked, this, [this, &spec] { commit(spec); });
        return box;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectNameOf(spec));
    switch (spec.kind) {
        case SettingKind::kInterval:
        case SettingKind::kWholeNumber:
            edit->setFixedWidth(kNumberWidth);
            break;
        case SettingKind::kText:
            edit->setFixedWidth(kTextWidth);
            break;
        default:
            // Address and file fields show the spec's default as placeholder text while empty.
            edit->setMinimumWidth(kAddressWidth);
            edit->setPlaceholderText(toQt(spec.defaultValue));
            break;
    }
    // Line edits commit on Return and, through this page's eventFilter, on losing focus.
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::returnPressed, this, [this, &spec] { commit(spec); });
    return edit;
}

// Only file settings get 选择…. Every advanced setting gets 恢复默认, which shows the default and
// commits with always set, so the default is written even when it already equals the shown value.
void SettingsPage::addAdvancedButtons(QGroupBox* box, int row, const SettingSpec& spec) {
    auto* grid = static_cast<QGridLayout*>(box->layout());
    const QString key = toQt(spec.key);
    if (spec.kind == SettingKind::kFile) {
        QPushButton* choose = namedButton(q(u"选择…"), q(u"按钮_选择_") + key, box);
        grid->addWidget(choose, row, 2);
        connect(choose, &QPushButton::clicked, this, [this, &spec] { chooseFile(spec); });
    }
    QPushButton* reset = namedButton(q(u"恢复默认"), q(u"按钮_恢复默认_") + key, box);
    grid->addWidget(reset, row, 3);
    connect(reset, &QPushButton::clicked, this, [this, &spec] {
        showValue(spec, std::string(spec.defaultValue));
        commit(spec, true);
    });
}

// The field is read-only and filled only by setDataFolder. The button does nothing before attach
// supplies openFolder, or while the field is empty.
void SettingsPage::addDataFolderRow(QGroupBox* box) {
    auto* grid = static_cast<QGridLayout*>(box->layout());
    const int row = grid->rowCount();
    c_.dataFolder = new QLineEdit(box);
    c_.dataFolder->setObjectName(q(u"编辑框_数据目录"));
    c_.dataFolder->setReadOnly(true);
    c_.openDataFolder = namedButton(q(u"打开数据目录"), q(u"按钮_打开数据目录"), box);
    c_.dataFolder->setMinimumWidth(kFolderWidth);
    // The folder's line takes the group's width under its label and button.
    grid->addWidget(plainLabel(q(u"数据目录:"), box), row, 0);
    grid->addWidget(c_.openDataFolder, row, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(c_.dataFolder, row + 1, 0, 1, kStretchColumn + 1);
    connect(c_.openDataFolder, &QPushButton::clicked, this, [this] {
        if (openFolder_ && !c_.dataFolder->text().isEmpty()) {
            openFolder_(c_.dataFolder->text());
        }
    });
}

// The robot panel is attached to the same context, so both parts of the page start working at
// once.
void SettingsPage::attach(AppContext& context, std::function<void(const QString&)> openFolder) {
    context_ = &context;
    openFolder_ = std::move(openFolder);
    c_.robots->attach(context);
}

void SettingsPage::setDataFolder(const QString& folder) {
    c_.dataFolder->setText(folder);
    c_.dataFolder->setCursorPosition(0);
}

QWidget* SettingsPage::control(const SettingSpec& spec) const {
    const auto found = controls_.find(&spec);
    return found != controls_.end() ? found->second : nullptr;
}

void SettingsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reload();
}

void SettingsPage::reload() {
    if (context_ == nullptr || context_->settingsPath().empty()) {
        return;
    }
    // The interval shown so far is copied before the loop overwrites shown_. find, not operator[],
    // keeps the first reload, when nothing was shown yet, from counting as a change.
    const SettingSpec* interval = findSetting(kSettingsSection, kIntervalKey);
    const auto before = shown_.find(interval);
    const std::string shownInterval = before != shown_.end() ? before->second : std::string();
    const ProfileDocument stored = ProfileDocument::load(context_->settingsPath());
    for (const SettingSpec& spec : settingTable()) {
        showValue(spec, storedValue(stored, spec));
    }
    if (before != shown_.end() && shown_[interval] != shownInterval) {
        // Another program stored another interval since the page last showed it: the
        // countdown runs by it from now on, as it would after the user typed it here.
        restartCountdown(*context_);
    }
    c_.robots->reload();
}

// Only controls whose text still equals what was last shown are refreshed, so a value being typed
// and not yet committed survives. No countdown restart and no robot reload happen here.
void SettingsPage::reloadUnchanged() {
    if (context_ == nullptr || context_->settingsPath().empty()) {
        return;
    }
    const ProfileDocument stored = ProfileDocument::load(context_->settingsPath());
    for (const SettingSpec& spec : settingTable()) {
        if (controlValue(spec) == shown_[&spec]) {
            showValue(spec, storedValue(stored, spec));
        }
    }
}

// Reads the file afresh on every call; the callers reach it only after checking context_.
std::string SettingsPage::storedValue(const SettingSpec& spec) const {
    return storedValue(ProfileDocument::load(context_->settingsPath()), spec);
}

std::string SettingsPage::storedValue(const ProfileDocument& stored, const SettingSpec& spec) {
    return settingInUse(spec, stored).value;
}

// A switch reads as kOn or kOff, which compares directly with the normalised text in shown_; any
// other control is taken to be a QLineEdit.
std::string SettingsPage::controlValue(const SettingSpec& spec) const {
    QWidget* widget = control(spec);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        return std::string(box->isChecked() ? kOn : kOff);
    }
    return fromQt(static_cast<QLineEdit*>(widget)->text());
}

void SettingsPage::showValue(const SettingSpec& spec, const std::string& value) {
    QWidget* widget = control(spec);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        // Every stored text but "假" ticks the box, as the settings' readers take it.
        const bool on = value != kOff;
        // The update-notice switch is also pushed into the context's window state, as are the two
        // window text settings below.
        if (context_ != nullptr && isKey(spec, kNoticeKey)) {
            context_->window.setUpdateNoticeChecked(on);
        }
        box->setChecked(on);
        // Example: a stored "1" ticks the box and shown_ records 真, so a later commit compares 真
        // with 真 and writes nothing.
        shown_[&spec] = std::string(on ? kOn : kOff);
        return;
    }
    if (const std::optional<TextControl> text = windowText(spec); text && context_ != nullptr) {
        context_->window.setText(*text, value);
    }
    auto* edit = static_cast<QLineEdit*>(widget);
    // Setting only a differing text leaves an unchanged field's cursor alone; after a change the
    // cursor goes to 0, showing the start of a long value.
    if (fromQt(edit->text()) != value) {
        edit->setText(toQt(value));
        edit->setCursorPosition(0);
    }
    shown_[&spec] = value;
}

// Commits the control that has focus without waiting for it to lose focus.
void SettingsPage::commitFocused() {
    for (const auto& [spec, widget] : controls_) {
        if (widget->hasFocus()) {
            commit(*spec);
        }
    }
}

bool SettingsPage::eventFilter(QObject* watched, QEvent* event) {
    // Focus lost to a popup, such as the line edit's context menu, does not commit.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        for (const auto& [spec, widget] : controls_) {
            if (widget == watched) {
                commit(*spec);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsPage::commit(const SettingSpec& spec, bool always) {
    // committing_ turns any commit reached while one runs, from a signal or focus event it
    // triggers, into a no-op; it is cleared at the end of each path.
    if (context_ == nullptr || committing_) {
        return;
    }
    committing_ = true;
    const std::string value = controlValue(spec);
    const std::optional<std::string> refusal = settingRefusal(spec, value);
    if (spec.kind == SettingKind::kInterval) {
        // The interval's own check: the table's words, its countdown restart, its save.
        if (checkUpdateInterval(*context_) == IntervalCheck::kRefused) {
            showValue(spec, storedValue(spec));
        } else {
            showValue(spec, context_->window.text(TextControl::kUpdateInterval));
        }
    } else if (refusal) {
        refuse(spec, *refusal);
    } else if (always || value != shown_[&spec]) {
        const std::string path = context_->settingsPath();
        const std::string normalised = normalisedSettingValue(spec, value);
        // An empty settings path or a failed write is reported as not saved, and the control
        // reverts to the stored value.
        if (path.empty() || !writeProfileValue(path, spec.section, spec.key, normalised)) {
            refuse(spec, std::string(kSettingsNotSavedText));
        } else {
            showValue(spec, normalised);
            emit saved();
        }
    }
    committing_ = false;
}

// The words go out as a timed message owned by the main window. With a settings file, the stored
// value is put back so no refused text stays in the control.
void SettingsPage::refuse(const SettingSpec& spec, const std::string& words) {
    TimedMessage message;
    message.text = words;
    message.owner = MessageOwner::kMainWindow;
    context_->messages.showTimedMessage(message);
    if (!context_->settingsPath().empty()) {
        showValue(spec, storedValue(spec));
    }
}

// The dialog starts from the control's current text, and askFile_, when set, replaces Qt's open
// dialog. A cancel changes nothing; a chosen path is committed like typed text, refusals included.
void SettingsPage::chooseFile(const SettingSpec& spec) {
    const QString title = q(u"选择") + toQt(spec.label);
    const QString start = static_cast<QLineEdit*>(control(spec))->text();
    const QString chosen =
        askFile_ ? askFile_(title, start) : QFileDialog::getOpenFileName(this, title, start);
    if (chosen.isEmpty()) {
        return;
    }
    static_cast<QLineEdit*>(control(spec))->setText(chosen);
    commit(spec);
}

}  // namespace veltrane

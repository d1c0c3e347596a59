/*
 * Builds the dialog for adding or changing a robot: a form of name, address, kind and a
 * password-mode secret, a plain-text problem label and OK and Cancel buttons. OK runs accept,
 * which hands draft() to the submit function and closes the dialog only when no problem comes
 * back; otherwise the problem is shown and the typed values stay.
 */
#include "app/robot_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/qt_text.h"
#include "app/ui_style.h"

namespace veltrane {
namespace {

// Each text field gets the given object name and a minimum width of 360 pixels.
QLineEdit* field(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(360);
    return edit;
}

}  // namespace

// A value outside the listed kinds gets an empty title.
QString robotKindTitle(RobotKind kind) {
    switch (kind) {
        case RobotKind::kWeCom:
            return QStringLiteral(u"企业微信");
        case RobotKind::kDingTalk:
            return QStringLiteral(u"钉钉");
        case RobotKind::kFeishu:
            return QStringLiteral(u"飞书");
    }
    return {};
}

RobotDialog::RobotDialog(const QString& title, Submit submit, QWidget* parent)
    : QDialog(parent), submit_(std::move(submit)) {
    setWindowTitle(title);
    auto* form = new QFormLayout;
    c_.name = field(this, QStringLiteral(u"编辑框_机器人名称"));
    c_.address = field(this, QStringLiteral(u"编辑框_机器人地址"));
    c_.address->setPlaceholderText(QStringLiteral(u"粘贴机器人的完整地址 (Webhook)"));
    c_.kind = new QComboBox(this);
    c_.kind->setObjectName(QStringLiteral(u"组合框_机器人类型"));
    // The first entry carries -1 as its data, which draft reads as no kind chosen; each listed
    // kind carries its enum value as an int.
    c_.kind->addItem(QStringLiteral(u"自动"), -1);
    for (const RobotKind kind : kRobotKinds) {
        c_.kind->addItem(robotKindTitle(kind), static_cast<int>(kind));
    }
    c_.secret = field(this, QStringLiteral(u"编辑框_签名密钥"));
    c_.secret->setEchoMode(QLineEdit::Password);
    c_.secret->setPlaceholderText(QStringLiteral(u"钉钉、飞书的加签密钥 (可不填)"));
    form->addRow(QStringLiteral(u"名称:"), c_.name);
    form->addRow(QStringLiteral(u"地址:"), c_.address);
    form->addRow(QStringLiteral(u"类型:"), c_.kind);
    form->addRow(QStringLiteral(u"签名密钥:"), c_.secret);

    c_.problem = new QLabel(this);
    c_.problem->setObjectName(QStringLiteral(u"透明标签_机器人问题"));
    // Plain text, so a problem string is never read as markup.
    c_.problem->setTextFormat(Qt::PlainText);
    c_.problem->setWordWrap(true);
    QPalette palette = c_.problem->palette();
    palette.setColor(QPalette::WindowText, kCountdownColor);
    c_.problem->setPalette(palette);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    c_.ok = buttons->button(QDialogButtonBox::Ok);
    c_.ok->setObjectName(QStringLiteral(u"按钮_机器人确定"));
    // accepted goes to the overridden accept, which may keep the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &RobotDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RobotDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(c_.problem);
    layout->addWidget(buttons);
}

void RobotDialog::showStored(const RobotListing& robot) {
    c_.name->setText(toQt(robot.name));
    // findData gives -1 for a kind that is not listed, which leaves the combo with no current
    // entry.
    c_.kind->setCurrentIndex(c_.kind->findData(static_cast<int>(robot.kind)));
    // The address field itself stays empty; only its placeholder shows the masked stored address.
    c_.address->setPlaceholderText(QStringLiteral(u"留空: 保留 ") + toQt(robot.maskedAddress));
    // Without a stored secret the secret field keeps its placeholder for adding.
    if (!robot.maskedSecret.empty()) {
        c_.secret->setPlaceholderText(QStringLiteral(u"留空: 保留原密钥"));
    }
}

RobotDraft RobotDialog::draft() const {
    RobotDraft draft;
    draft.name = fromQt(c_.name->text());
    draft.pasted = fromQt(c_.address->text());
    // Data -1, the automatic entry, leaves draft.kind empty.
    const int kind = c_.kind->currentData().toInt();
    if (kind >= 0) {
        draft.kind = static_cast<RobotKind>(kind);
    }
    draft.secret = fromQt(c_.secret->text());
    return draft;
}

void RobotDialog::accept() {
    // Without a submit function the dialog closes as though the values were stored.
    const std::optional<std::string> problem = submit_ ? submit_(draft()) : std::nullopt;
    if (problem) {
        c_.problem->setText(toQt(*problem));
        return;
    }
    QDialog::accept();
}

}  // namespace veltrane

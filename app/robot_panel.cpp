/*
 * Lists the robots from the data folder's push files in four columns and runs add, change, delete
 * and test on the chosen one. Nothing works until attach gives an AppContext with a data folder.
 * Each action ends in reload, which rebuilds the list from listRobots and chooses the same robot
 * again by name. Adding and changing go through a RobotDialog whose submit closure writes the
 * files. The test message is sent on a worker thread, its answer is shown as a timed message, and
 * then the GUI thread turns the button back on and reloads.
 */
#include "app/robot_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

#include "app/on_gui_thread.h"
#include "app/qt_text.h"
#include "app/robot_dialog.h"
#include "app/robot_editing.h"
#include "core/app_context.h"
#include "core/message_codes.h"
#include "net/service_addresses.h"
#include "push/push_clock.h"
#include "push/robot_admin.h"
#include "text/charset.h"

namespace veltrane {
namespace {

constexpr int kAnswerTimeoutMs = 30000;        // long enough to read a platform's answer
constexpr std::size_t kAnswerBodyLimit = 400;  // bytes of the answer's body shown

// Shown when a removal could not write the robot settings or the queue.
constexpr std::string_view kNotWritten = "机器人设置或推送队列无法写入：请检查数据文件夹";

// An unreadable entry shows its fault alone; otherwise the last state's text, followed by ":
// message" and " (time)" when present.
std::string resultText(const RobotListing& robot) {
    if (!robot.readable) {
        return robot.fault;
    }
    std::string text(robotStateText(robot.last.state));
    if (!robot.last.message.empty()) {
        text += ": " + robot.last.message;
    }
    if (!robot.last.time.empty()) {
        text += " (" + robot.last.time + ")";
    }
    return text;
}

// What the platform answered and what it means (GBK), for the box.
std::string checkAnswerText(const RobotCheck& check, std::string_view name) {
    // An unknown name or unreadable settings end here; only kSent goes on to describe the reply.
    switch (check.status) {
        case RobotCheckStatus::kUnknownRobot:
            return "没有名为 " + std::string(name) + " 的机器人";
        case RobotCheckStatus::kUnreadable:
            return check.problem;
        case RobotCheckStatus::kSent:
            break;
    }
    const RobotReply& reply = check.exchange.reply;
    std::string text = "机器人 " + std::string(name) + " 的回答:\r\n";
    if (reply.answered) {
        // Only the first kAnswerBodyLimit bytes of the UTF-8 body are converted to GBK and shown.
        std::string body = utf8ToGbk(reply.body.substr(0, kAnswerBodyLimit));
        text += "HTTP " + std::to_string(reply.httpStatus) + " " + body + "\r\n";
    } else {
        text += utf8ToGbk(reply.failureText) + "\r\n";
    }
    const RobotAnswer& answer = check.exchange.answer;
    switch (answer.outcome) {
        case RobotOutcome::kDelivered:
            text += "测试消息已送达";
            break;
        case RobotOutcome::kRetry:
            text += "测试消息未送达 (推送时会再试): " + utf8ToGbk(answer.message);
            break;
        case RobotOutcome::kPermanent:
            text += "测试消息被拒绝: " + utf8ToGbk(answer.message);
            break;
    }
    // recorded is false when the answer could not be saved as the robot's last result.
    if (!check.recorded) {
        text += "\r\n(结果未能写入机器人设置)";
    }
    return text;
}

QPushButton* panelButton(QWidget* parent, const char16_t* name, const char16_t* text) {
    auto* button = new QPushButton(QString::fromUtf16(text), parent);
    button->setObjectName(QString::fromUtf16(name));
    return button;
}

}  // namespace

RobotPanel::RobotPanel(QWidget* parent) : QGroupBox(QStringLiteral(u"推送机器人"), parent) {
    setObjectName(QStringLiteral(u"分组框_推送机器人"));
    c_.list = new QTreeWidget(this);
    c_.list->setObjectName(QStringLiteral(u"列表_机器人"));
    c_.list->setHeaderLabels({QStringLiteral(u"名称"), QStringLiteral(u"类型"),
                              QStringLiteral(u"地址"), QStringLiteral(u"上次结果")});
    c_.list->setRootIsDecorated(false);
    c_.list->setAllColumnsShowFocus(true);
    // Fixed widths for the first three columns; the last-result column takes the rest.
    c_.list->setColumnWidth(0, 70);
    c_.list->setColumnWidth(1, 60);
    c_.list->setColumnWidth(2, 160);
    c_.add = panelButton(this, u"按钮_添加机器人", u"添加");
    c_.edit = panelButton(this, u"按钮_修改机器人", u"修改");
    c_.drop = panelButton(this, u"按钮_删除机器人", u"删除");
    c_.check = panelButton(this, u"按钮_测试机器人", u"发送测试消息");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {c_.add, c_.edit, c_.drop, c_.check}) {
        buttons->addWidget(button);
    }
    c_.note =
        new QLabel(QStringLiteral(u"地址和签名密钥存在 db/机器人.cfg 中，只像店铺登录一样做了混淆，"
                                  u"并没有加密：保护它们的是这个文件只有本机的你能读。"),
                   this);
    c_.note->setObjectName(QStringLiteral(u"透明标签_机器人保存说明"));
    c_.note->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(c_.list);
    layout->addLayout(buttons);
    layout->addWidget(c_.note);

    connect(c_.add, &QPushButton::clicked, this,
            [this] { openDialog(QStringLiteral(u"添加机器人"), {}); });
    connect(c_.edit, &QPushButton::clicked, this, [this] {
        if (const QString name = chosenName(); !name.isEmpty()) {
            openDialog(QStringLiteral(u"修改机器人"), name);
        }
    });
    connect(c_.drop, &QPushButton::clicked, this, &RobotPanel::dropChosen);
    connect(c_.check, &QPushButton::clicked, this, &RobotPanel::checkChosen);
}

void RobotPanel::attach(AppContext& context) {
    // Keeps the context for later actions and fills the list at once.
    context_ = &context;
    reload();
}

PushPaths RobotPanel::paths() const {
    // With no context or an empty data folder the paths stay default, and reload and openDialog
    // treat an empty robots path as nothing to do.
    const std::string folder = context_ != nullptr ? context_->dataDirectory() : std::string();
    return folder.empty() ? PushPaths{} : pushPathsIn(folder);
}

void RobotPanel::reload() {
    // The chosen name is read before clear, so the same robot can be chosen again after the
    // rebuild.
    const QString chosen = chosenName();
    c_.list->clear();
    const PushPaths files = paths();
    if (files.robots.empty()) {
        return;
    }
    std::string problem;
    const std::optional<std::vector<RobotListing>> robots = listRobots(files, &problem);
    if (!robots) {
        // When the file cannot be listed, a single row holds only the problem, in the result
        // column.
        auto* item = new QTreeWidgetItem({QString(), QString(), QString(), toQt(problem)});
        item->setToolTip(3, item->text(3));
        c_.list->addTopLevelItem(item);
        return;
    }
    for (const RobotListing& robot : *robots) {
        auto* item = new QTreeWidgetItem({toQt(robot.name), robotKindTitle(robot.kind),
                                          toQt(robot.maskedAddress), toQt(resultText(robot))});
        item->setToolTip(2, item->text(2));  // both may be cut off by their columns
        item->setToolTip(3, item->text(3));
        c_.list->addTopLevelItem(item);
        if (item->text(0) == chosen) {
            c_.list->setCurrentItem(item);
        }
    }
}

QString RobotPanel::chosenName() const {
    const QTreeWidgetItem* item = c_.list->currentItem();
    return item != nullptr ? item->text(0) : QString();
}

void RobotPanel::openDialog(const QString& title, const QString& oldName) {
    const PushPaths files = paths();
    if (files.robots.empty()) {
        return;
    }
    const std::string old = fromQt(oldName);
    // Shared by the submit closure and the finished handler, so a warning from a successful store
    // is shown only after the dialog has closed and the list reloaded.
    auto warning = std::make_shared<std::string>();
    auto* dialog = new RobotDialog(
        title,
        [files, old, warning](const RobotDraft& draft) -> std::optional<std::string> {
            // An empty old name means the dialog adds; otherwise it changes the robot of that
            // name.
            const RobotDraftOutcome done =
                old.empty() ? addRobotDraft(files, draft) : changeRobotDraft(files, old, draft);
            if (done.stored) {
                *warning = done.warning;
                return std::nullopt;
            }
            return done.problem;
        },
        window());
    // The dialog deletes itself once closed, and open shows it window-modal without blocking this
    // call.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!old.empty()) {
        // The stored robot is looked up by name to fill the dialog; if listing fails, the dialog
        // opens without stored values.
        if (const auto robots = listRobots(files)) {
            for (const RobotListing& robot : *robots) {
                if (toQt(robot.name) == oldName) {
                    dialog->showStored(robot);
                }
            }
        }
    }
    connect(dialog, &QDialog::finished, this, [this, warning] {
        reload();
        if (!warning->empty()) {
            tell(*warning, kAnswerTimeoutMs);
        }
    });
    dialog->open();
    emit dialogOpened(dialog);
}

void RobotPanel::dropChosen() {
    const QString name = chosenName();
    if (name.isEmpty() || context_ == nullptr) {
        return;
    }
    const PushPaths files = paths();
    // Empty when the queue cannot be read, and the question then says the waiting messages go too.
    const std::optional<int> waiting = waitingMessages(files, fromQt(name));
    TimedMessage question;
    question.text =
        "删除机器人 " + fromQt(name) + " 吗?" +
        (!waiting ? "推送队列无法读取：等待发给它的消息也会一起删除。"
         : *waiting > 0 ? "等待发给它的 " + std::to_string(*waiting) + " 条消息也会一起删除。"
                        : "没有等待发给它的消息。");
    question.title = "删除机器人";
    question.style = kStyleYesNoWarning;
    question.owner = MessageOwner::kMainWindow;
    question.timeoutMs = kNoMessageTimeout;  // nothing is deleted unless the user says so
    // Any answer but yes, a closed box included, deletes nothing.
    if (context_->messages.showTimedMessage(question) != kResultYes) {
        return;
    }
    const RobotRemoval removal = removeRobot(files, fromQt(name));
    if (removal.result == RobotRemoveResult::kDamaged) {
        tell(removal.problem);
    } else if (removal.result == RobotRemoveResult::kWriteFailed) {
        tell(std::string(kNotWritten));
    }
    reload();
}

void RobotPanel::checkChosen() {
    const QString name = chosenName();
    if (name.isEmpty() || context_ == nullptr) {
        return;
    }
    // Stays disabled until the worker's last step turns it back on from the GUI thread, or at once
    // when no worker starts.
    c_.check->setEnabled(false);  // one test message at a time
    const PushPaths files = paths();
    AppContext& context = *context_;
    // The worker gets copies of the paths and the converted name, so it reads no widget; its stop
    // token goes into the post options.
    const bool started =
        context.workers.start([this, &context, files, name = fromQt(name)](std::stop_token stop) {
            SystemPushClock clock;
            const RobotPostOptions options{loadServiceAddresses(files.settings).caFile, nullptr,
                                           std::move(stop)};
            const RobotCheck check = checkRobot(files, name, clock, options);
            TimedMessage answer;
            answer.text = checkAnswerText(check, name);
            answer.title = "发送测试消息";
            answer.owner = MessageOwner::kMainWindow;
            answer.timeoutMs = kAnswerTimeoutMs;
            // The answer box is shown from the worker thread through the context's message
            // service.
            context.messages.showTimedMessage(answer);
            // onThreadOf runs the rest on this panel's thread, where the button and list may be
            // touched.
            onThreadOf(this, [this] {
                c_.check->setEnabled(true);
                reload();
                emit checkShown();
            });
        });
    if (!started) {
        c_.check->setEnabled(true);
    }
}

// Needs an attached context; used for removal problems and store warnings.
void RobotPanel::tell(const std::string& gbkText, int timeoutMs) {
    TimedMessage message;
    message.text = gbkText;
    message.owner = MessageOwner::kMainWindow;
    message.timeoutMs = timeoutMs;
    context_->messages.showTimedMessage(message);
}

}  // namespace veltrane

#include "app/timed_message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <future>

#include "app/qt_text.h"

namespace veltrane {
namespace {

// Codes of the platform's buttons; a box answers with the code minus one.
enum ButtonCode {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
    kIdTryAgain = 10,
    kIdContinue = 11,
};

constexpr int kOneYearMs = 31536000;
constexpr int kPollMs = 50;

struct ButtonSpec {
    int code;
    QMessageBox::ButtonRole role;
    const char16_t* text;
};

// Buttons of the button sets in the low four bits of the style word.
std::vector<ButtonSpec> buttonSet(int style) {
    static const ButtonSpec ok{kIdOk, QMessageBox::AcceptRole, u"确定"};
    static const ButtonSpec cancel{kIdCancel, QMessageBox::RejectRole, u"取消"};
    static const ButtonSpec abort{kIdAbort, QMessageBox::RejectRole, u"中止(&A)"};
    static const ButtonSpec retry{kIdRetry, QMessageBox::AcceptRole, u"重试(&R)"};
    static const ButtonSpec ignore{kIdIgnore, QMessageBox::AcceptRole, u"忽略(&I)"};
    static const ButtonSpec yes{kIdYes, QMessageBox::YesRole, u"是(&Y)"};
    static const ButtonSpec no{kIdNo, QMessageBox::NoRole, u"否(&N)"};
    static const ButtonSpec tryAgain{kIdTryAgain, QMessageBox::AcceptRole, u"重试(&T)"};
    static const ButtonSpec cont{kIdContinue, QMessageBox::AcceptRole, u"继续(&C)"};
    switch (style & 0xF) {
        case 1:
            return {ok, cancel};
        case 2:
            return {abort, retry, ignore};
        case 3:
            return {yes, no, cancel};
        case 4:
            return {yes, no};
        case 5:
            return {retry, cancel};
        case 6:
            return {cancel, tryAgain, cont};
        default:
            return {ok};
    }
}

QMessageBox::Icon iconOf(int style) {
    switch (style & 0xF0) {
        case 0x10:
            return QMessageBox::Critical;
        case 0x20:
            return QMessageBox::Question;
        case 0x30:
            return QMessageBox::Warning;
        case 0x40:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

using ButtonCodes = std::vector<std::pair<QAbstractButton*, int>>;

// Room in a title bar besides its text: the window icon and the frame's buttons.
constexpr int kTitleBarRoom = 140;

// A box with a short text would be narrower than its title: a message box sizes itself to its
// contents, so an empty item of the title's width (and the title bar's room) widens it.
void keepTitleVisible(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarRoom;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Fills the box from its style word: buttons, icon and default button (bits 8-9).
ButtonCodes configure(QMessageBox& box, const TimedBox& spec) {
    box.setWindowTitle(spec.title);
    box.setTextFormat(Qt::PlainText);  // shop names and server texts show as they are
    box.setText(spec.text);
    box.setIcon(iconOf(spec.style));
    ButtonCodes codes;
    const std::vector<ButtonSpec> set = buttonSet(spec.style);
    for (const ButtonSpec& b : set) {
        QAbstractButton* button = box.addButton(QString::fromUtf16(b.text), b.role);
        codes.emplace_back(button, b.code);
    }
    const std::size_t defaultIndex = static_cast<std::size_t>((spec.style >> 8) & 0x3);
    if (defaultIndex < codes.size()) {
        box.setDefaultButton(static_cast<QPushButton*>(codes[defaultIndex].first));
    }
    // The close button of the frame answers like the platform's box: Cancel when there is
    // one, OK when it is the only button; otherwise the box cannot be closed that way.
    for (const auto& [button, code] : codes) {
        if (code == kIdCancel || (codes.size() == 1 && code == kIdOk)) {
            box.setEscapeButton(button);
        }
    }
    if (box.escapeButton() == nullptr) {
        box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    keepTitleVisible(box);
    return codes;
}

// Closes the box after its time-out, marking it timed out. The timer is a child of the box
// named kTimeOutTimerName, so the time left can be read while the box is up. A box without a
// time-out (kNoMessageTimeout) has no timer.
void closeAfterTimeOut(QMessageBox& box, int timeoutMs, std::function<void()> markTimedOut) {
    if (timeoutMs <= kNoMessageTimeout) {
        return;
    }
    auto* timer = new QTimer(&box);
    timer->setObjectName(QLatin1String(kTimeOutTimerName));
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);  // never early, as a coarse timer may be
    QObject::connect(timer, &QTimer::timeout, &box, [&box, mark = std::move(markTimedOut)] {
        mark();
        box.done(0);
    });
    timer->start(timeoutMs);
}

int resultOf(const ButtonCodes& codes, QAbstractButton* clicked) {
    for (const auto& [button, code] : codes) {
        if (button == clicked) {
            return code - 1;
        }
    }
    return kResultTimedOut;
}

bool onGuiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// A window the user sees as one of the program's: visible, and framed by the window manager.
// Popups, tool tips and the like do not count, nor the tray icon's own small window (on X11 a
// frameless top-level window that bypasses the window manager, visible while the main window
// is in the tray).
bool isProgramWindow(const QWidget* w) {
    if (w == nullptr || !w->isVisible() || w->isMinimized()) {
        return false;
    }
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet && type != Qt::Drawer) {
        return false;
    }
    return !w->windowFlags().testFlag(Qt::BypassWindowManagerHint);
}

// The visible program window the platform would find first: the active one, else any.
QWidget* visibleProgramWindow() {
    QWidget* active = QApplication::activeWindow();
    if (isProgramWindow(active)) {
        return active;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isProgramWindow(w)) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

QWidget* findProcessWindow(qint64 processId, int timeLimitMs) {
    if (!onGuiThread() || processId != QCoreApplication::applicationPid()) {
        return nullptr;
    }
    const qint64 limit = timeLimitMs == -1 ? kOneYearMs : timeLimitMs;
    QElapsedTimer clock;
    clock.start();
    QWidget* found = nullptr;
    auto look = [&] {
        if (clock.elapsed() >= limit) {
            return true;
        }
        found = visibleProgramWindow();
        return found != nullptr;
    };
    if (look()) {
        return found;
    }
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (look()) {
            loop.quit();
        }
    });
    poll.start();
    loop.exec();  // also ends when the program quits
    return found;
}

// The answer a worker waits for. Whoever drops the last reference without answering (a box
// destroyed unanswered, a queued call never run) answers with the time-out result.
struct TimedMessenger::Pending {
    std::promise<int> promise;
    std::atomic<bool> answered{false};

    void answer(int result) {
        if (!answered.exchange(true)) {
            promise.set_value(result);
        }
    }
    ~Pending() { answer(kResultTimedOut); }
};

TimedMessenger::TimedMessenger(QObject* parent) : QObject(parent) {}

TimedMessenger::~TimedMessenger() {
    shutDown();
}

QWidget* TimedMessenger::ownerFor(BoxOwner owner) const {
    return owner == BoxOwner::kMainWindow ? mainWindow_.data() : nullptr;
}

int TimedMessenger::show(const TimedBox& box) {
    if (QCoreApplication::instance() == nullptr) {
        return kResultTimedOut;
    }
    if (onGuiThread()) {
        return showModal(box);
    }
    std::future<int> answer;
    {
        auto pending = std::make_shared<Pending>();
        answer = pending->promise.get_future();
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return kResultTimedOut;
        }
        std::erase_if(pending_, [](const std::weak_ptr<Pending>& p) { return p.expired(); });
        pending_.push_back(pending);
        // Only the GUI side holds the answer from here on.
        QMetaObject::invokeMethod(
            this, [this, box, pending] { openForWorker(box, pending); }, Qt::QueuedConnection);
    }
    return answer.get();
}

int TimedMessenger::showTimedMessage(const TimedMessage& message) {
    TimedBox box;
    box.text = toQt(message.text);
    box.title = toQt(message.title);
    box.style = message.style;
    box.owner =
        message.owner == MessageOwner::kMainWindow ? BoxOwner::kMainWindow : BoxOwner::kFound;
    box.timeoutMs = message.timeoutMs;
    return show(box);
}

void TimedMessenger::shutDown() {
    std::vector<std::weak_ptr<Pending>> pending;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        pending.swap(pending_);
    }
    for (const auto& weak : pending) {
        if (auto p = weak.lock()) {
            p->answer(kResultTimedOut);
        }
    }
}

int TimedMessenger::showModal(const TimedBox& spec) {
    QWidget* owner = ownerFor(spec.owner);
    if (spec.owner == BoxOwner::kFound) {
        owner = findProcessWindow(QCoreApplication::applicationPid());
        if (owner == nullptr) {
            return kResultTimedOut;  // the program quit while waiting
        }
    }
    QMessageBox box(owner);
    const ButtonCodes codes = configure(box, spec);
    bool timedOut = false;
    closeAfterTimeOut(box, spec.timeoutMs, [&timedOut] { timedOut = true; });
    box.exec();
    return timedOut ? kResultTimedOut : resultOf(codes, box.clickedButton());
}

void TimedMessenger::openForWorker(const TimedBox& spec, const std::shared_ptr<Pending>& pending) {
    {
        std::lock_guard lock(mutex_);
        if (shutDown_) {
            return;
        }
    }
    if (spec.owner != BoxOwner::kFound) {
        openNow(spec, ownerFor(spec.owner), pending);
        return;
    }
    if (QWidget* owner = visibleProgramWindow()) {
        openNow(spec, owner, pending);
        return;
    }
    // Wait, not yet shown, until a window of the program is visible.
    auto* poll = new QTimer(this);
    poll->setInterval(kPollMs);
    connect(poll, &QTimer::timeout, this, [this, poll, spec, pending] {
        bool stopped;
        {
            std::lock_guard lock(mutex_);
            stopped = shutDown_;
        }
        QWidget* owner = stopped ? nullptr : visibleProgramWindow();
        if (stopped || owner != nullptr) {
            poll->stop();
            poll->deleteLater();
            if (owner != nullptr) {
                openNow(spec, owner, pending);
            }
        }
    });
    poll->start();
}

void TimedMessenger::openNow(const TimedBox& spec, QWidget* owner,
                             const std::shared_ptr<Pending>& pending) {
    auto* box = new QMessageBox(owner);
    const ButtonCodes codes = configure(*box, spec);
    box->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::NonModal);
    auto timedOut = std::make_shared<bool>(false);
    closeAfterTimeOut(*box, spec.timeoutMs, [timedOut] { *timedOut = true; });
    connect(box, &QDialog::finished, box, [box, codes, timedOut, pending] {
        pending->answer(*timedOut ? kResultTimedOut : resultOf(codes, box->clickedButton()));
        box->deleteLater();
    });
    box->show();
}

}  // namespace veltrane

// The timed message box: every confirmation and notice of the program. A box closes
// itself after its time-out, which then counts as "not confirmed"; the box's child timer
// named kTimeOutTimerName runs that time-out. A box given kNoMessageTimeout has no such
// timer and waits for its answer.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <mutex>
#include <vector>

#include "core/message_codes.h"
#include "core/services.h"

namespace veltrane {

inline constexpr char kTimeOutTimerName[] = "timeOut";

// Who owns a box.
enum class BoxOwner {
    kFound,       // none given: wait until a window of the program is visible, then own it
    kMainWindow,  // the main window (shown at once, visible or not)
    kNone,        // no owner, shown at once
};

struct TimedBox {
    QString text;
    QString title = QStringLiteral(u"友情提醒");
    int style = kStyleOk;  // the platform's style word: button set | icon | default button
    BoxOwner owner = BoxOwner::kFound;
    int timeoutMs = kDefaultMessageTimeoutMs;
};

// The first visible top-level window of the process `processId`, or null when none has
// become visible within `timeLimitMs` (-1: one year). Keeps the GUI thread's events
// flowing while it waits. Only this process's windows can be seen: another process id
// gives null at once, and so does a call from any thread but the GUI thread.
QWidget* findProcessWindow(qint64 processId, int timeLimitMs = -1);

// Shows timed boxes from any thread. Lives on the GUI thread.
//
// On the GUI thread a box runs modally (a nested event loop). On a worker thread the box is
// opened on the GUI thread with a queued call and only the worker waits for its answer;
// several boxes may be up at once. A box whose owner must be found waits (not yet shown)
// until a window of the program is visible; its time-out counts from when it is shown.
class TimedMessenger : public QObject, public TimedMessageBox {
    Q_OBJECT

  public:
    explicit TimedMessenger(QObject* parent = nullptr);
    ~TimedMessenger() override;

    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // The result code of the button that closed the box (core/message_codes.h), or
    // kResultTimedOut when it closed itself, the program is shutting down or the box could
    // not be shown.
    int show(const TimedBox& box);
    // The same for the workflows' GBK message.
    int showTimedMessage(const TimedMessage& message) override;

    // Gives every worker still waiting for a box the time-out result and makes later calls
    // from workers return it at once, so that workers can be joined while the event loop
    // no longer runs. Call on the GUI thread before joining the workers.
    void shutDown();

  private:
    struct Pending;

    int showModal(const TimedBox& box);
    void openForWorker(const TimedBox& box, const std::shared_ptr<Pending>& pending);
    void openNow(const TimedBox& box, QWidget* owner, const std::shared_ptr<Pending>& pending);
    QWidget* ownerFor(BoxOwner owner) const;

    QPointer<QWidget> mainWindow_;
    std::mutex mutex_;
    bool shutDown_ = false;
    std::vector<std::weak_ptr<Pending>> pending_;
};

}  // namespace veltrane

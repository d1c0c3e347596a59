// A second start of the program brings the running copy's window to the front.
//
// The copy that holds the single-instance lock (app/single_instance.h) listens on a local
// socket beside the lock file (in the user's runtime folder, so only the same user reaches
// it; the socket itself is the user's alone). A copy that finds the lock held connects,
// sends kShowWindowCall and goes on to show its notice; the running copy then shows its
// window: restored from the tray, raised and activated. A socket left by a crashed copy is
// replaced by the next copy that takes the lock.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace veltrane {

class MainWindow;

inline constexpr char kShowWindowCall[] = "show\n";

// The socket for `name` in `folder`: the lock file's path with ".socket" for ".lock".
QString windowCallPath(const QString& name, const QString& folder);

// Listens for calls; lives on the GUI thread. Only the holder of the lock makes one.
class WindowCallListener : public QObject {
    Q_OBJECT

  public:
    WindowCallListener(const QString& name, const QString& folder, QObject* parent = nullptr);
    ~WindowCallListener() override;

    // Whether the socket could be made (else no call reaches this copy).
    bool listening() const;
    // Why not, when it could not.
    QString problem() const;

  signals:
    // A second copy asked for the window.
    void showWindowCalled();

  private:
    void accept();

    QLocalServer* server_;
};

// Makes the listener of the running program and shows `window` on each call.
std::unique_ptr<WindowCallListener> listenForWindowCalls(MainWindow& window, const QString& name,
                                                         const QString& folder);

// Asks the copy that listens at `name` in `folder` to show its window. False when none took
// the call within `timeoutMs` (nothing listens: an older copy, or the socket could not be made).
bool callRunningWindow(const QString& name, const QString& folder, int timeoutMs = 2000);

}  // namespace veltrane

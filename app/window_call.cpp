/*
 * Carries the show-window call between two copies of the program over a local socket whose path
 * comes from the single-instance lock path. The lock holder builds a WindowCallListener, which
 * accepts connections and emits showWindowCalled for each line equal to kShowWindowCall;
 * listenForWindowCalls ties that signal to the main window's restoreFromTray. A second copy uses
 * callRunningWindow, which connects, writes the call and waits until it is sent.
 */
#include "app/window_call.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "app/main_window.h"
#include "app/single_instance.h"

namespace veltrane {
namespace {

// A call is one short line; more than this is not one.
constexpr qint64 kMaxCallBytes = 64;

}  // namespace

QString windowCallPath(const QString& name, const QString& folder) {
    QString path = SingleInstanceLock::lockPath(name, folder);
    // Drops the last five characters, the length of ".lock", so a lock path ending in "app.lock"
    // gives "app.socket".
    path.chop(static_cast<int>(qstrlen(".lock")));
    return path + QStringLiteral(".socket");
}

WindowCallListener::WindowCallListener(const QString& name, const QString& folder, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
    // With no folder nothing listens, so listening() stays false.
    if (folder.isEmpty()) {
        return;
    }
    const QString path = windowCallPath(name, folder);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);  // left by a copy that crashed; this copy holds the lock
    if (server_->listen(path)) {
        connect(server_, &QLocalServer::newConnection, this, &WindowCallListener::accept);
    }
}

WindowCallListener::~WindowCallListener() = default;

bool WindowCallListener::listening() const {
    return server_->isListening();
}

QString WindowCallListener::problem() const {
    return server_->errorString();
}

void WindowCallListener::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // More than 64 bytes waiting cannot be one call, so the connection is dropped
            // unanswered.
            if (socket->bytesAvailable() > kMaxCallBytes) {
                socket->abort();
                return;
            }
            if (!socket->canReadLine()) {
                return;  // the rest of the line is on its way
            }
            if (socket->readLine(kMaxCallBytes) == QByteArray(kShowWindowCall)) {
                emit showWindowCalled();
            }
            // Any complete line, the call or another, ends the connection; the disconnected signal
            // then deletes the socket.
            socket->disconnectFromServer();
        });
    }
}

std::unique_ptr<WindowCallListener> listenForWindowCalls(MainWindow& window, const QString& name,
                                                         const QString& folder) {
    auto listener = std::make_unique<WindowCallListener>(name, folder);
    QObject::connect(listener.get(), &WindowCallListener::showWindowCalled, &window,
                     &MainWindow::restoreFromTray);
    return listener;
}

bool callRunningWindow(const QString& name, const QString& folder, int timeoutMs) {
    if (folder.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(windowCallPath(name, folder));
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(kShowWindowCall);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

}  // namespace veltrane

// Links and the clipboard on the desktop: links go to the system's URL handler (no command
// shell in between), texts to the system clipboard. Callable from any thread; work from a
// worker is handed to the GUI thread without waiting for it.
//
// A link that no browser takes (the desktop has none, or none for its scheme) is not lost:
// it goes to the clipboard and a notice says so. Links refused in one go (the batch open of
// the checked orders) share one notice and stand on the clipboard one a line. Local folders
// (the data folder) open only through openFolder, never through openLink.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

#include "core/services.h"

namespace veltrane {

class QtShell final : public QObject, public Shell {
  public:
    // Hands a link to the system; false when nothing took it.
    using Opener = std::function<bool(const QUrl&)>;

    // Lives on the GUI thread. `messages` shows the notice of a link no browser took (none:
    // the link still goes to the clipboard); `opener` defaults to QDesktopServices.
    explicit QtShell(TimedMessageBox* messages = nullptr, Opener opener = {},
                     QObject* parent = nullptr);

    // A link that is not an absolute URL (no scheme) is not handed on.
    void openLink(const std::string& link) override;
    void setClipboardText(const std::string& text) override;
    // Shows a local folder in the desktop's file manager (the data folder from the settings
    // page); a folder nothing takes is said in a notice, with its path on the clipboard.
    void openFolder(const QString& folder);

    // Whether `link` would be handed on.
    static bool isOpenable(const QString& link);

  private:
    void reportUnopened();

    TimedMessageBox* messages_;
    Opener opener_;
    QStringList unopened_;  // GUI thread: links no browser took, reported on the next turn
};

// The notice for links no browser took, after they went to the clipboard (GBK).
std::string unopenedLinksText(const QStringList& links);

}  // namespace veltrane

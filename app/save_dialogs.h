// The program's save dialogs (a QR picture, a sheet of QR codes): where they open and the
// file name they suggest.
//
// A dialog opens in the folder a file was last saved to in this run; before the first save,
// in the user's folder for that kind of file (Pictures for pictures, Documents for sheets),
// and where that folder does not exist, in the home folder. Never in the process's working
// folder. The suggested name carries the shop and the group number of what is saved, with
// every character a file system could take for something else (separators, control
// characters, what Windows refuses) replaced by '_'.
#pragma once

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace veltrane {

enum class SavedKind { kPicture, kSheet };

// The user's folders a dialog may start in.
struct StartFolders {
    QString pictures;
    QString documents;
    QString home;

    // The desktop's folders (QStandardPaths).
    static StartFolders ofUser();
};

// "小鹿生鲜旗舰店_987654321.png"; with more than one order "小鹿生鲜旗舰店_987654321等3单.pdf"
// (the first order named). `shopName` and `groupId` are GBK; `suffix` has its dot.
QString savedFileName(const std::string& shopName, const std::string& groupId, int orders,
                      const QString& suffix);

class SaveDialogs {
  public:
    // Shows the dialog and gives the chosen path, or an empty text when it was cancelled.
    using Ask = std::function<QString(QWidget* parent, const QString& title,
                                      const QString& suggestedPath, const QString& filter)>;

    // `ask` defaults to Qt's save dialog.
    explicit SaveDialogs(StartFolders folders = StartFolders::ofUser(), Ask ask = {});

    // Asks where to save a file of `kind` named `fileName` (no folder); a chosen path makes
    // its folder the start of the next dialog.
    QString choose(QWidget* parent, SavedKind kind, const QString& fileName);

    // Where a dialog for `fileName` would start.
    QString suggestedPath(SavedKind kind, const QString& fileName) const;

  private:
    StartFolders folders_;
    Ask ask_;
    QString lastFolder_;
};

}  // namespace veltrane

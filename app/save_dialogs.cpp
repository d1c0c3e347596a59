/*
 * Builds the file name a save dialog suggests and the folder it opens in, and asks through a
 * function that can be swapped. savedFileName cleans the shop name and group number with
 * safeNamePart and joins them. SaveDialogs picks the start folder from the last chosen folder,
 * then the kind's standard folder, then home. choose records the folder of each chosen path for
 * the next dialog.
 */
#include "app/save_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/qt_text.h"

namespace veltrane {
namespace {

// A name longer than this is cut (file systems allow 255 bytes; the suffix and the order
// count need room).
constexpr int kMaxNameChars = 80;

QString safeNamePart(const std::string& gbk) {
    QString part = toQt(gbk);
    for (QChar& c : part) {
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c)) {
            c = QLatin1Char('_');
        }
    }
    part = part.trimmed();
    while (part.startsWith(QLatin1Char('.'))) {
        part.remove(0, 1);  // never a hidden file, nor "." or ".."
    }
    return part.left(kMaxNameChars);
}

QString askWithQtDialog(QWidget* parent, const QString& title, const QString& suggestedPath,
                        const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, suggestedPath, filter);
}

struct KindTexts {
    const char16_t* title;
    const char16_t* filter;
};

KindTexts textsOf(SavedKind kind) {
    return kind == SavedKind::kPicture ? KindTexts{u"保存二维码图片", u"PNG 图片 (*.png)"}
                                       : KindTexts{u"保存勾选订单二维码", u"PDF 文件 (*.pdf)"};
}

bool isFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

}  // namespace

StartFolders StartFolders::ofUser() {
    return StartFolders{QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                        QDir::homePath()};
}

// Example: an empty shop with group "12" gives "12" plus the suffix. Both empty give the fixed
// default name. With orders 3, 等3单 goes before the suffix; 0 or 1 orders add nothing.
QString savedFileName(const std::string& shopName, const std::string& groupId, int orders,
                      const QString& suffix) {
    QString name = safeNamePart(shopName);
    const QString group = safeNamePart(groupId);
    if (!group.isEmpty()) {
        name += (name.isEmpty() ? QString() : QStringLiteral("_")) + group;
    }
    if (name.isEmpty()) {
        name = QStringLiteral(u"分享成团链接二维码");
    }
    if (orders > 1) {
        name += QStringLiteral(u"等%1单").arg(orders);
    }
    return name + suffix;
}

// An empty ask is replaced by the Qt dialog wrapper, so ask_ is never empty when choose calls it.
SaveDialogs::SaveDialogs(StartFolders folders, Ask ask)
    : folders_(std::move(folders)), ask_(ask ? std::move(ask) : Ask(askWithQtDialog)) {}

QString SaveDialogs::suggestedPath(SavedKind kind, const QString& fileName) const {
    const QString standard = kind == SavedKind::kPicture ? folders_.pictures : folders_.documents;
    QString folder = folders_.home;
    // The last chosen folder wins over the standard one. Each counts only if it is a folder at
    // this moment, so one deleted since falls through; home is used unchecked.
    for (const QString& candidate : {lastFolder_, standard}) {
        if (isFolder(candidate)) {
            folder = candidate;
            break;
        }
    }
    return QDir(folder).filePath(fileName);
}

QString SaveDialogs::choose(QWidget* parent, SavedKind kind, const QString& fileName) {
    const KindTexts texts = textsOf(kind);
    const QString path = ask_(parent, QString::fromUtf16(texts.title),
                              suggestedPath(kind, fileName), QString::fromUtf16(texts.filter));
    // A cancelled dialog leaves lastFolder_ as it was.
    if (!path.isEmpty()) {
        lastFolder_ = QFileInfo(path).absolutePath();
    }
    return path;
}

}  // namespace veltrane

// Qt's own dialogs in the program's language, and where the save dialogs open with which
// file name.
#include "app/save_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/qt_translations.h"
#include "qt_test_env.h"

namespace veltrane {
namespace {

using namespace Qt::Literals::StringLiterals;

// Each case builds a QtTranslations for one system locale. It checks which catalogue was loaded
// and that Qt's own texts come back in Chinese while the object lives. zh_HK loads the zh_TW
// catalogue; en_US, de_DE and zh_CN all load zh_CN.
TEST(QtTranslations, QtsOwnTextsAreChineseWhateverTheSystemLocale) {
    const struct {
        const char* system;
        QString loaded;
        QString saveAs;  // QFileDialog's title for saving
    } cases[] = {
        {"en_US", u"zh_CN"_s, u"另存为"_s},   {"de_DE", u"zh_CN"_s, u"另存为"_s},
        {"zh_CN", u"zh_CN"_s, u"另存为"_s},   {"zh_TW", u"zh_TW"_s, u"另存新檔"_s},
        {"zh_HK", u"zh_TW"_s, u"另存新檔"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        // The object lives only for one pass of the loop, so each pass installs its own catalogue
        // and the next pass starts again from Qt's English.
        const QtTranslations texts{QLocale(QString::fromLatin1(c.system))};
        EXPECT_EQ(texts.localeName(), c.loaded);
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), c.saveAs);
        // Cancel is looked up in the QPlatformTheme context rather than QFileDialog, so a second
        // context of the catalogue is checked. Both scripts expect the same word.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"取消"_s);
    }
    // Gone with the object; a folder without catalogues leaves Qt's English.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), u"Save As"_s);
    // An empty temporary folder is given as the catalogue folder. With nothing to load, localeName
    // is empty and translate returns the source text unchanged.
    QTemporaryDir empty;
    const QtTranslations none{QLocale(u"zh_CN"_s), empty.path()};
    EXPECT_EQ(none.localeName(), QString());
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), u"Save As"_s);
}

TEST(SavedFileName, CarriesTheShopAndTheGroupNumberSafeForAFileSystem) {
    const struct {
        std::string shop;  // GBK
        std::string group;
        int orders;
        QString suffix;
        QString name;
    } cases[] = {
        {"小鹿生鲜旗舰店", "987654321", 1, u".png"_s, u"小鹿生鲜旗舰店_987654321.png"_s},
        {"小鹿生鲜旗舰店", "987654321", 3, u".pdf"_s, u"小鹿生鲜旗舰店_987654321等3单.pdf"_s},
        {"甲/乙\\丙:丁*?\"<>|店", "12", 1, u".png"_s, u"甲_乙_丙_丁______店_12.png"_s},
        {"..\x01隐藏店 ", "7", 1, u".png"_s, u"_隐藏店_7.png"_s},
        {"", "", 1, u".png"_s, u"分享成团链接二维码.png"_s},
        {"小店", "", 2, u".pdf"_s, u"小店等2单.pdf"_s},
    };
    for (const auto& c : cases) {
        // The expected name is streamed into the failure message so a mismatch is readable beyond
        // the QString comparison.
        EXPECT_EQ(savedFileName(c.shop, c.group, c.orders, c.suffix), c.name)
            << c.name.toStdString();
    }
}

// The fake asker records "title|path|filter" for every dialog and returns `answer`. An empty
// answer stands for a cancelled dialog.
TEST(SaveDialogs, StartInTheLastFolderElseTheUsersFolderForTheKindNeverTheWorkingFolder) {
    QTemporaryDir root;
    QDir(root.path()).mkpath(u"Pictures"_s);
    QDir(root.path()).mkpath(u"Documents"_s);
    QDir(root.path()).mkpath(u"elsewhere"_s);
    const QString home = root.path();
    QStringList asked;
    QString answer;
    // The three start folders are used as follows: pictures start in the first, sheets in the
    // second, and the third is the fallback when neither exists.
    SaveDialogs dialogs(
        StartFolders{home + u"/Pictures"_s, home + u"/Documents"_s, home},
        [&](QWidget*, const QString& title, const QString& path, const QString& filter) {
            asked << title + u"|"_s + path + u"|"_s + filter;
            return answer;
        });

    answer.clear();  // cancelled: nothing remembered
    EXPECT_EQ(dialogs.choose(nullptr, SavedKind::kPicture, u"店_1.png"_s), QString());
    EXPECT_EQ(dialogs.choose(nullptr, SavedKind::kSheet, u"店_1.pdf"_s), QString());
    // Two cancelled dialogs (82, 83) left nothing behind, so the picture dialog below still starts
    // in Pictures. Its answer in elsewhere then becomes the start folder of the next sheet dialog,
    // so the remembered folder is shared across both kinds.
    answer = home + u"/elsewhere/chosen.png"_s;
    EXPECT_EQ(dialogs.choose(nullptr, SavedKind::kPicture, u"店_2.png"_s), answer);
    EXPECT_EQ(dialogs.choose(nullptr, SavedKind::kSheet, u"店_2.pdf"_s), answer);
    EXPECT_EQ(
        asked,
        (QStringList{u"保存二维码图片|"_s + home + u"/Pictures/店_1.png|PNG 图片 (*.png)"_s,
                     u"保存勾选订单二维码|"_s + home + u"/Documents/店_1.pdf|PDF 文件 (*.pdf)"_s,
                     u"保存二维码图片|"_s + home + u"/Pictures/店_2.png|PNG 图片 (*.png)"_s,
                     u"保存勾选订单二维码|"_s + home + u"/elsewhere/店_2.pdf|PDF 文件 (*.pdf)"_s}));

    // A folder that is gone is skipped; without the user's folders the home folder stands in.
    QDir(home + u"/elsewhere"_s).removeRecursively();
    // The remembered folder was removed above, so the picture suggestion falls back to the
    // Pictures folder.
    EXPECT_EQ(dialogs.suggestedPath(SavedKind::kPicture, u"a.png"_s), home + u"/Pictures/a.png"_s);
    // The pictures folder does not exist and the documents folder is empty, so a sheet is
    // suggested in the home folder.
    const SaveDialogs bare(StartFolders{home + u"/none"_s, QString(), home});
    EXPECT_EQ(bare.suggestedPath(SavedKind::kSheet, u"a.pdf"_s), home + u"/a.pdf"_s);
}

}  // namespace
}  // namespace veltrane

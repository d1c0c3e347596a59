// Qt's own texts (the file dialogs, the edit boxes' menus, the browser page's menu) in the
// program's language. The program speaks Chinese, so Qt does too: a Chinese system locale
// picks its own variant (traditional Chinese: zh_TW), any other locale gets zh_CN. The catalogues
// are Qt's (qt_*.qm: qtbase and qtmultimedia; qtwebengine_*.qm) from Qt's translations folder
// (QLibraryInfo::TranslationsPath; Debian package qt6-translations-l10n). A missing
// catalogue leaves those texts in English; nothing else changes.
#pragma once

#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

class QTranslator;

namespace veltrane {

class QtTranslations {
  public:
    // Installs the catalogues into the running application (GUI thread, after the
    // QApplication is made); they stay until this object goes.
    explicit QtTranslations(const QLocale& system = QLocale::system(),
                            const QString& folder = defaultFolder());
    ~QtTranslations();
    QtTranslations(const QtTranslations&) = delete;
    QtTranslations& operator=(const QtTranslations&) = delete;

    // The locale whose catalogues were installed ("zh_CN", "zh_TW"); empty when none was
    // found.
    const QString& localeName() const { return localeName_; }

    static QString defaultFolder();

  private:
    std::vector<std::unique_ptr<QTranslator>> installed_;
    QString localeName_;
};

}  // namespace veltrane

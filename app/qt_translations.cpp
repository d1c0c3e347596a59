#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace veltrane {
namespace {

// Qt's catalogues the program shows texts of.
constexpr const char* kCatalogues[] = {"qt", "qtwebengine"};

// The locales to try, best first: the system's own when it is a Chinese one (traditional
// Chinese falls back to Taiwan's, the one Qt translates), then zh_CN.
std::vector<QLocale> candidates(const QLocale& system) {
    std::vector<QLocale> locales;
    if (system.language() == QLocale::Chinese) {
        locales.push_back(system);
        if (system.script() == QLocale::TraditionalChineseScript) {
            locales.emplace_back(QLocale::Chinese, QLocale::TraditionalChineseScript,
                                 QLocale::Taiwan);
        }
    }
    locales.emplace_back(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    return locales;
}

}  // namespace

QString QtTranslations::defaultFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

QtTranslations::QtTranslations(const QLocale& system, const QString& folder) {
    for (const QLocale& locale : candidates(system)) {
        for (const char* catalogue : kCatalogues) {
            auto translator = std::make_unique<QTranslator>();
            if (translator->load(locale, QLatin1String(catalogue), QStringLiteral("_"), folder) &&
                QCoreApplication::installTranslator(translator.get())) {
                localeName_ = translator->language();
                installed_.push_back(std::move(translator));
            }
        }
        if (!installed_.empty()) {
            return;
        }
    }
}

QtTranslations::~QtTranslations() {
    for (const auto& translator : installed_) {
        QCoreApplication::removeTranslator(translator.get());
    }
}

}  // namespace veltrane

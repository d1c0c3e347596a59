#include "app/browser_module.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace veltrane {
namespace {

LoadedBrowserModule load() {
    // Beside the program (a portable copy, the demo), then where an installation puts it
    // (bin/veltrane, lib/<multiarch>/veltrane/), then where this build made it.
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString name = QLatin1String(kBrowserModuleName);
    QStringList candidates{
        programFolder + QLatin1Char('/') + name,
        programFolder + QStringLiteral("/" VELTRANE_BROWSER_MODULE_INSTALLED) + name};
#ifdef VELTRANE_BROWSER_MODULE_BUILT
    candidates << QStringLiteral(VELTRANE_BROWSER_MODULE_BUILT);
#endif
    LoadedBrowserModule loaded;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path)) {
            continue;
        }
        QLibrary library(path);  // never unloaded: its widgets live until the program ends
        auto factory = reinterpret_cast<BrowserFactory>(library.resolve(kBrowserFactorySymbol));
        if (factory != nullptr) {
            loaded.factory = factory;
            loaded.problem.clear();
            return loaded;
        }
        loaded.problem = library.errorString();
    }
    if (loaded.problem.isEmpty()) {
        loaded.problem = QStringLiteral(u"浏览器组件 %1 不在程序目录中").arg(name);
    }
    return loaded;
}

}  // namespace

const LoadedBrowserModule& loadBrowserModule() {
    static const LoadedBrowserModule module = load();
    return module;
}

}  // namespace veltrane

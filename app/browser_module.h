// Finds and loads the browser module (libveltrane_browser.so): beside the executable first,
// then in ../lib/<multiarch>/veltrane/ (the installed layout, lib/x86_64-linux-gnu/veltrane/ on
// Debian; lib/veltrane/ where the build knows no multiarch name), then where the build put it.
// Loaded once and kept for the life of the process.
#pragma once

#include <QString>

#include "app/browser_view.h"

namespace veltrane {

struct LoadedBrowserModule {
    BrowserFactory factory = nullptr;  // null when no module could be loaded
    QString problem;                   // why not, for the page that shows instead
};

// GUI thread.
const LoadedBrowserModule& loadBrowserModule();

}  // namespace veltrane

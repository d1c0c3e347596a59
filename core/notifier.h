// Desktop notifications: a short message next to the tray icon that goes away by itself.
// The desktop program shows them through its tray icon (app/tray_notifier.h);
// core/fake_services.h records them for tests and veltrane-tool.
#pragma once

#include <string>

namespace veltrane {

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Shows `text` under `title` (GBK texts) and returns at once. Callable from any thread;
    // where the desktop shows no notifications nothing happens.
    virtual void notify(const std::string& title, const std::string& text) = 0;
};

}  // namespace veltrane

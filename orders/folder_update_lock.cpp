#include "orders/folder_update_lock.h"

#include <string>

#include "text/charset.h"

namespace veltrane {

std::unique_ptr<FileLock> waitForFolderUpdateLock(AppContext& context, std::stop_token stop,
                                                  const std::function<void()>& whileWaiting) {
    WindowState& window = context.window;
    auto lock = std::make_unique<FileLock>(
        gbkToPath(context.dataDirectory() + "/db/更新"), stop, [&window, &whileWaiting] {
            window.setText(TextControl::kCountdown, std::string(kWaitingForOtherUpdateText));
            if (whileWaiting) {
                whileWaiting();
            }
        });
    if (stop.stop_requested()) {
        return nullptr;
    }
    return lock;
}

}  // namespace veltrane

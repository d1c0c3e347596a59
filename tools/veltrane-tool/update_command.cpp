// veltrane-tool update: one order update of every shop of a data folder, followed by the
// order-list reload; prints "orders=N shown=S hidden=H new=W", W the orders whose numbers the
// store did not hold before.
#include <string>

#include "monitor_folder.h"
#include "orders/order_update.h"
#include "tool_commands.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "update [DATA_DIR]";

}  // namespace

int runUpdateCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    std::unique_ptr<MonitorFolder> data = openFolderWithShops(args, kUsage, true, err, exitCode);
    if (!data) {
        return exitCode;
    }
    runOrderUpdate(data->context());
    if (data->reportNotices(err) > 0) {
        return kExitFailure;  // the store could not be opened
    }
    const int total = data->context().orderTotal.load();
    const int shown = data->window().orderRowCount();
    out << "orders=" << total << " shown=" << shown << " hidden=" << total - shown
        << " new=" << data->context().newOrderNumbers().size() << "\n";
    return kExitOk;
}

}  // namespace veltrane::tool

// veltrane-tool check: one online check of every shop of a data folder; prints the shop list
// afterwards (as `shops` does).
#include <string>

#include "monitor_folder.h"
#include "net/online_check.h"
#include "tool_commands.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "check [DATA_DIR]";

}  // namespace

int runCheckCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    std::unique_ptr<MonitorFolder> data = openFolderWithShops(args, kUsage, true, err, exitCode);
    if (!data) {
        return exitCode;
    }
    checkShopsOnline(data->context());
    printShops(data->window(), out);
    return kExitOk;
}

}  // namespace veltrane::tool

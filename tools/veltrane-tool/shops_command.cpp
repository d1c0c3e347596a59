// veltrane-tool shops: the shop list of a data folder, one tab-separated line per shop: name,
// id, waiting, hidden, "valid" or "expired", update time. Never the cookies.
#include <string>

#include "monitor_folder.h"
#include "tool_commands.h"

namespace veltrane::tool {

namespace {

constexpr const char* kUsage = "shops [DATA_DIR]";

}  // namespace

int runShopsCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    int exitCode = kExitOk;
    std::unique_ptr<MonitorFolder> data = openFolderWithShops(args, kUsage, false, err, exitCode);
    if (!data) {
        return exitCode;
    }
    printShops(data->window(), out);
    return kExitOk;
}

}  // namespace veltrane::tool

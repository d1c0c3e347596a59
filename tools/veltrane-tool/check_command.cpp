// veltrane-tool check: one online check of every shop of a data folder; prints the shop list
// afterwards (as `shops` does). Exits 1, naming each shop on standard error, when a shop got
// no usable answer or an outcome could not be written. What the check showed (a settings file
// that cannot be read, when nothing was asked) goes to standard error first.
#include <string>

#include "monitor_folder.h"
#include "net/online_check.h"
#include "text/charset.h"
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
    veltrane::CheckReport report;
    checkShopsOnline(data->context(), {}, &report);
    data->reportNotices(err);  // a settings file that cannot be read, named
    printShops(data->window(), out);
    for (const std::string& shop : report.supersededShops) {
        err << "kept: " << terminalField(shop)
            << " (its login changed or it was deleted during the check; outcome not written)\n";
    }
    for (const std::string& shop : report.failedShops) {
        err << "failed: " << gbkToUtf8(shop) << " (no usable answer)\n";
    }
    if (report.writeFailed) {
        err << "failed: the shop registry could not be written\n";
    }
    return report.ok() ? kExitOk : kExitFailure;
}

}  // namespace veltrane::tool

// A data folder laid out like the program's (DATA_DIR/db/店铺.cfg, 设置.cfg, 待成团.db), opened
// headless for the monitoring subcommands: the in-memory window, recording services and the
// program context, with the settings loaded into the window.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/fake_services.h"
#include "core/memory_window_state.h"

namespace veltrane::tool {

class MonitorFolder {
  public:
    // The folder named on the command line (UTF-8), or the default data folder when none is
    // named (tool_data_folder.h). With `prepare`, the "db" folder and an empty order store are
    // created when missing, as the program's start-up does. Nothing when the folder does not
    // exist or cannot be laid out (the reason goes to err).
    static std::unique_ptr<MonitorFolder> open(const std::optional<std::string>& folderArg,
                                               bool prepare, std::ostream& err);

    AppContext& context() { return *context_; }
    MemoryWindowState& window() { return window_; }

    // Writes every notice the workflows showed since the last report to err (UTF-8, control
    // characters escaped); gives how many there were.
    int reportNotices(std::ostream& err);

    // The notices (GBK) the workflows showed since the last call or report. The recorded
    // notifications are forgotten too, so a long-running subcommand keeps no growing record.
    // Call it between runs, not while a workflow may show something.
    std::vector<std::string> takeNotices();

    MonitorFolder(const MonitorFolder&) = delete;
    MonitorFolder& operator=(const MonitorFolder&) = delete;
    ~MonitorFolder();

  private:
    MonitorFolder() = default;

    MemoryWindowState window_{OrderRowKeeping::kCountOnly};  // nobody reads the order rows
    FakeServices fakes_;
    std::unique_ptr<AppContext> context_;
};

// For the subcommands that take just [DATA_DIR]: the folder opened (see MonitorFolder::open) with
// its shop list loaded into the window. Nothing on a wrong command line or a missing folder;
// `exitCode` then tells which.
std::unique_ptr<MonitorFolder> openFolderWithShops(std::span<const std::string> args,
                                                   const char* usage, bool prepare,
                                                   std::ostream& err, int& exitCode);

// A GBK text for the terminal: UTF-8, with tabs and line breaks turned into spaces so that a
// value never breaks the tab-separated lines, and every other control character escaped
// (escapeControls).
std::string terminalField(const std::string& gbk);

// The shop list as it stands in the window, one tab-separated line per shop: name, id,
// waiting, hidden, "valid" or "expired", update time. Never the cookies.
void printShops(const WindowState& window, std::ostream& out);

// The usage line of a subcommand that takes DATA_DIR and its flags.
int usageError(std::ostream& err, const char* usage);

}  // namespace veltrane::tool

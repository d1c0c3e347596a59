#pragma once
// The subcommands of veltrane-tool. Each lives in its own <name>_command.cpp
// and is listed once in VELTRANE_TOOL_COMMANDS below: adding a subcommand is
// one line there (the build picks up every *_command.cpp).
//
// DATA_DIR may be left out: the data folder is then the one the program would
// use (tool_data_folder.h). runTool turns "--data-dir DIR" (before or after the
// subcommand's name) into DIR in front of its arguments, so that a subcommand
// sees DATA_DIR either way (config and robot read --data-dir themselves:
// config's first argument may be a folder or a key, robot's says what to do).

#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace veltrane::tool {

// Runs a subcommand with the arguments after its name (UTF-8 from the
// terminal); writes UTF-8 to out and err and gives the exit code.
using CommandFunction = int (*)(std::span<const std::string> args, std::ostream& out,
                                std::ostream& err);

// X(name, function, usage): one line per subcommand.
#define VELTRANE_TOOL_COMMANDS(X)                                                             \
    X("qr", runQrCommand, "qr TEXT -o FILE.bmp [--level L|M|Q|H] [--width W] [--height H]")   \
    X("add-shop", runAddShopCommand, "add-shop [DATA_DIR] --cookie-file FILE")                \
    X("check", runCheckCommand, "check [DATA_DIR]")                                           \
    X("update", runUpdateCommand, "update [DATA_DIR]")                                        \
    X("shops", runShopsCommand, "shops [DATA_DIR]")                                           \
    X("orders", runOrdersCommand, "orders [DATA_DIR] [--all] [--format tsv|csv|json]")        \
    X("config", runConfigCommand, "config [DATA_DIR] [SECTION/KEY [VALUE]]")                  \
    X("robot", runRobotCommand, "robot add|list|remove|test [--data-dir DIR] [NAME ...]")     \
    X("push", runPushCommand, "push [DATA_DIR]")                                              \
    X("history", runHistoryCommand,                                                           \
      "history [DATA_DIR] [--days N] [--shop NAME] [--by day|goods] [--format tsv|csv|json]") \
    X("watch", runWatchCommand, "watch [DATA_DIR]")

#define VELTRANE_TOOL_DECLARE(name, function, usage) \
    int function(std::span<const std::string> args, std::ostream& out, std::ostream& err);
VELTRANE_TOOL_COMMANDS(VELTRANE_TOOL_DECLARE)
#undef VELTRANE_TOOL_DECLARE

struct ToolCommand {
    std::string_view name;
    CommandFunction run;
    std::string_view usage;
};

#define VELTRANE_TOOL_ENTRY(name, function, usage) ToolCommand{name, function, usage},
inline constexpr ToolCommand kToolCommands[] = {VELTRANE_TOOL_COMMANDS(VELTRANE_TOOL_ENTRY)};
#undef VELTRANE_TOOL_ENTRY

// Exit codes shared by the subcommands.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command ran and failed
inline constexpr int kExitUsage = 2;    // the command line was wrong

// Runs the subcommand named by args[0], or prints the usage (--help) or the
// version (--version).
int runTool(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace veltrane::tool

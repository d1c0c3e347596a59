/*
 * Reads the tool's command line in order: help and version first, then a leading --data-dir moved
 * behind the subcommand's name, then the kToolCommands entry of that name, run with the rest. For
 * commands that take a folder, any --data-dir value becomes their first argument.
 */
#include <optional>
#include <vector>

#include "core/data_folder_choice.h"
#include "tool_commands.h"
#include "veltrane_version.h"

namespace veltrane::tool {

namespace {

void printUsage(std::ostream& to) {
    to << "usage: veltrane-tool COMMAND [ARGS...]\n"
          "       veltrane-tool --help | --version\ncommands:\n";
    for (const ToolCommand& command : kToolCommands) {
        to << "  " << command.usage << "\n";
    }
    to << "DATA_DIR (or --data-dir DIR) is the program's data folder; without it, the folder\n"
          "the program itself uses: beside a copy run from a writable folder of its own, else\n"
          "$XDG_DATA_HOME/veltrane (~/.local/share/veltrane).\n";
}

// Whether the subcommand takes DATA_DIR as its first free argument.
bool takesFolderArgument(std::string_view name) {
    // qr, config and robot get their arguments untouched; every other command has --data-dir
    // turned into its first argument.
    return name != "qr" && name != "config" && name != "robot";
}

}  // namespace

int runTool(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    // No arguments at all is a usage error, so the usage goes to err with kExitUsage; an explicit
    // help request goes to out and succeeds.
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        printUsage(args.empty() ? err : out);
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (args[0] == "--version") {
        out << "veltrane-tool " VELTRANE_VERSION "\n";
        return kExitOk;
    }
    // "--data-dir DIR" before the subcommand's name: moved behind it.
    if (args[0] == "--data-dir" || args[0].starts_with("--data-dir=")) {
        // The two-word form takes two entries and the = form takes one. For example,
        // {"--data-dir","/d","update"} becomes {"update","--data-dir","/d"}, and the recursive
        // call then reaches the command's own --data-dir handling.
        const std::size_t taken = args[0] == "--data-dir" ? 2 : 1;
        // A lone option, or a folder with no subcommand after it, leaves nothing to move in front.
        if (args.size() <= taken) {
            printUsage(err);
            return kExitUsage;
        }
        std::vector<std::string> moved{args[taken]};
        moved.insert(moved.end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(taken));
        moved.insert(moved.end(), args.begin() + static_cast<std::ptrdiff_t>(taken) + 1,
                     args.end());
        return runTool(moved, out, err);
    }
    for (const ToolCommand& command : kToolCommands) {
        if (args[0] != command.name) {
            continue;
        }
        if (!takesFolderArgument(command.name)) {
            return command.run(args.subspan(1), out, err);
        }
        std::vector<std::string> rest(args.begin() + 1, args.end());
        std::optional<std::string> folder;
        // A false return is reported as a malformed --data-dir; a folder it yields is put first,
        // where the command expects DATA_DIR.
        if (!takeDataDirOption(rest, folder)) {
            err << "veltrane-tool: --data-dir needs one folder\nusage: veltrane-tool "
                << command.usage << "\n";
            return kExitUsage;
        }
        if (folder) {
            rest.insert(rest.begin(), *folder);
        }
        return command.run(rest, out, err);
    }
    // No command matched, so the name and the full usage go to err.
    err << "veltrane-tool: unknown command '" << args[0] << "'\n";
    printUsage(err);
    return kExitUsage;
}

}  // namespace veltrane::tool

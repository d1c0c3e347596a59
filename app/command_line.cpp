#include "app/command_line.h"

#include "core/data_folder_choice.h"
#include "veltrane_version.h"

namespace veltrane {

ProgramOptions parseProgramOptions(int argc, const char* const* argv) {
    ProgramOptions options;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else {
            args.push_back(arg);
        }
    }
    if (!takeDataDirOption(args, options.dataDir)) {
        options.problem = "--data-dir needs one folder";
    }
    options.rest.push_back(argc > 0 ? argv[0] : "veltrane");
    options.rest.insert(options.rest.end(), args.begin(), args.end());
    return options;
}

std::string programUsage() {
    return "usage: veltrane [--data-dir DIR] [--help] [--version]\n"
           "  --data-dir DIR  keep shops, orders, settings and the browser's files in DIR\n"
           "                  (default: the program's folder when it is writable and not under\n"
           "                  /usr or /opt, else $XDG_DATA_HOME/veltrane or\n"
           "                  ~/.local/share/veltrane)\n"
           "  --help, -h      this text\n"
           "  --version       the program's version\n";
}

std::string programVersionLine() {
    return "veltrane " VELTRANE_VERSION "\n";
}

}  // namespace veltrane

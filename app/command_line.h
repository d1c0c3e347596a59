// The desktop program's own command-line options, read before Qt starts so that --help and
// --version work without a display:
//   --help, -h          the usage text
//   --version           "veltrane VERSION"
//   --data-dir DIR      keep the data in DIR (see core/data_folder_choice.h for the default)
// Everything else is left for Qt (-platform, -style ...).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace veltrane {

struct ProgramOptions {
    bool help = false;
    bool version = false;
    std::optional<std::string> dataDir;
    std::string problem;            // a wrong option; empty when the line is fine
    std::vector<std::string> rest;  // the arguments left for Qt, program name first
};

ProgramOptions parseProgramOptions(int argc, const char* const* argv);

// The usage text and the version line, each ending in a line break.
std::string programUsage();
std::string programVersionLine();

}  // namespace veltrane

#pragma once

// veltrane-tool run in-process on a command line: its exit code and what it wrote.

#include <sstream>
#include <string>
#include <vector>

#include "tool_commands.h"

namespace veltrane::testing {

struct ToolRun {
    int exitCode;
    std::string out;  // UTF-8
    std::string err;
};

inline ToolRun runToolCommand(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = tool::runTool(args, out, err);
    return ToolRun{code, out.str(), err.str()};
}

}  // namespace veltrane::testing

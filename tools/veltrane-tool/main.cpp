// veltrane-tool: the program's command-line companion.
#include <iostream>
#include <string>
#include <vector>

#include "core/heap_memory.h"
#include "tool_commands.h"

int main(int argc, char** argv) {
    veltrane::limitHeapArenas();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return veltrane::tool::runTool(args, std::cout, std::cerr);
}

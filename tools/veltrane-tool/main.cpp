// veltrane-tool: the program's command-line companion. It holds the shops' logins and the
// robots' secrets in clear in its memory, so it is not dumpable: no core file is written when
// it crashes, and no other process of the user may read its memory (ptrace, /proc/PID/mem).
#include <sys/prctl.h>

#include <iostream>
#include <string>
#include <vector>

#include "core/heap_memory.h"
#include "tool_commands.h"

int main(int argc, char** argv) {
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    veltrane::limitHeapArenas();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return veltrane::tool::runTool(args, std::cout, std::cerr);
}

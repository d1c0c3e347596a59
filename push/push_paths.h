// Where the push side keeps its files in a data folder (GBK paths).
#pragma once

#include <string>
#include <string_view>

namespace veltrane {

struct PushPaths {
    std::string robots;    // dataDirectory + "/db/机器人.cfg"
    std::string queue;     // dataDirectory + "/db/推送队列.json"
    std::string settings;  // dataDirectory + "/db/设置.cfg" (the sealing key)
};

PushPaths pushPathsIn(std::string_view dataDirectory);

}  // namespace veltrane

/*
 * Builds the push file paths: the robot and queue files under the data directory's db folder, plus
 * the settings path.
 */
#include "push/push_paths.h"

#include "core/data_directory.h"

namespace veltrane {

PushPaths pushPathsIn(std::string_view dataDirectory) {
    const AppPaths paths = makeAppPaths(dataDirectory);
    return PushPaths{paths.dataDirectory + "/db/机器人.cfg",
                     paths.dataDirectory + "/db/推送队列.json", paths.settingsPath};
}

}  // namespace veltrane

// The data directory's file steps of the start-up: the "db" folder, private to the user, and
// the three paths.
#pragma once

#include <string>
#include <string_view>

#include "core/app_context.h"
#include "core/services.h"

namespace veltrane {

// The paths of the data files under `dataDirectory` (GBK). Trailing separators of the
// directory are dropped; "/" separates the parts.
AppPaths makeAppPaths(std::string_view dataDirectory);

enum class DataDirectoryStatus {
    kReady,         // the "db" folder exists; paths are set
    kFolderFailed,  // the "db" folder could not be created: show the message, then end
};

struct DataDirectoryOutcome {
    DataDirectoryStatus status = DataDirectoryStatus::kFolderFailed;
    AppPaths paths;  // empty texts unless kReady
};

// Creates dataDirectory + "/db" (mode 0700) with any missing parent folders when it is not a
// folder yet, and gives the paths. The data files are private to the user: the "db" folder and
// the browser's "cache" and "cookie" folders, when they exist, lose every permission bit of
// the group and of others at every start; a folder that had any (from an older version or a
// wide umask) has everything inside it narrowed as well. The order store itself is created next,
// from its template (createOrderStoreIfMissing in orders/order_store_file.h).
DataDirectoryOutcome prepareDataDirectory(std::string_view dataDirectory);

// The notice shown when the "db" folder cannot be created; the program ends after it.
TimedMessage dataFolderFailedMessage();

}  // namespace veltrane

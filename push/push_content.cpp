/*
 * Converts push reasons to and from the names used by the queue file and the ledger, and builds
 * the time-left mark.
 */
#include "push/push_content.h"

namespace veltrane {

std::string_view pushReasonName(PushReason reason) {
    switch (reason) {
        case PushReason::kNewOrder:
            return "new";
        case PushReason::kRunningOut:
            return "running-out";
        case PushReason::kLoginExpired:
            return "login-expired";
    }
    return "";
}

std::optional<PushReason> pushReasonFromName(std::string_view name) {
    // The name is compared with each reason's name in turn; an unknown or empty name gives
    // nullopt.
    for (PushReason reason :
         {PushReason::kNewOrder, PushReason::kRunningOut, PushReason::kLoginExpired}) {
        if (name == pushReasonName(reason)) {
            return reason;
        }
    }
    return std::nullopt;
}

std::string timeLeftMark(std::int64_t runsOutAt) {
    // For 3600 the mark is byte 0x01, the digits 3600, then byte 0x02; a negative time keeps its
    // minus sign.
    return '\x01' + std::to_string(runsOutAt) + '\x02';
}

}  // namespace veltrane

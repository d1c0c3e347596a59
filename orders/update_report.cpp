#include "orders/update_report.h"

namespace veltrane {

ShopFailureKindNames shopFailureKindNames(ShopFailureKind kind) {
    switch (kind) {
        case ShopFailureKind::kNetwork:
            return {"网络", "network"};
        case ShopFailureKind::kServer:
            return {"服务器", "server"};
        case ShopFailureKind::kLogin:
            return {"登录", "login"};
    }
    return {"", ""};
}

std::string updateFailureSummary(const UpdateReport& report) {
    std::string text;
    for (const ShopFailure& failure : report.failedShops) {
        text += text.empty() ? "上次更新失败: " : ", ";
        text += failure.shopName + "(" + shopFailureKindNames(failure.kind).text + ")";
    }
    if (report.writeFailed) {
        text += text.empty() ? "上次更新失败: " : ", ";
        text += "数据写入失败";
    }
    return text;
}

}  // namespace veltrane

#include "orders/update_report.h"

namespace veltrane {

const char* shopFailureKindText(ShopFailureKind kind) {
    switch (kind) {
        case ShopFailureKind::kNetwork:
            return "网络";
        case ShopFailureKind::kServer:
            return "服务器";
        case ShopFailureKind::kLogin:
            return "登录";
    }
    return "";
}

std::string updateFailureSummary(const UpdateReport& report) {
    std::string text;
    for (const ShopFailure& failure : report.failedShops) {
        text += text.empty() ? "上次更新失败: " : ", ";
        text += failure.shopName + "(" + shopFailureKindText(failure.kind) + ")";
    }
    if (report.writeFailed) {
        text += text.empty() ? "上次更新失败: " : ", ";
        text += "数据写入失败";
    }
    return text;
}

}  // namespace veltrane

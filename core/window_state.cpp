#include "core/window_state.h"

namespace veltrane {
namespace {

const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

template <typename Row>
auto shopColumnPointer(Row& row, int index) -> decltype(&row.number) {
    switch (index) {
        case 0:
            return &row.number;
        case 1:
            return &row.name;
        case 2:
            return &row.shopId;
        case 3:
            return &row.waiting;
        case 4:
            return &row.hidden;
        case 5:
            return &row.loginCache;
        case 6:
            return &row.updateTime;
        default:
            return nullptr;
    }
}

template <typename Row>
auto orderColumnPointer(Row& row, int index) -> decltype(&row.number) {
    switch (index) {
        case 0:
            return &row.number;
        case 1:
            return &row.shopName;
        case 2:
            return &row.variant;
        case 3:
            return &row.goods;
        case 4:
            return &row.groupId;
        case 5:
            return &row.time;
        case 6:
            return &row.receiver;
        case 7:
            return &row.mobile;
        case 8:
            return &row.province;
        case 9:
            return &row.city;
        case 10:
            return &row.district;
        case 11:
            return &row.address;
        case 12:
            return &row.timeLeft;
        default:
            return nullptr;
    }
}

}  // namespace

const std::string& ShopRow::column(int index) const {
    const std::string* cell = shopColumnPointer(*this, index);
    return cell != nullptr ? *cell : emptyText();
}

std::string* ShopRow::mutableColumn(int index) {
    return shopColumnPointer(*this, index);
}

const std::string& OrderRow::column(int index) const {
    const std::string* cell = orderColumnPointer(*this, index);
    return cell != nullptr ? *cell : emptyText();
}

std::string* OrderRow::mutableColumn(int index) {
    return orderColumnPointer(*this, index);
}

const ColumnSpec kShopColumns[ShopRow::kColumnCount] = {
    {"序号", 50},   {"店名", 150},     {"编号", 150},     {"待团", 60},
    {"筛选团", 60}, {"登录缓存", 590}, {"更新时间", 150},
};

const ColumnSpec kOrderColumns[OrderRow::kColumnCount] = {
    {"序号", 50}, {"店名", 120}, {"套餐", 150},    {"商品", 100}, {"团号", 100},
    {"时间", 80}, {"姓名", 80},  {"电话", 90},     {"省域", 60},  {"市域", 60},
    {"区域", 60}, {"地址", 170}, {"剩余时间", 80},
};

const char* initialControlText(TextControl control) {
    switch (control) {
        case TextControl::kShopNavigation:
            return "店铺登录";
        case TextControl::kOrderNavigation:
            return "待团订单";
        case TextControl::kCountdown:
            return "距离自动更新订单倒计时:";
        case TextControl::kUsageCounter:
            return "当前软件已为全网用户提供: 获取数据失败!";
        case TextControl::kUpdateInterval:
        case TextControl::kUpdateFeature:
        case TextControl::kAddressBar:
        case TextControl::kOrderFilter:
        case TextControl::kUpdateProblems:
        case TextControl::kOrderListNotice:
            return "";
    }
    return "";
}

}  // namespace veltrane

// Which answers say nothing about a login: a shop is only marked expired on an answer that
// came whole from a working back office.
#include "net/mall_info.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(MallInfo, EveryEngineFailureAndEvery5xxIsAnOutageNotAVerdictOnTheLogin) {
    struct Case {
        const char* status;
        bool outage;
    };
    const Case cases[] = {
        {"200 OK", false},
        {"302 Found", false},
        {"403 Forbidden", false},
        {"500 Internal Server Error", true},
        {"503 Service Unavailable", true},
        {"711 发送请求失败!", true},
        {"713 读取数据失败!", true},
        {"714 应答数据过大!", true},
        {"715 服务器证书不受信任(签发机构未知)!", true},
        {"716 服务器证书与域名不符!", true},
        {"717 服务器证书已过期或尚未生效!", true},
        {"719 证书文件无法使用(不存在、无法读取或不含证书)!", true},
        {"720 重定向从HTTPS转到不加密的HTTP, 已拒绝!", true},
        {"722 应答经重定向来自其他站点, 已拒绝!", true},
        {"", true},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        response.statusText = c.status;
        EXPECT_EQ(isServiceOutage(response), c.outage) << c.status;
    }
}

}  // namespace
}  // namespace veltrane

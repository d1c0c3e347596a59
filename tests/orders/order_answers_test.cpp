// Telling the back office's answers apart: data, the word that an order is gone, the word that
// the login is no longer valid, other refusals and pages that are none of these.
#include <gtest/gtest.h>

#include <string>

#include "orders/order_answers.h"

namespace veltrane {
namespace {

// A successful listing states its total and its list. It is the baseline kData page.
constexpr const char* kListing =
    R"({"success":true,"errorCode":1000000,"errorMsg":null,"result":{"total":2,"pageNo":1,)"
    R"("pageSize":30,"list":[{"orderSn":"240610-1","groupOrderId":"7"},)"
    R"({"orderSn":"240610-2","groupOrderId":"8"}]}})";
// A page past the last one still counts as data: its list is just empty.
constexpr const char* kPastTheEnd =
    R"({"success":true,"errorCode":1000000,"errorMsg":null,"result":{"total":2,"pageNo":2,)"
    R"("pageSize":30,"list":[]}})";
constexpr const char* kDetail =
    R"({"success":true,"errorCode":1000000,"errorMsg":null,"result":{"order_sn":"240610-1",)"
    R"("group_order_id":"7","goods_id":5,"goods_name":"耳机","spec":"白色","order_time":)"
    R"(1717999496,"receive_name":"朱芳","buyer_mobile":"174****8329","province_name":"江苏省",)"
    R"("city_name":"苏州市","district_name":"吴中区","shipping_address":"解放路2号","remark":""}})";
// The two answers share code 43001 but differ in message, and both mean the login is over, so the
// code decides and not the text.
constexpr const char* kSessionOver =
    R"({"success":false,"errorCode":43001,"errorMsg":"会话已过期","result":null})";
constexpr const char* kNotLoggedIn =
    R"({"success":false,"errorCode":43001,"errorMsg":"未登录，请重新登录","result":null})";
constexpr const char* kGone =
    R"({"success":false,"errorCode":54001,"errorMsg":"订单不存在或无权查看","result":null})";
constexpr const char* kBusy =
    R"({"success":false,"errorCode":50001,"errorMsg":"系统繁忙，请稍后再试","result":null})";
// 430010 starts with the digits 43001, yet it counts as an ordinary refusal. The code must match
// whole.
constexpr const char* kOtherCode =
    R"({"success":false,"errorCode":430010,"errorMsg":"x","result":null})";
// A refusal carries no code at all; only success false marks it.
constexpr const char* kRefusedWithoutCode = R"({"success":false,"errorMsg":"请求过于频繁"})";
// Success with a result that lacks a list cannot be read as a page.
constexpr const char* kEmptyResult =
    R"({"success":true,"errorCode":1000000,"errorMsg":null,"result":{}})";
// A page that is not JSON at all.
constexpr const char* kVerifyPage =
    "<!DOCTYPE html><html><head><title>安全验证</title></head><body><h1>请完成安全验证</h1>"
    "</body></html>";
// Pages that state no total: the empty last page, and one with orders.
constexpr const char* kEmptyWithoutTotal = R"({"success":true,"result":{"list":[]}})";
constexpr const char* kOrdersWithoutTotal =
    R"({"success":true,"result":{"list":[{"orderSn":"240610-1","groupOrderId":"7"}]}})";
// Refusals that carry an empty list all the same.
constexpr const char* kSessionOverWithList =
    R"({"success":false,"errorCode":43001,"errorMsg":"会话已过期","result":{"list":[]}})";
// An empty list does not turn a refusal into data; the failure still decides.
constexpr const char* kBusyWithList =
    R"({"success":false,"errorCode":50001,"errorMsg":"系统繁忙","result":{"list":[]}})";
// The text "errorCode" inside a member that is no error code.
constexpr const char* kWordOnly = R"({"notice":"errorCode","result":{}})";

// A page is data only when it carries a list and does not say it failed. Failures split by code:
// 43001 means the login is over, every other failure is refused. Anything else, including an empty
// answer or a page where the word errorCode is only a value, is unreadable.
TEST(ListPageKind, OnlyAListingIsDataAndOnlyTheLoginsCodeSaysTheLoginIsOver) {
    const struct {
        const char* page;
        AnswerKind kind;
    } cases[] = {
        {kListing, AnswerKind::kData},
        {kPastTheEnd, AnswerKind::kData},
        {kEmptyWithoutTotal, AnswerKind::kData},
        {kOrdersWithoutTotal, AnswerKind::kData},
        {kSessionOver, AnswerKind::kLoginInvalid},
        {kSessionOverWithList, AnswerKind::kLoginInvalid},
        {kBusyWithList, AnswerKind::kRefused},
        {kNotLoggedIn, AnswerKind::kLoginInvalid},
        {kBusy, AnswerKind::kRefused},
        {kOtherCode, AnswerKind::kRefused},
        {kRefusedWithoutCode, AnswerKind::kRefused},
        {kEmptyResult, AnswerKind::kUnreadable},
        {kVerifyPage, AnswerKind::kUnreadable},
        {kWordOnly, AnswerKind::kUnreadable},
        {"", AnswerKind::kUnreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listPageKind(c.page), c.kind) << c.page;
    }
}

// A bare null result means the order is gone, with or without a success flag. A listing page sent
// as a detail is unreadable, since it lacks the detail's fields.
TEST(DetailAnswerKind, OnlyTheGoneAnswerOrABareNullResultSaysAnOrderIsGone) {
    const struct {
        const char* detail;
        AnswerKind kind;
    } cases[] = {
        {kDetail, AnswerKind::kData},
        {kGone, AnswerKind::kOrderGone},
        {R"({"result":null})", AnswerKind::kOrderGone},
        {R"({"success":true,"errorCode":1000000,"result":null})", AnswerKind::kOrderGone},
        {kSessionOver, AnswerKind::kLoginInvalid},
        {kBusy, AnswerKind::kRefused},
        {kOtherCode, AnswerKind::kRefused},
        {kRefusedWithoutCode, AnswerKind::kRefused},
        {kEmptyResult, AnswerKind::kUnreadable},
        {kVerifyPage, AnswerKind::kUnreadable},
        {kListing, AnswerKind::kUnreadable},
        {"", AnswerKind::kUnreadable},
    };
    // A record comes out exactly when the answer is data, so gone, refused and unreadable answers
    // all give none.
    for (const auto& c : cases) {
        EXPECT_EQ(detailAnswerKind(c.detail), c.kind) << c.detail;
        EXPECT_EQ(recordFromDetail(c.detail, "店").has_value(), c.kind == AnswerKind::kData)
            << c.detail;
    }
}

// A login answer becomes a kLogin failure. Refused and unreadable answers become kServer failures;
// the detail quotes the code when the answer has one. Data and gone answers give no failure at
// all.
TEST(AnswerFailure, NamesTheShopAndWhatTheAnswerSaid) {
    const struct {
        AnswerKind kind;
        const char* answer;
        ShopFailureKind failure;
        const char* detail;
    } cases[] = {
        {AnswerKind::kLoginInvalid, kSessionOver, ShopFailureKind::kLogin, "登录已失效"},
        {AnswerKind::kRefused, kBusy, ShopFailureKind::kServer, "后台拒绝, 错误码 50001"},
        {AnswerKind::kRefused, kRefusedWithoutCode, ShopFailureKind::kServer, "后台拒绝"},
        {AnswerKind::kUnreadable, kVerifyPage, ShopFailureKind::kServer, "无法读取的应答"},
    };
    for (const auto& c : cases) {
        const std::optional<ShopFailure> failure = answerFailure("店", c.kind, c.answer);
        ASSERT_TRUE(failure) << c.answer;
        EXPECT_EQ(failure->shopName, "店");
        EXPECT_EQ(failure->kind, c.failure);
        EXPECT_EQ(failure->detail, c.detail);
    }
    EXPECT_FALSE(answerFailure("店", AnswerKind::kData, kDetail));
    EXPECT_FALSE(answerFailure("店", AnswerKind::kOrderGone, kGone));
}

}  // namespace
}  // namespace veltrane

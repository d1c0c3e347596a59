#include "links/share_link_commands.h"

#include <string>
#include <vector>

#include "core/message_codes.h"
#include "links/share_link.h"

namespace veltrane {

namespace {

void showCopyNotice(AppContext& context, const char* text) {
    context.messages.showTimedMessage(
        TimedMessage{text, "复制操作：", kStyleOk, MessageOwner::kMainWindow});
}

}  // namespace

void openCurrentShareLink(AppContext& context) {
    // The order is the one current at the double click: the list may change (the minute's
    // time-left count, a reload) while the question is up.
    const std::string link = buildShareLink(context, context.window.currentOrderRow());
    const int answer = context.messages.showTimedMessage(
        TimedMessage{"将打开当前订单的分享成团链接,是否继续?", "打开分享成团链接",
                     kStyleOkCancelInfo, MessageOwner::kMainWindow});
    if (answer == kResultOk) {
        context.shell.openLink(link);
    }
}

void openCheckedShareLinks(AppContext& context) {
    const ShareLinkBuilder links(context);
    for (const OrderRow& row : context.window.checkedOrderRows()) {
        context.shell.openLink(links.linkOf(row));
    }
}

void copyCheckedShareLinks(AppContext& context) {
    const std::vector<OrderRow> checked = context.window.checkedOrderRows();
    if (checked.empty()) {
        showCopyNotice(context, kNoOrdersCheckedToCopyText);
        return;
    }
    const ShareLinkBuilder links(context);
    std::string text;
    for (const OrderRow& row : checked) {
        text += links.linkOf(row);
        text += "\r\n";
    }
    context.shell.setClipboardText(text);
    showCopyNotice(context, "复制选中分享成团链接成功！");
}

void copyCurrentShareLink(AppContext& context) {
    context.shell.setClipboardText(buildShareLink(context, context.window.currentOrderRow()));
    showCopyNotice(context, "复制当前分享成团链接成功！");
}

void checkAllOrders(AppContext& context) {
    context.window.setAllOrdersChecked(true);
}

void uncheckAllOrders(AppContext& context) {
    context.window.setAllOrdersChecked(false);
}

}  // namespace veltrane

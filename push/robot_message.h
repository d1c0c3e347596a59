// Message bodies in each platform's format, within each platform's limits.
//
//   WeCom:    {"msgtype":"markdown","markdown":{"content":…}}; the content, counted after JSON
//             escaping, at most 4096 bytes. Test messages: "text", content at most 2048 bytes.
//   DingTalk: {"msgtype":"markdown","markdown":{"title":…,"text":…}}; the whole body at most
//             20000 bytes. Test messages: "text".
//   Feishu:   {"msg_type":"post","content":{"post":{"zh_cn":{"title":…,"content":[[…]]}}}}
//             (rich text: text and link elements, no markup); the body with the signature
//             members that signing adds at most 20000 bytes. Test messages: "text".
//
// Bytes are UTF-8 bytes (a Chinese character 3, an emoji 4) of the escaped form, continuation
// marks included. A plan that does not fit one message is split between entries; each later
// message repeats the title, and the heading of a section it continues, with "（续）". An entry
// that alone cannot fit is cut (its text ends in "…"). Every entry lands in exactly one message.
//
// An order's time left is told as it is when its message goes, not when it was queued: the
// entry holds a mark (push_content's timeLeftMark: control characters that no shop or goods text
// keeps, around the moment its group runs out), which the queued body keeps, escaped, and
// bodyAtSending turns into the text ("5时12分", "已超时") at each attempt. The mark is longer than
// any text it stands for, so a message that fits with its marks fits with the texts.
//
// Markdown (WeCom, DingTalk): the characters that would be markup (\ * _ ` [ ] < > # ~ |) in
// shop and goods names are shown as their full-width forms, never with backslashes; links go in
// as [分享链接](address) with "(", ")", blanks and other unsafe bytes percent-encoded and
// underscores left alone. Feishu's rich text needs no markup escaping at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "push/message_plan.h"
#include "push/robot_kind.h"

namespace veltrane {

struct RobotMessage {
    std::string body;  // UTF-8 JSON, unsigned
    std::vector<DeliveryItem> items;
};

// The byte limit of a kind's messages, counted as described above.
std::size_t robotMessageLimit(RobotKind kind);

// The bodies of `plan` for a robot of `kind`, in order. The plan's entries are let go of as
// they are rendered, so a plan of many orders and its messages are not held at once.
std::vector<RobotMessage> renderRobotMessages(RobotKind kind, MessagePlan plan);

// A plain text message (UTF-8 text, cut to fit the kind's text limit).
std::string robotTextBody(RobotKind kind, std::string_view text);

// `body` (as rendered above, JSON) with every time-left mark replaced by the time left at
// `nowUnix` (seconds); a mark cut in half by an entry's cut is left out.
std::string bodyAtSending(std::string_view body, std::int64_t nowUnix);

// `utf8` cut to at most `bytes` bytes without splitting a character.
std::string_view utf8Prefix(std::string_view utf8, std::size_t bytes);

}  // namespace veltrane

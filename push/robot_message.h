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
// Markdown (WeCom, DingTalk): the characters that would be markup (\ * _ ` [ ] < > # ~ |) in
// shop and goods names are shown as their full-width forms, never with backslashes; links go in
// as [分享链接](address) with "(", ")", blanks and other unsafe bytes percent-encoded and
// underscores left alone. Feishu's rich text needs no markup escaping at all.
#pragma once

#include <cstddef>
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

// `utf8` cut to at most `bytes` bytes without splitting a character.
std::string_view utf8Prefix(std::string_view utf8, std::size_t bytes);

}  // namespace veltrane

// A robot's address as the user pastes it, checked and put in the one form the program sends
// to, and the masked forms that are all anyone ever sees of a key or a secret.
//
// Accepted: the whole address of a WeCom, DingTalk or Feishu/Lark robot (blanks and line breaks
// around it dropped, a "#…" part dropped, DingTalk's timestamp and sign parameters of a pasted
// signed example dropped), or a bare WeCom key when the kind WeCom is named (a bare word
// without a kind is far more likely a slip than a key). An address on another host is accepted
// when the kind is named, and read as that kind's address form. Plain http is accepted only for
// this machine (127.0.0.1, localhost, [::1]): elsewhere the key would cross the network in the
// clear. The host is followed by nothing but an optional ":port" (1-65535), and no address
// holds a backslash: text there would be read one way here and another way when sending.
//
// The same check is made again on every address read back from the robot file.
//
// Texts: addresses are ASCII; problem texts are GBK, for the user.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "push/robot_kind.h"

namespace veltrane {

struct RobotAddress {
    RobotKind kind = RobotKind::kWeCom;
    std::string url;         // the address requests go to (unsigned)
    std::string credential;  // the key, token or hook id inside it
};

struct RobotAddressCheck {
    std::optional<RobotAddress> address;
    std::string problem;  // GBK, when there is no address
};

// Reads a pasted address (or bare WeCom key). `namedKind` is the kind the user gave, if any:
// it must agree with the host's kind when the host is a platform's own.
RobotAddressCheck checkRobotAddress(std::string_view pasted, std::optional<RobotKind> namedKind);

// True for a whole address (scheme://…) whose host is no platform's own: its kind must be named.
bool addressNeedsKind(std::string_view pasted);

// The key, token or hook id of a checked address of that kind; empty when it has none.
std::string robotCredential(RobotKind kind, std::string_view url);

// A secret as it may be shown: the first four and last four characters around "****" when at
// least eight stay hidden (16 characters or more), else "****" alone; the empty text stays empty.
std::string maskSecret(std::string_view secret);

// Every stretch of `text` that an occurrence of `secret` covers, overlapping occurrences
// included, replaced by one mask of the secret (maskSecret). Nothing for an empty secret.
void maskEveryOccurrence(std::string& text, std::string_view secret);

// The address with its key, token or hook id masked (maskSecret); an address whose credential
// cannot be found shows only its scheme and host, followed by "/****".
std::string maskedRobotAddress(RobotKind kind, std::string_view url);

}  // namespace veltrane

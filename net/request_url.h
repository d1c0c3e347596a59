// The address of a request: a GBK URL checked and put into the form the HTTP
// stack sends.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace veltrane {

struct RequestUrl {
    std::string text;    // the absolute URL as sent, ASCII only
    bool https = false;  // the scheme is https (else http)
    std::string host;    // the host name, without brackets around an IPv6 address
    int port = 0;        // the port, the scheme's default (80, 443) when the URL names none
};

// True when both addresses have one origin: the same scheme, host (ASCII letter case
// ignored) and port.
bool sameOrigin(const RequestUrl& a, const RequestUrl& b);

// Checks that the URL is an absolute http or https URL with a host. A URL
// without a path requests "/". Non-ASCII characters and spaces are sent
// percent-encoded as UTF-8; control characters (line breaks among them) make
// the URL invalid. Nothing when the URL cannot be used.
std::optional<RequestUrl> parseRequestUrl(std::string_view url);

}  // namespace veltrane

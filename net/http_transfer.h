// One HTTP exchange over libcurl: the part of httpRequest that talks to the
// network, one hop of a redirect chain (libcurl never follows redirects and
// never runs its cookie engine). Everything the exchange needs is prepared by
// the caller; the transfer uses the session's handle, reset to its defaults,
// so only the session's open connections and trust store carry over.
#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_request.h"
#include "net/http_session.h"
#include "net/request_url.h"

namespace veltrane {

struct HttpTransfer {
    const RequestUrl* url = nullptr;
    int method = kHttpGet;
    std::string_view body;
    // Header lines exactly as they go on the wire ("Name: value"); libcurl's
    // own Accept, Content-Type and Expect lines are suppressed unless given.
    std::vector<std::string> headerLines;
    std::string_view serverUser;
    std::string_view serverPassword;
    std::string_view proxy;
    std::string_view proxyUser;
    std::string_view proxyPassword;
    long long timeoutMilliseconds = 30000;
    std::string_view caFile;
    HttpSession* session = nullptr;  // required
    std::stop_token stop;            // ends the exchange within about a second
    long long deadline = 0;          // httpClockMilliseconds() by which the exchange ends; 0: none
    std::size_t maxAnswerBytes = 0;  // cap on the header block and on the body; 0: none
};

struct HttpExchange {
    // Nothing when the answer arrived whole; otherwise the failure. For
    // kReadFailed the answer headers and the body read so far are set.
    std::optional<HttpFailure> failure;
    std::string headers;  // raw header block of the final answer, CR LF lines
    std::string body;
    // The absolute address a 3xx answer with a Location header points to.
    std::string redirectUrl;
    bool tlsRefused = false;  // the TLS handshake, the certificate check or the CA file failed
    bool stopped = false;     // ended by the stop token
    bool tooLarge = false;    // ended by the answer size cap
};

// Milliseconds of the monotonic clock.
long long httpClockMilliseconds();

// True once libcurl is started (done once per process, from any thread).
bool httpStackReady();

HttpExchange performHttpTransfer(const HttpTransfer& transfer);

}  // namespace veltrane

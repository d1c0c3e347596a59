// httpRequest: the one routine through which the program talks HTTP.
//
// A call builds one request from a URL, a method number, an optional body, a
// cookie text and extra header lines, sends it, reads the whole answer, picks
// the status line, the Set-Cookie pairs and the Location value out of the
// answer headers, merges the answer's cookies into the caller's cookie text and
// returns the answer body as text. Failures are values: the empty text and a
// numbered message (700-722) in HttpResponse::statusText. An answer that broke
// off (713) or grew past the size cap (714) is a failure like any other: its
// bytes are never returned as the answer text. A refused TLS handshake names
// what was refused (715-718), and a 证书文件 that cannot be used is named as
// such (719) before any HTTPS connection is tried.
//
// Redirects are followed by the engine itself, hop by hop, and only within what
// the request was meant for. The origin of the request is the scheme, host and
// port of the URL the caller gave:
//  - a hop to that origin carries the cookie text, the credentials and the
//    extra header lines, and the cookies its answer sets are merged
//    (mergeCookieTexts) into the cookie text that later hops send;
//  - a hop to any other origin carries none of them (only the default lines),
//    and the cookies its answer sets are dropped: they never reach the cookie
//    text the caller keeps, nor returnedCookies;
//  - a redirect from https to plain http ends the call with 720 before
//    anything is sent in the clear;
//  - a 307 or 308 that would send the request body to another origin ends the
//    call with 721 (the body was meant for the origin alone; sending the
//    request without it would be another request);
//  - a request with HttpRequestOptions::answerFromOrigin set whose final answer
//    comes from another origin ends with 722: nothing of that answer (body,
//    headers, cookies) is returned and the caller's cookie text stays as it
//    was. The back office's own requests (order list, order detail, mall
//    information) set it, so an answer from elsewhere is never taken for the
//    back office's word; a redirect within the origin is followed as usual.
// The Cookie line on the wire is always the cookie text itself (see
// addCookieHeader), never a cookie store's.
//
// All texts are GBK. A call given an HttpSession reuses that session's open
// connection and trust store; nothing else (no cookie, header, credential or
// redirect state) is kept between calls. A call without one opens and closes
// its own connection. Calls on different threads with different sessions do
// not interfere. A call blocks its thread for the whole exchange, bounded by
// the time-out of each phase, the overall deadline and the stop token.
#pragma once

#include <cstddef>
#include <stop_token>
#include <string>

namespace veltrane {

class HttpSession;

// Method numbers; a number outside 0-7 is sent as GET.
enum HttpMethod : int {
    kHttpGet = 0,
    kHttpPost = 1,
    kHttpHead = 2,
    kHttpPut = 3,
    kHttpOptions = 4,
    kHttpDelete = 5,
    kHttpTrace = 6,
    kHttpConnect = 7,
};

// The verb sent for a method number.
const char* httpMethodVerb(int method);

// The default cap on the size of an answer.
inline constexpr std::size_t kDefaultMaxAnswerBytes = std::size_t{1} << 20;

// The in parameters of a request besides the URL and the cookie text, in the
// order of the classic parameter list, with its defaults.
struct HttpRequestOptions {
    int method = kHttpGet;
    std::string body;          // sent as its GBK bytes unless bodyBytesIn is not empty
    std::string extraHeaders;  // header lines separated by CR LF
    bool noRedirect = false;   // redirects are followed unless this is set
    std::string serverUser;    // Basic credentials at the server, used when both are given
    std::string serverPassword;
    std::string proxy;      // "host:port" of an HTTP proxy; empty means a direct connection
    std::string proxyUser;  // Basic credentials at the proxy, used when both are given
    std::string proxyPassword;
    int timeoutSeconds = 0;       // time-out of each network phase; 0 or less means 30 seconds
    bool mergeCookies = true;     // merge the answer's cookies into the cookie text
    bool completeHeaders = true;  // add the default header lines that extraHeaders lacks
    std::string bodyBytesIn;      // request body as bytes; sent instead of body when not empty
    bool normalizeNames = true;   // capitalise the words of every header name
    // Not classic: the answer must come from the request's origin (the scheme, host and
    // port of the URL given); a final answer from any other origin is the failure 722.
    bool answerFromOrigin = false;
    // Not one of the classic parameters: a PEM file of further certificate
    // authorities that HTTPS servers may be verified with, in addition to the
    // system's (the 证书文件 setting). Verification itself is always on.
    std::string caFile;
    // Not classic either: the connection and trust store to reuse (none: a
    // fresh one for this call), a stop request that ends the call within about
    // a second, the bound of the whole call including redirects (0 or less: no
    // bound beside the phase time-outs) and the cap on an answer's size (header
    // block and body each). The back office's answers are a few KB (a list page
    // of 30 orders about 10 KB); 1 MB leaves a wide margin and keeps all
    // workers of an update together far below 200 MB whatever they are fed.
    HttpSession* session = nullptr;
    std::stop_token stop;
    int deadlineSeconds = 120;
    std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes;
};

// The out parameters. A call that fails before an answer was read writes only
// statusText; one whose answer broke off also writes returnedHeaders and the
// bodyBytes that arrived, and statusText is the failure message.
struct HttpResponse {
    // The answer's Set-Cookie pairs joined by "; ", or the merged cookie text
    // when merging took place.
    std::string returnedCookies;
    // The final answer's raw header block: status line and header lines, each
    // ended by CR LF, then the empty line's CR LF.
    std::string returnedHeaders;
    // The value of the answer's Location header (the last one when several).
    std::string redirectLocation;
    // The status code and reason phrase of the answer ("200 OK"), or the
    // numbered failure message.
    std::string statusText;
    // The answer body exactly as received.
    std::string bodyBytes;
    // Not classic: set when the request failed in the TLS handshake, the server's
    // certificate was refused or the 证书文件 cannot be used (statusText is then
    // one of the failures 715-719).
    bool tlsRefused = false;
};

// Sends the request and returns the answer text: the body up to its first zero
// byte, decoded from the character set an HTML meta tag in its first 1024
// bytes declares (JSON answers come back undecoded); empty when the request
// failed before an answer was read.
//
// cookies is sent with the request (pairs joined by "; ", or a whole
// "Cookie: ..." line) and, when options.mergeCookies is set and it is not
// empty, replaced after the answer by its merge with the answer's cookies.
// A failed request leaves it as it was.
std::string httpRequest(const std::string& url, std::string& cookies,
                        const HttpRequestOptions& options = {}, HttpResponse* response = nullptr);

// The same without a cookie text.
std::string httpRequest(const std::string& url, const HttpRequestOptions& options = {},
                        HttpResponse* response = nullptr);

// The numbered failure messages written into HttpResponse::statusText; the
// first three digits are the number. There is no 706. 700-713 are the classic
// numbers; the ones after them name what the classic set would have called a
// send failure (711) or passed on as data.
enum class HttpFailure : int {
    kNoHttpSupport = 700,         // the HTTP stack cannot be started
    kBadUrl = 701,                // the URL is not an absolute http or https URL
    kSessionFailed = 702,         // no transfer handle
    kConnectionFailed = 703,      // the address could not be handed to the transfer
    kRequestFailed = 704,         // the method, body or certificate store could not be set
    kTimeoutFailed = 705,         // the time-outs could not be set
    kCredentialsFailed = 707,     // server or proxy credentials could not be set
    kCookiesFailed = 708,         // the cookie handling could not be set
    kRedirectFailed = 709,        // the redirect handling could not be set
    kHeadersFailed = 710,         // the header lines could not be set
    kSendFailed = 711,            // no connection, or the request could not be sent
    kNoAnswer = 712,              // no complete answer header arrived
    kReadFailed = 713,            // the body broke off (short body, bad length, stall)
    kAnswerTooLarge = 714,        // the answer grew past maxAnswerBytes
    kCertificateUntrusted = 715,  // the server's certificate comes from no trusted authority
    kCertificateWrongHost = 716,  // the server's certificate is for another host name
    kCertificateExpired = 717,    // the server's certificate has expired or is not valid yet
    kTlsFailed = 718,             // the TLS handshake failed otherwise
    kCaFileUnusable = 719,        // the 证书文件 is missing, unreadable or holds no certificate
    kRedirectToPlainHttp = 720,   // an https answer redirected to plain http
    kRedirectBodyElsewhere = 721,  // a 307/308 would send the body to another origin
    kAnswerFromElsewhere = 722,    // answerFromOrigin, and the final answer came from elsewhere
};

// True when the call gave a whole answer (any status code); false for every
// numbered failure.
bool answeredWhole(const HttpResponse& response);

// The message text of a failure number, such as "711 发送请求失败!".
std::string httpFailureText(HttpFailure failure);

// The time-out of each network phase for a timeoutSeconds value, in
// milliseconds: timeoutSeconds × 1000 above 0, else 30000.
long long phaseTimeoutMilliseconds(int timeoutSeconds);

}  // namespace veltrane

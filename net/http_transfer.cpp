#include "net/http_transfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <time.h>

#include <memory>

#include "net/text_pieces.h"

namespace veltrane {

namespace {

// Milliseconds of the monotonic clock (<chrono> does not build with a GBK
// execution character set).
long long monotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

// What the callbacks learn during the exchange.
struct ExchangeState {
    long long stallLimitMs = 30000;
    long long deadline = 0;
    std::size_t maxAnswerBytes = 0;
    std::stop_token stop;
    std::size_t bodySize = 0;
    bool headRequest = false;  // the answer's Content-Length is not the size of a body it sends

    std::string headers;  // header block of the answer being read
    std::string body;     // body of the answer being read
    int status = 0;
    std::size_t announcedLength = 0;  // the answer's Content-Length, 0 when it states none
    bool hasLocation = false;
    bool headersComplete = false;
    bool anyStatusLine = false;

    bool connected = false;  // a request went out on an established connection
    bool stalled = false;
    bool stopped = false;
    bool tooLarge = false;
    long long lastActivity = monotonicMilliseconds();
    curl_off_t downloaded = 0;
    curl_off_t uploaded = 0;

    void touch() { lastActivity = monotonicMilliseconds(); }

    // The answer headers are complete (libcurl never follows a redirect).
    bool finalAnswer() const { return headersComplete; }

    // False, marking the answer too large, when `more` bytes would take `part` over the cap.
    bool fits(const std::string& part, std::size_t more) {
        tooLarge = tooLarge || (maxAnswerBytes != 0 && part.size() + more > maxAnswerBytes);
        return !tooLarge;
    }
    // The answer being read carries the body its Content-Length announces.
    bool bodyFollows() const { return !headRequest && status != 204 && status != 304; }
    bool uploadedAll() const { return uploaded >= static_cast<curl_off_t>(bodySize); }
};

int statusCode(std::string_view statusLine) {
    // "HTTP/1.1 200 OK": the code follows the first space.
    const std::size_t space = statusLine.find(' ');
    int code = 0;
    for (std::size_t i = space + 1; space != std::string_view::npos && i < statusLine.size(); ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') {
            break;
        }
        code = code * 10 + (statusLine[i] - '0');
        if (code > 999) {
            return 0;
        }
    }
    return code;
}

// The number of a Content-Length value; past the largest size_t it saturates (and is refused
// by any cap).
std::size_t lengthValue(std::string_view value) {
    std::size_t length = 0;
    for (char c : trimSpaces(value)) {
        if (c < '0' || c > '9') {
            return 0;  // not a length: libcurl refuses the answer itself
        }
        const std::size_t digit = static_cast<std::size_t>(c - '0');
        if (length > (SIZE_MAX - digit) / 10) {
            return SIZE_MAX;
        }
        length = length * 10 + digit;
    }
    return length;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<ExchangeState*>(user);
    state.touch();
    const std::size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    if (!state.fits(state.headers, length)) {
        return 0;
    }
    try {
        if (line.starts_with("HTTP/")) {
            // A new answer: an interim one (100 Continue), the next hop of a
            // redirect or the final one. Only the last one is kept.
            state.headers.assign(line);
            state.headers += "\r\n";
            state.body.clear();
            state.status = statusCode(line);
            state.announcedLength = 0;
            state.hasLocation = false;
            state.headersComplete = false;
            state.anyStatusLine = true;
        } else if (state.headers.empty() || state.headersComplete) {
            // Nothing to add to: trailers after a chunked body are not headers
            // of the answer.
        } else if (line.empty()) {
            if (state.status >= 200 || state.status < 100) {
                state.headers += "\r\n";
                state.headersComplete = true;
            }
        } else {
            state.headers.append(line);
            state.headers += "\r\n";
            state.hasLocation = state.hasLocation || startsWithLowerCase(line, "location:");
            if (state.bodyFollows() && startsWithLowerCase(line, "content-length:")) {
                state.announcedLength = lengthValue(line.substr(15));
                // An answer that says it is too large is refused before its body is read.
                if (!state.fits(state.body, state.announcedLength)) {
                    return 0;
                }
            }
        }
    } catch (...) {
        return 0;
    }
    return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<ExchangeState*>(user);
    state.touch();
    if (!state.fits(state.body, size * count)) {
        return 0;
    }
    try {
        if (state.body.empty() && state.announcedLength > 0 && state.maxAnswerBytes != 0) {
            state.body.reserve(state.announcedLength);  // within the cap: checked at the header
        }
        state.body.append(data, size * count);
    } catch (...) {
        return 0;  // out of memory: the transfer ends with what was read
    }
    return size * count;
}

int onPrerequest(void* user, char*, char*, int, int) {
    auto& state = *static_cast<ExchangeState*>(user);
    state.connected = true;
    state.uploaded = 0;
    state.touch();
    return CURL_PREREQFUNC_OK;
}

// The stall limit: once connected, no byte may take longer than the time-out
// to move in either direction (sending the request, waiting for the answer,
// reading it).
int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto& state = *static_cast<ExchangeState*>(user);
    if (downloaded != state.downloaded || uploaded != state.uploaded) {
        state.downloaded = downloaded;
        state.uploaded = uploaded;
        state.touch();
    }
    const long long now = monotonicMilliseconds();
    if (state.stop.stop_requested()) {
        state.stopped = true;
        return 1;
    }
    const bool pastDeadline = state.deadline != 0 && now >= state.deadline;
    if (pastDeadline || (state.connected && now - state.lastActivity >= state.stallLimitMs)) {
        state.stalled = true;
        return 1;
    }
    return 0;
}

// Verifies servers with the session's trust store, which libcurl has not
// filled (its own bundle is switched off); verification stays on.
CURLcode useSessionTrustStore(CURL*, void* sslContext, void* user) {
    X509_STORE* store = static_cast<HttpSession*>(user)->trustStore();
    if (store == nullptr) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

class Setter {
  public:
    explicit Setter(CURL* handle) : handle_(handle) {}
    template <typename T>
    Setter& operator()(CURLoption option, T value) {
        ok_ = ok_ && curl_easy_setopt(handle_, option, value) == CURLE_OK;
        return *this;
    }
    bool ok() const { return ok_; }

  private:
    CURL* handle_;
    bool ok_ = true;
};

bool setMethodAndBody(CURL* handle, const HttpTransfer& transfer) {
    Setter set(handle);
    const auto bodySize = static_cast<curl_off_t>(transfer.body.size());
    const char* bodyData = transfer.body.data();
    switch (transfer.method) {
        case kHttpPost:
            // A plain POST, so that a 301/302/303 redirect continues as GET.
            set(CURLOPT_POST, 1L)(CURLOPT_POSTFIELDSIZE_LARGE, bodySize)(CURLOPT_POSTFIELDS,
                                                                         bodyData);
            break;
        case kHttpHead:
            set(CURLOPT_NOBODY, 1L);
            break;
        case kHttpPut:
        case kHttpOptions:
        case kHttpDelete:
        case kHttpTrace:
        case kHttpConnect:
            set(CURLOPT_CUSTOMREQUEST, httpMethodVerb(transfer.method));
            if (!transfer.body.empty() || transfer.method == kHttpPut) {
                set(CURLOPT_POSTFIELDSIZE_LARGE, bodySize)(CURLOPT_POSTFIELDS, bodyData);
            }
            break;
        default:  // GET, and every number outside the table
            if (transfer.body.empty()) {
                set(CURLOPT_HTTPGET, 1L);
            } else {
                set(CURLOPT_CUSTOMREQUEST, "GET")(CURLOPT_POSTFIELDSIZE_LARGE, bodySize)(
                    CURLOPT_POSTFIELDS, bodyData);
            }
            break;
    }
    return set.ok();
}

HeaderList headerList(const std::vector<std::string>& lines, bool& ok) {
    HeaderList list;
    for (const std::string& line : lines) {
        curl_slist* grown = curl_slist_append(list.get(), line.c_str());
        if (grown == nullptr) {
            ok = false;
            return list;
        }
        list.release();
        list.reset(grown);
    }
    return list;
}

HttpFailure failureOf(CURLcode code, const ExchangeState& state) {
    if (state.tooLarge) {
        return HttpFailure::kAnswerTooLarge;
    }
    if (!state.connected) {
        return HttpFailure::kSendFailed;  // not resolved, not connected, TLS or proxy refused
    }
    if (!state.anyStatusLine &&
        (code == CURLE_SEND_ERROR || (state.stalled && !state.uploadedAll()))) {
        return HttpFailure::kSendFailed;
    }
    if (!state.finalAnswer()) {
        return HttpFailure::kNoAnswer;
    }
    return HttpFailure::kReadFailed;
}

// The failure of a refused server certificate, by the result of OpenSSL's chain check.
// libcurl checks the host name itself once OpenSSL has accepted the chain, so a refusal
// whose chain result is OK (or still libcurl's "not checked", 1) is the host name's.
HttpFailure certificateFailure(long verifyResult) {
    switch (verifyResult) {
        case X509_V_OK:
        case X509_V_ERR_UNSPECIFIED:
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return HttpFailure::kCertificateWrongHost;
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
            return HttpFailure::kCertificateExpired;
        default:
            return HttpFailure::kCertificateUntrusted;
    }
}

// The failure of a TLS refusal in its own words; nothing when the code is no TLS refusal.
std::optional<HttpFailure> tlsFailureOf(CURLcode code, CURL* easy) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION: {
            long verifyResult = X509_V_OK;
            curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
            return certificateFailure(verifyResult);
        }
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
            return HttpFailure::kTlsFailed;
        default:
            return std::nullopt;
    }
}

}  // namespace

long long httpClockMilliseconds() {
    return monotonicMilliseconds();
}

bool httpStackReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

HttpExchange performHttpTransfer(const HttpTransfer& transfer) {
    HttpExchange exchange;
    CURL* easy = transfer.session->freshHandle(transfer.caFile);
    if (easy == nullptr) {
        exchange.failure = HttpFailure::kSessionFailed;
        return exchange;
    }
    ExchangeState state;
    state.stallLimitMs = transfer.timeoutMilliseconds;
    state.deadline = transfer.deadline;
    state.maxAnswerBytes = transfer.maxAnswerBytes;
    state.stop = transfer.stop;
    state.bodySize = transfer.body.size();
    state.headRequest = transfer.method == kHttpHead;

    const std::string proxy = transfer.proxy.empty() ? "" : "http://" + std::string(transfer.proxy);
    const auto fail = [&](HttpFailure failure) {
        exchange.failure = failure;
        return exchange;
    };

    // The session: no signals (threads), HTTP/1.1 only, http and https only,
    // direct or through the named proxy, never through the environment's.
    if (!Setter(easy)(CURLOPT_NOSIGNAL, 1L)(CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1)(
             CURLOPT_PROTOCOLS_STR, "http,https")(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")(
             CURLOPT_PROXY, proxy.c_str())(CURLOPT_NOPROXY, "")(CURLOPT_PROXYTYPE, CURLPROXY_HTTP)
             .ok()) {
        return fail(HttpFailure::kSessionFailed);
    }
    if (!Setter(easy)(CURLOPT_URL, transfer.url->text.c_str()).ok()) {
        return fail(HttpFailure::kConnectionFailed);
    }
    if (transfer.url->https && !transfer.caFile.empty() && !transfer.session->caFileUsable()) {
        exchange.tlsRefused = true;  // named before a handshake that would only say "untrusted"
        return fail(HttpFailure::kCaFileUnusable);
    }
    Setter request(easy);
    request(CURLOPT_SSL_VERIFYPEER, 1L)(CURLOPT_SSL_VERIFYHOST, 2L);
    if (transfer.url->https) {
        const char* none = nullptr;
        request(CURLOPT_CAINFO, none)(CURLOPT_CAPATH, none)(
            CURLOPT_SSL_CTX_FUNCTION, useSessionTrustStore)(CURLOPT_SSL_CTX_DATA, transfer.session);
    }
    if (!request.ok() || !setMethodAndBody(easy, transfer)) {
        return fail(HttpFailure::kRequestFailed);
    }
    if (!Setter(easy)(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(transfer.timeoutMilliseconds))(
             CURLOPT_NOPROGRESS, 0L)(CURLOPT_XFERINFOFUNCTION, onProgress)(CURLOPT_XFERINFODATA,
                                                                           &state)
             .ok()) {
        return fail(HttpFailure::kTimeoutFailed);
    }
    Setter credentials(easy);
    if (!transfer.serverUser.empty() && !transfer.serverPassword.empty()) {
        credentials(CURLOPT_HTTPAUTH, CURLAUTH_BASIC)(CURLOPT_USERNAME,
                                                      std::string(transfer.serverUser).c_str())(
            CURLOPT_PASSWORD, std::string(transfer.serverPassword).c_str());
    }
    if (!transfer.proxyUser.empty() && !transfer.proxyPassword.empty()) {
        credentials(CURLOPT_PROXYAUTH, CURLAUTH_BASIC)(CURLOPT_PROXYUSERNAME,
                                                       std::string(transfer.proxyUser).c_str())(
            CURLOPT_PROXYPASSWORD, std::string(transfer.proxyPassword).c_str());
    }
    if (!credentials.ok()) {
        return fail(HttpFailure::kCredentialsFailed);
    }
    if (!Setter(easy)(CURLOPT_FOLLOWLOCATION, 0L).ok()) {
        return fail(HttpFailure::kRedirectFailed);
    }
    bool listOk = true;
    const HeaderList headers = headerList(transfer.headerLines, listOk);
    if (!listOk || !Setter(easy)(CURLOPT_HTTPHEADER, headers.get()).ok()) {
        return fail(HttpFailure::kHeadersFailed);
    }
    if (!Setter(easy)(CURLOPT_HEADERFUNCTION, onHeader)(CURLOPT_HEADERDATA, &state)(
             CURLOPT_WRITEFUNCTION, onBody)(CURLOPT_WRITEDATA, &state)(
             CURLOPT_PREREQFUNCTION, onPrerequest)(CURLOPT_PREREQDATA, &state)(
             CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L)
             .ok()) {
        return fail(HttpFailure::kSendFailed);
    }

    const CURLcode code = curl_easy_perform(easy);
    exchange.stopped = state.stopped;
    const std::optional<HttpFailure> tlsFailure = tlsFailureOf(code, easy);
    exchange.tlsRefused = tlsFailure.has_value();
    exchange.tooLarge = state.tooLarge;
    if (code != CURLE_OK) {
        exchange.failure = tlsFailure ? *tlsFailure : failureOf(code, state);
    } else if (!state.finalAnswer()) {
        exchange.failure = HttpFailure::kNoAnswer;
    }
    char* redirectUrl = nullptr;
    if (!exchange.failure &&
        curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirectUrl) == CURLE_OK &&
        redirectUrl != nullptr) {
        exchange.redirectUrl = redirectUrl;
    }
    if (!exchange.failure || *exchange.failure == HttpFailure::kReadFailed) {
        exchange.headers = std::move(state.headers);
        exchange.body = std::move(state.body);
    }
    return exchange;
}

}  // namespace veltrane

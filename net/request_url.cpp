#include "net/request_url.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "net/text_pieces.h"
#include "text/charset.h"

namespace veltrane {

namespace {

struct UrlHandleFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleFree>;

struct CurlTextFree {
    void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> urlPart(CURLU* handle, CURLUPart part, unsigned int flags = 0) {
    char* raw = nullptr;
    if (curl_url_get(handle, part, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    std::unique_ptr<char, CurlTextFree> owned(raw);
    return std::string(raw);
}

// The URL with non-ASCII characters (as UTF-8) and spaces percent-encoded;
// nothing when it holds a control character.
std::optional<std::string> encodeUrl(std::string_view url) {
    bool plain = true;
    for (unsigned char c : url) {
        if (c < 0x20 || c == 0x7F) {
            return std::nullopt;
        }
        plain = plain && c < 0x80 && c != ' ';
    }
    if (plain) {
        return std::string(url);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : gbkToUtf8(url)) {
        if (c >= 0x80 || c == ' ') {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 0x0F];
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

}  // namespace

std::optional<RequestUrl> parseRequestUrl(std::string_view url) {
    const std::optional<std::string> encoded = encodeUrl(url);
    UrlHandle handle(curl_url());
    if (!encoded || !handle ||
        curl_url_set(handle.get(), CURLUPART_URL, encoded->c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    const std::optional<std::string> scheme = urlPart(handle.get(), CURLUPART_SCHEME);
    std::optional<std::string> host = urlPart(handle.get(), CURLUPART_HOST);
    if (!scheme || (*scheme != "http" && *scheme != "https") || !host || host->empty()) {
        return std::nullopt;
    }
    // Credentials travel only as the request's own parameters, never from the
    // URL: a URL that may hold some is sent as the parser writes it back
    // without them; any other goes as it was checked.
    std::string text = *encoded;
    if (text.find('@') != std::string::npos) {
        curl_url_set(handle.get(), CURLUPART_USER, nullptr, 0);
        curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0);
        curl_url_set(handle.get(), CURLUPART_OPTIONS, nullptr, 0);
        std::optional<std::string> rebuilt = urlPart(handle.get(), CURLUPART_URL);
        if (!rebuilt) {
            return std::nullopt;
        }
        text = std::move(*rebuilt);
    }
    if (host->size() > 2 && host->front() == '[' && host->back() == ']') {
        *host = host->substr(1, host->size() - 2);
    }
    const std::optional<std::string> port =
        urlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port) {
        return std::nullopt;
    }
    return RequestUrl{std::move(text), *scheme == "https", std::move(*host),
                      std::atoi(port->c_str())};
}

bool sameOrigin(const RequestUrl& a, const RequestUrl& b) {
    return a.https == b.https && a.port == b.port && lowerAscii(a.host) == lowerAscii(b.host);
}

}  // namespace veltrane

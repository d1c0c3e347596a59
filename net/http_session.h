// HttpSession: what one worker keeps between its requests, and nothing more.
//
// A session owns one libcurl transfer handle and uses one certificate trust store. The handle is
// reset to its defaults before every request, so no header, cookie, credential, method or
// redirect setting of one request reaches the next; what it keeps are its open connections
// (HTTP/1.1 keep-alive, reused for the next request to the same scheme, host and port) and
// their TLS sessions. The trust store (the system's certificate authorities plus those of the
// 证书文件 setting) is taken at the session's first HTTPS request and kept for the session's
// life; a request naming another certificate file starts the session's connections afresh (and
// takes that file's store). A certificate file that cannot be used (missing, unreadable,
// holding no certificate) is reported as such, so that a request can name it instead of
// failing at the handshake. The program never runs the cookie engine, so no cookie is ever
// stored in a session.
//
// One session belongs to one thread at a time. A request given no session makes a
// temporary one that lives for that request only. Sessions made with the same TrustStores
// load each trust store once between them: the workers of one run, and every run of a
// long-lived process that keeps its TrustStores (net/context_trust.h).
#pragma once

#include <memory>
#include <string_view>

typedef void CURL;
typedef struct x509_store_st X509_STORE;

namespace veltrane {

// Trust stores by certificate file, loaded on first use and kept; thread-safe. The stores
// themselves are only read once loaded, and each stays alive as long as anyone holds its
// Entry: forgetting a store never frees one a request is using.
class TrustStores {
  public:
    TrustStores();
    ~TrustStores();
    TrustStores(const TrustStores&) = delete;
    TrustStores& operator=(const TrustStores&) = delete;

    struct Entry {
        std::shared_ptr<X509_STORE> store;  // null when no store could be made
        bool caFileUsable = true;  // the file gave at least one certificate (or none named)
    };

    // The system's authorities plus those of caFile (GBK path; empty: none). `bundle` is the
    // file of system authorities libcurl was built with (null: OpenSSL's default places).
    Entry store(std::string_view caFile, const char* bundle);

    // Forgets every store whose files changed since it was loaded (the system's bundle or the
    // certificate file: existence, size or modification time), so that the next store() loads
    // it afresh. A stat per file: a long-lived owner calls it once per run, not per request.
    void forgetChanged();

    // How many stores have been loaded so far.
    int loads() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class HttpSession {
  public:
    HttpSession();
    explicit HttpSession(std::shared_ptr<TrustStores> trustStores);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // The transfer handle with every option at its default, for a request that trusts the
    // authorities of caFile besides the system's. Null when no handle could be made.
    CURL* freshHandle(std::string_view caFile);

    // The trust store for the certificate file of the last freshHandle call, taken from the
    // TrustStores on first use and kept by the session. Null when no store could be made.
    X509_STORE* trustStore();

    // False when the certificate file of the last freshHandle call is named but gives no
    // certificate (missing, unreadable, not PEM certificates); loads the store like trustStore.
    bool caFileUsable();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrane

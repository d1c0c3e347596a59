#include "net/http_session.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <map>
#include <mutex>
#include <string>

#include "text/charset.h"

namespace veltrane {

namespace {

// Adds the certificates of a PEM file and tells how many it held; an unreadable file adds
// nothing, so the servers it would vouch for are refused.
int addPemFile(X509_STORE* store, const std::string& path) {
    BIO* file = BIO_new_file(path.c_str(), "r");
    if (file == nullptr) {
        return 0;
    }
    STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(file, nullptr, nullptr, nullptr);
    BIO_free(file);
    ERR_clear_error();  // what the reader could not parse is told by the count
    int added = 0;
    for (int i = 0; infos != nullptr && i < sk_X509_INFO_num(infos); ++i) {
        X509_INFO* info = sk_X509_INFO_value(infos, i);
        if (info->x509 != nullptr) {
            X509_STORE_add_cert(store, info->x509);
            ++added;
        }
    }
    sk_X509_INFO_pop_free(infos, X509_INFO_free);
    return added;
}

// The system's authorities: the bundle libcurl was built to use, else OpenSSL's default
// places; then those of the certificate file.
TrustStores::Entry loadTrustStore(const char* bundle, const std::string& caFile) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        return {};
    }
    if (bundle == nullptr || X509_STORE_load_file(store, bundle) != 1) {
        X509_STORE_set_default_paths(store);
    }
    ERR_clear_error();
    const bool usable = caFile.empty() || addPemFile(store, gbkToPath(caFile).string()) > 0;
    return {store, usable};
}

}  // namespace

struct TrustStores::Impl {
    std::mutex mutex;
    std::map<std::string, Entry, std::less<>> stores;
};

TrustStores::TrustStores() : impl_(std::make_unique<Impl>()) {}

TrustStores::~TrustStores() {
    for (auto& [file, entry] : impl_->stores) {
        X509_STORE_free(entry.store);
    }
}

TrustStores::Entry TrustStores::store(std::string_view caFile, const char* bundle) {
    std::lock_guard lock(impl_->mutex);
    const auto found = impl_->stores.find(caFile);
    if (found != impl_->stores.end()) {
        return found->second;
    }
    const Entry entry = loadTrustStore(bundle, std::string(caFile));
    if (entry.store != nullptr) {
        impl_->stores.emplace(std::string(caFile), entry);
    }
    return entry;
}

struct HttpSession::Impl {
    CURL* handle = nullptr;
    std::string caFile;
    std::shared_ptr<TrustStores> trustStores;

    TrustStores::Entry entry();
    void drop() {
        if (handle != nullptr) {
            curl_easy_cleanup(handle);
            handle = nullptr;
        }
    }
};

HttpSession::HttpSession() : HttpSession(std::make_shared<TrustStores>()) {}

HttpSession::HttpSession(std::shared_ptr<TrustStores> trustStores)
    : impl_(std::make_unique<Impl>()) {
    impl_->trustStores =
        trustStores != nullptr ? std::move(trustStores) : std::make_shared<TrustStores>();
}

HttpSession::~HttpSession() {
    impl_->drop();
}

CURL* HttpSession::freshHandle(std::string_view caFile) {
    Impl& impl = *impl_;
    if (impl.handle != nullptr && caFile != impl.caFile) {
        impl.drop();
    }
    if (impl.handle == nullptr) {
        impl.handle = curl_easy_init();
        impl.caFile = caFile;
    } else {
        curl_easy_reset(impl.handle);
    }
    return impl.handle;
}

TrustStores::Entry HttpSession::Impl::entry() {
    char* bundle = nullptr;
    if (handle == nullptr || curl_easy_getinfo(handle, CURLINFO_CAINFO, &bundle) != CURLE_OK) {
        bundle = nullptr;
    }
    return trustStores->store(caFile, bundle);
}

X509_STORE* HttpSession::trustStore() {
    return impl_->entry().store;
}

bool HttpSession::caFileUsable() {
    const TrustStores::Entry entry = impl_->entry();
    return entry.store == nullptr || entry.caFileUsable;
}

}  // namespace veltrane

#include "net/http_session.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

// What a store was loaded from, as a stat sees it: a change of any part means another file.
struct FileStamp {
    std::filesystem::path path;
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileStamp&) const = default;
};

FileStamp stampOf(const std::filesystem::path& path) {
    FileStamp stamp{path};
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        return stamp;
    }
    const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, error);
    if (error) {
        return stamp;
    }
    stamp.exists = true;
    stamp.size = size;
    stamp.modified = modified;
    return stamp;
}

bool unchanged(const std::vector<FileStamp>& stamps) {
    return std::all_of(stamps.begin(), stamps.end(),
                       [](const FileStamp& stamp) { return stampOf(stamp.path) == stamp; });
}

X509_STORE* newTrustStore(const char* bundle, const std::string& caFile, bool& usable) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) {
        return nullptr;
    }
    if (bundle == nullptr || X509_STORE_load_file(store, bundle) != 1) {
        X509_STORE_set_default_paths(store);
    }
    ERR_clear_error();
    usable = caFile.empty() || addPemFile(store, gbkToPath(caFile).string()) > 0;
    return store;
}

// A loaded store and the files it came from.
struct LoadedStore {
    TrustStores::Entry entry;
    std::vector<FileStamp> files;
};

// The system's authorities: the bundle libcurl was built to use, else OpenSSL's default
// places; then those of the certificate file. The files are stamped before they are read, so
// a change while loading shows at the next check.
LoadedStore loadTrustStore(const char* bundle, const std::string& caFile) {
    LoadedStore loaded;
    loaded.files.push_back(stampOf(bundle != nullptr ? bundle : X509_get_default_cert_file()));
    if (!caFile.empty()) {
        loaded.files.push_back(stampOf(gbkToPath(caFile)));
    }
    bool usable = true;
    X509_STORE* store = newTrustStore(bundle, caFile, usable);
    if (store != nullptr) {
        loaded.entry.store.reset(store, X509_STORE_free);
        loaded.entry.caFileUsable = usable;
    }
    return loaded;
}

}  // namespace

struct TrustStores::Impl {
    mutable std::mutex mutex;
    std::map<std::string, LoadedStore, std::less<>> stores;
    int loads = 0;
};

TrustStores::TrustStores() : impl_(std::make_unique<Impl>()) {}

TrustStores::~TrustStores() = default;

TrustStores::Entry TrustStores::store(std::string_view caFile, const char* bundle) {
    std::lock_guard lock(impl_->mutex);
    const auto found = impl_->stores.find(caFile);
    if (found != impl_->stores.end()) {
        return found->second.entry;
    }
    LoadedStore loaded = loadTrustStore(bundle, std::string(caFile));
    ++impl_->loads;
    const Entry entry = loaded.entry;
    if (entry.store != nullptr) {
        impl_->stores.emplace(std::string(caFile), std::move(loaded));
    }
    return entry;
}

void TrustStores::forgetChanged() {
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->stores, [](const auto& item) { return !unchanged(item.second.files); });
}

int TrustStores::loads() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->loads;
}

struct HttpSession::Impl {
    CURL* handle = nullptr;
    std::string caFile;
    std::shared_ptr<TrustStores> trustStores;
    std::optional<TrustStores::Entry> taken;  // the store of caFile, once taken

    TrustStores::Entry entry();
    void drop() {
        if (handle != nullptr) {
            curl_easy_cleanup(handle);
            handle = nullptr;
        }
        taken.reset();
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
    if (taken) {
        return *taken;
    }
    char* bundle = nullptr;
    if (handle == nullptr || curl_easy_getinfo(handle, CURLINFO_CAINFO, &bundle) != CURLE_OK) {
        bundle = nullptr;
    }
    const TrustStores::Entry entry = trustStores->store(caFile, bundle);
    if (entry.store != nullptr) {
        taken = entry;
    }
    return entry;
}

X509_STORE* HttpSession::trustStore() {
    return impl_->entry().store.get();
}

bool HttpSession::caFileUsable() {
    const TrustStores::Entry entry = impl_->entry();
    return entry.store == nullptr || entry.caFileUsable;
}

}  // namespace veltrane

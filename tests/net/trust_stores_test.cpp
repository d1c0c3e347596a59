// The trust stores a long-lived process keeps: reused while their files stay as they were,
// loaded afresh once the certificate file changed, and never freed under a request using one.
#include <gtest/gtest.h>

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "net/http_session.h"
#include "test_certificates.h"

namespace veltrane {
namespace {

// Whether the store vouches for the certificate in the PEM file.
bool vouchesFor(X509_STORE* store, const std::string& certificateFile) {
    BIO* file = BIO_new_file(certificateFile.c_str(), "r");
    X509* certificate = PEM_read_bio_X509(file, nullptr, nullptr, nullptr);
    BIO_free(file);
    X509_STORE_CTX* check = X509_STORE_CTX_new();
    const bool verified = certificate != nullptr && check != nullptr &&
                          X509_STORE_CTX_init(check, store, certificate, nullptr) == 1 &&
                          X509_verify_cert(check) == 1;
    X509_STORE_CTX_free(check);
    X509_free(certificate);
    return verified;
}

// Other bytes and a later modification time, as a renewed file has.
void renew(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string pem{std::istreambuf_iterator<char>(in), {}};
    in.close();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << pem << "# renewed\n";
    std::filesystem::last_write_time(
        path, std::filesystem::last_write_time(path) + std::chrono::seconds(10));
}

TEST(TrustStores, AreReusedUntilTheCertificateFileChangesAndOneInUseOutlivesTheReload) {
    const test::TestCertificates certificates;
    const std::string caFile = certificates.folder() + "/kept-ca.pem";
    std::filesystem::copy_file(certificates.caFile(), caFile);
    auto stores = std::make_shared<TrustStores>();

    const TrustStores::Entry first = stores->store(caFile, nullptr);
    ASSERT_NE(first.store, nullptr);
    stores->forgetChanged();
    EXPECT_EQ(stores->store(caFile, nullptr).store, first.store) << "same files: same store";
    EXPECT_EQ(stores->loads(), 1);

    renew(caFile);
    EXPECT_EQ(stores->store(caFile, nullptr).store, first.store) << "looked at only when asked";
    stores->forgetChanged();
    const TrustStores::Entry renewed = stores->store(caFile, nullptr);
    EXPECT_NE(renewed.store, first.store);
    EXPECT_EQ(stores->loads(), 2);
    EXPECT_TRUE(vouchesFor(renewed.store.get(), certificates.serverCertificate()));

    // The store a request took before the reload still works, even with its owner gone.
    stores.reset();
    EXPECT_TRUE(vouchesFor(first.store.get(), certificates.serverCertificate()));
}

TEST(TrustStores, AMissingCertificateFileThatAppearsIsLoadedAtTheNextCheck) {
    const test::TestCertificates certificates;
    const std::string caFile = certificates.folder() + "/later-ca.pem";
    TrustStores stores;
    EXPECT_FALSE(stores.store(caFile, nullptr).caFileUsable);
    std::filesystem::copy_file(certificates.caFile(), caFile);
    stores.forgetChanged();
    EXPECT_TRUE(stores.store(caFile, nullptr).caFileUsable);
    EXPECT_EQ(stores.loads(), 2);
}

}  // namespace
}  // namespace veltrane

// A certificate authority and server certificates signed by it, made with the
// openssl command in a temporary folder for the HTTPS tests: one for 127.0.0.1
// and localhost, one of them that expired yesterday, and one for another host
// name (all with the same key).
#pragma once

#include <string>

namespace veltrane::test {

class TestCertificates {
  public:
    TestCertificates();   // throws when the openssl command fails
    ~TestCertificates();  // removes the folder
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    std::string caFile() const { return folder_ + "/ca.pem"; }
    std::string serverCertificate() const { return folder_ + "/server.pem"; }
    std::string serverKey() const { return folder_ + "/server.key"; }
    std::string expiredCertificate() const { return folder_ + "/expired.pem"; }
    std::string otherHostCertificate() const { return folder_ + "/other-host.pem"; }
    std::string folder() const { return folder_; }

  private:
    std::string folder_;
};

}  // namespace veltrane::test

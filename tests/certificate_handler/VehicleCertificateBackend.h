#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::action_test {

// The backend's side of a vehicle certificate, by the OpenSSL command line as
// the README shows it: a certificate for the request issued by the test PKI's
// OEM Sub-CA 2 (`openssl x509 -req`), sent as a certificates-only PKCS#7
// (`openssl crl2pkcs7 -nocrl`) with the vehicle certificate, OEM Sub-CA 2 and
// OEM Sub-CA 1 in this order, which crl2pkcs7 keeps.
class VehicleCertificateBackend {
public:
    using Bytes = std::vector<std::uint8_t>;

    VehicleCertificateBackend(const pnc_common::OpensslCli& openssl, const provisioning::TestPki& pki)
        : m_openssl(openssl), m_pki(pki) {}

    // The DER chain for the DER request, serial number 4711; further PEM
    // certificates follow the two Sub-CAs.
    std::string IssueChain(const Bytes& request, const std::vector<std::string>& extra_pem = {}) const;
    // The DER chain of the PEM certificates given, the two Sub-CAs and the
    // further ones.
    std::string Chain(const std::vector<std::string>& leading_pem, const std::vector<std::string>& extra_pem = {}) const;
    // The DER request in the second part of a signed CSR container.
    Bytes RequestOf(const std::string& container) const;
    // The certificate the last IssueChain made, as PEM and as DER.
    std::string IssuedPem() const;
    Bytes IssuedDer() const;

private:
    const pnc_common::OpensslCli& m_openssl;
    const provisioning::TestPki& m_pki;
};

}  // namespace pnc::action_test

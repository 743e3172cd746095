/*
 * Makes signed root CA containers and runs their installation. Signed issues a signer, has OpenSSL
 * sign a message and packs the parts; NewRoot yields certificates that can fill the root lists;
 * Install passes the fields to the action's builder and returns the executed action, which holds
 * the outcome.
 */
#include "tests/certificate_handler/RootCaContainer.h"

#include <botan/pkcs8.h>

#include "certificate_handler/CCHActBuilder_InstallRootCACrtContainer.h"
#include "tests/certificate_handler/ActionTest.h"
#include "tests/crypto/DerSignature.h"
#include "tools/pnc-provision/CertificateIssuer.h"

namespace pnc::action_test {

using pnc_common::CertificateFactory;
using pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer;
using provisioning::CertificateIssuer;

RootCaContainer RootCaContainer::Signed(const CertificateFactory& certificates, const provisioning::TestPki& pki,
                                        const pnc_common::OpensslCli& openssl, const Strings& v2g_roots,
                                        const Strings& pe_roots, provisioning::PkiRole signer_ca) {
    const auto signer =
        certificates.Issue(signer_ca, CertificateIssuer::Subject("Root CA Container Signer", "OEM"), false,
                           CertificateFactory::Utc("200101000000Z"), CertificateFactory::Utc("491231235959Z"));
    // Fixed text, not built from the roots passed in, so changing those leaves the signed message
    // as it is.
    const std::string message = "eyJhbGciOiJFUzI1NiIsInR5cCI6IkpXVCJ9.eyJyb290cyI6WyJ2MmciLCJwZSJdfQ";
    openssl.Write("signer.pem", Botan::PKCS8::PEM_encode(*signer.key));
    openssl.Write("message.txt", message);
    // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value.
    EXPECT_EQ(openssl.Run("dgst -sha256 -sign signer.pem -out signature.der message.txt").exit_code, 0);
    // OpenSSL writes an ECDSA signature as DER, while the container carries r and s as plain
    // octets.
    const auto signature = pnc_common::RawSignature(openssl.Read("signature.der"));
    // Follows the field order of the struct. Both root lists have the same type, so swapping them
    // would still compile.
    return {{DerOctets(signer.certificate), DerOctets(pki.Certificate(signer_ca))},
            v2g_roots,
            pe_roots,
            std::string(signature.begin(), signature.end()),
            message};
}

std::string RootCaContainer::NewRoot(const CertificateFactory& certificates, const std::string& name) {
    return DerOctets(certificates
                         .SelfSigned(CertificateIssuer::Subject(name, "V2G"), CertificateFactory::Utc("200101000000Z"),
                                     CertificateFactory::Utc("491231235959Z"))
                         .certificate);
}

std::unique_ptr<CCHAct_InstallRootCACrtContainer> RootCaContainer::Install() const {
    auto action = CCHAct_InstallRootCACrtContainer::make()
                      ->crt_leaf_data(leaves)
                      .crt_v2g_data(v2g_roots)
                      .crt_pe_data(pe_roots)
                      .signature(signature)
                      .signature_msg(message)
                      .TakeAction();
    action->Execute();
    return action;
}

}  // namespace pnc::action_test

#pragma once

#include <botan/x509cert.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "tests/certificate_handler/JournalingWrapper.h"
#include "tests/crypto/OpensslCli.h"
#include "tests/crypto/store/CredentialStoreTest.h"

namespace pnc::action_test {

using Proxy = pnc_service::pnc_contr_certif::pnc_contr_certif_vis::CCHProxyActionsVisitor;

// The DER octets of a certificate in a text, as the zorn side hands them on.
std::string DerOctets(const Botan::X509_Certificate& certificate);

// A fresh token with the trust anchor and the test PKI, a real crypto wrapper
// (which notes its connection uses) and a credential store over it, handed to
// the process-wide proxy visitor; authentic time inside the PKI's validity.
// The proxy is reset afterwards: SoftHSM2 reads its configuration when its
// module is opened, so the next test's token is seen only once every earlier
// connection has closed.
class ActionTest : public store_test::CredentialStoreTest {
protected:
    ActionTest();
    ~ActionTest() override;

    // Labels built and every group refreshed, as at start-up.
    void StartUpStore() { StartUp(*credential_store); }
    // Every later Connect_tee fails to log in.
    void UseWrongPin();
    // Signs a fresh message with the token key under the label; OpenSSL
    // checks the signature with the certificate.
    bool KeySignsFor(const std::string& label, const std::vector<std::uint8_t>& certificate_der);
    // The texts of the captured lines that begin with `prefix`, in order.
    std::vector<std::string> LinesStartingWith(const std::string& prefix) const;

    test::Journal journal;
    std::shared_ptr<JournalingWrapper> journaling_wrapper = std::make_shared<JournalingWrapper>(journal, "token");
    pnc_common::OpensslCli openssl;
    std::shared_ptr<store_test::Store> credential_store = std::make_shared<store_test::Store>(journaling_wrapper);
};

}  // namespace pnc::action_test

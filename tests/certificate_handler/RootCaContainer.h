#pragma once

#include <memory>
#include <string>
#include <vector>

#include "certificate_handler/CCHAct_InstallRootCACrtContainer.h"
#include "tests/crypto/CertificateFactory.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/PkiRole.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::action_test {

// What the zorn side takes out of a signed root CA container.
struct RootCaContainer {
    using Strings = std::vector<std::string>;

    Strings leaves;  // the signer, then the CA that issued it
    Strings v2g_roots;
    Strings pe_roots;
    std::string signature;  // r || s
    std::string message;

    // A signer issued by `signer_ca` (an OEM Sub-CA under trust anchor root
    // 12, or a CA of its own), the signature made by the OpenSSL command line
    // over base64url(header) "." base64url(payload).
    static RootCaContainer Signed(const pnc_common::CertificateFactory& certificates,
                                  const provisioning::TestPki& pki, const pnc_common::OpensslCli& openssl,
                                  const Strings& v2g_roots, const Strings& pe_roots, provisioning::PkiRole signer_ca);
    // The DER octets of a self-signed root valid like the test PKI.
    static std::string NewRoot(const pnc_common::CertificateFactory& certificates, const std::string& name);
    // The installation of the container, executed.
    std::unique_ptr<pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer> Install()
        const;
};

}  // namespace pnc::action_test

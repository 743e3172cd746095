#pragma once

#include <botan/ecdsa.h>
#include <botan/x509cert.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "certificate_handler/CCHAct_InstallContract.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/TestPki.h"

namespace pnc::action_test {

// What a backend sends for one contract.
struct ContractResponse {
    std::vector<std::string> chain;  // contract, MO Sub-CA 2, MO Sub-CA 1
    std::string encrypted_key;
    std::string dh_public_key;
    std::string emaid;

    // The contract under the test PKI's MO Sub-CAs, its key encrypted for
    // the test PKI's vehicle key by the OpenSSL command line.
    static ContractResponse For(const pnc_common::OpensslCli& openssl, const provisioning::TestPki& pki,
                                const Botan::X509_Certificate& contract, const Botan::ECDSA_PrivateKey& key,
                                const std::string& emaid);
    // The installation into the slot, executed.
    std::unique_ptr<pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallContract> Install(
        std::uint8_t slot) const;
};

}  // namespace pnc::action_test

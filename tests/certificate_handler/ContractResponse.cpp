/*
 * Builds the response a backend would send for a contract and runs its installation. The contract
 * key is encrypted to the public key in the vehicle certificate, and the peer point goes along
 * because the vehicle side needs it to derive the same secret. Installing passes the four fields
 * on unchanged, so a test can spoil one of them in between.
 */
#include "tests/certificate_handler/ContractResponse.h"

#include "certificate_handler/CCHActBuilder_InstallContract.h"
#include "tests/certificate_handler/ActionTest.h"
#include "tests/crypto/ContractKeyVectors.h"

namespace pnc::action_test {

using pnc_service::pnc_contr_certif::pnc_contr_certif_act::CCHAct_InstallContract;
using provisioning::PkiRole;

ContractResponse ContractResponse::For(const pnc_common::OpensslCli& openssl, const provisioning::TestPki& pki,
                                       const Botan::X509_Certificate& contract, const Botan::ECDSA_PrivateKey& key,
                                       const std::string& emaid) {
    const auto encrypted =
        pnc_common::EncryptContractKey(openssl, *pki.Certificate(PkiRole::Vehicle).load_subject_public_key(), key);
    return {{DerOctets(contract), DerOctets(pki.Certificate(PkiRole::MoSubCa2)),
             DerOctets(pki.Certificate(PkiRole::MoSubCa1))},
            std::string(encrypted.encrypted_key.begin(), encrypted.encrypted_key.end()),
            std::string(encrypted.peer_point.begin(), encrypted.peer_point.end()),
            emaid};
}

std::unique_ptr<CCHAct_InstallContract> ContractResponse::Install(std::uint8_t slot) const {
    auto action = CCHAct_InstallContract::make()
                      ->contr_memory_idx(slot)
                      .contr_signature_crt_chain(chain)
                      .contr_signature_encrypted_pk(encrypted_key)
                      .dh_public_key(dh_public_key)
                      .emaid(emaid)
                      .TakeAction();
    // The result is not returned; callers read the outcome from the action's GetErrorType.
    action->Execute();
    return action;
}

}  // namespace pnc::action_test

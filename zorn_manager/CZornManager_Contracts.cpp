// The zorn manager's contract operations: installation of a contract from an
// installation response in the store "cdn", and revocation of one slot.
#include <array>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <exception>
#include <sstream>

#include "certificate_handler/CCHActBuilder_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"
#include "certificate_handler/CCHActBuilder_ContrValidateSignature.h"
#include "certificate_handler/CCHActBuilder_InstallContract.h"
#include "certificate_handler/CCHActBuilder_RevocationData.h"
#include "common/Base64.h"
#include "common/BotanWrapper.h"
#include "exi/ExiDecoder.h"
#include "exi/SharedGrammars.h"
#include "zorn_manager/CZornManager.h"
#include "zorn_manager/CertificateInstallationResData.h"
#include "zorn_model/cdn/Certificate.h"

namespace pnc::pnc_zorn::mngr {
namespace {

using boost::property_tree::ptree;
using pnc::diag::DiagInterface;
using pnc::pnc_utilities::PNC_CONTRACT_INSTAL_ZORN_MNG_TYPE;
using pnc::pnc_zorn::pnc_certificate_administration::CertificateInstallationResData;
using namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act;
using Outcome = PNC_CONTRACT_INSTAL_ZORN_MNG_TYPE;

// The outcome of a refused installation, by the action's error code.
constexpr std::array<std::uint8_t, 34> kInstallationErrorOutcome = {
    5,           // 0 no error
    4, 4, 4, 4, 4,  // 1 to 5: not executed, logistic, input, vehicle key missing or unlabelled
    2, 2,        // 6, 7: key agreement, unwrap
    4, 4, 4, 4, 4, 4,  // 8 to 13: old contract not removed, labels
    4,           // 14: unwrapped key not stored: the installation failed, not the decryption
    3, 3,        // 15, 16: chain not decoded, wrong count
    2,           // 17: key does not match the certificate
    3,           // 18: chain not valid
    4,           // 19: internal
    3,           // 20: chain missing
    2, 2,        // 21, 22: encrypted key or DH key missing
    4, 4, 4,     // 23 to 25: certificates not stored: the installation failed, not the chain
    4,           // 26: EMAID missing
    3, 3, 3, 3,  // 27 to 30: chain elements
    4, 4,        // 31, 32: memory index, V2G root
    3,           // 33: path validation
};

// Maps an action's error code to an outcome by using the code as the table index. Code 17 picks
// entry 17, which is 2, and a code of 34 or more lies past the table and becomes the generic
// failure. The entries are cast straight to the enum, so renumbering its enumerators means
// changing the table too.
Outcome InstallationOutcome(std::uint8_t code) {
    return code < kInstallationErrorOutcome.size() ? static_cast<Outcome>(kInstallationErrorOutcome[code])
                                                   : Outcome::CONTR_INST_FAILED_GENERIC;
}

// What the element shows for an outcome, and the diagnosis of a failure.
struct OutcomeEffect {
    // Shown as it stands as the element's certificate state. ShowUsableContracts compares against
    // the literal "present", so that spelling has to agree in both places.
    const char* state;
    // Null for an outcome that is no failure. Contract_SuccessfulInstallationCheck takes this
    // null, not the state text, as the sign of success.
    void (DiagInterface::*diagnosis)(DiagInterface::ERROR_STATUS);
};

// Keeps the state text and the diagnosis of an outcome together, so that the two cannot drift
// apart. A new failure outcome needs its own case here to be told from the generic one.
OutcomeEffect EffectOf(Outcome outcome) {
    switch (outcome) {
        case Outcome::CONTR_INST_FAILED_CPS_CHAIN:
            return {"failedInvalidCpsChain", &DiagInterface::SetFailureInstallationContractFailedInvalidCPSChain};
        case Outcome::CONTR_INST_FAILED_SIGNATURE:
            return {"failedInvalidSignature", &DiagInterface::SetFailureInstallationContractFailedInvalidSignature};
        case Outcome::CONTR_INST_FAILED_DECRYPT_PK:
            return {"failedDecryptPrivKey", &DiagInterface::SetFailureInstallationContractFailedDecryptPrivateKey};
        case Outcome::CONTR_INST_FAILED_CONTR_CHAIN:
            return {"failedInvalidContractCertChain",
                    &DiagInterface::SetFailureInstallationContractFailedInvalidContractCertificateChain};
        case Outcome::CONTR_INST_PRESENT:
            return {"present", nullptr};
        // Takes the generic failure and also any value without a case, so an unexpected outcome is
        // reported as a failed installation and never as a present contract.
        default:
            return {"failedInvalidInstallation", &DiagInterface::SetFailureInstallationContractFailedInstallationGeneric};
    }
}

// The message tree; empty when the bytes do not decode. The whole XML goes
// to debug level: it carries the encrypted contract key.
ptree DecodeInstallationResponse(const std::string& bytes, ara::log::Logger& logger) {
    // Both the decoding and the logging of the XML run inside this try. An exception while the
    // text is written therefore also discards a tree that was already decoded, and the caller then
    // treats the response as undecodable.
    try {
        ptree tree = pnc::pnc_common::ExiDecoder().decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                                          pnc::pnc_common::SharedGrammars::message());
        std::ostringstream xml;
        boost::property_tree::write_xml(xml, tree, boost::property_tree::xml_writer_make_settings<std::string>(' ', 2, "UTF-8"));
        const std::string text = xml.str();
        logger.LogInfo() << "[Zorn_Mngr] Decoded XML length: " << text.size();
        logger.LogInfo() << "[Zorn_Mngr] Decoded XML start";
        // The text is split so that each XML line becomes a log entry of its own.
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            logger.LogDebug() << line;
        }
        logger.LogInfo() << "[Zorn_Mngr] Decoded XML end";
        return tree;
    } catch (const std::exception& error) {
        logger.LogWarn() << "[Zorn_Mngr] Demo: Decoding failed. Exception: " << error.what();
    } catch (...) {
        logger.LogWarn() << "[Zorn_Mngr] Demo: Decoding failed. Exception";
    }
    // The empty tree is the only failure signal: ProcessContract tests it with empty() and reports
    // a failed installation.
    return {};
}

}  // namespace

// Runs in stages: fetch the stored response, decode it, verify it, install it, then update the
// element and the activation state. A wrong element type or an unknown reference returns early and
// leaves element and store as they were. Once the response has been fetched, success and reported
// failure alike go on to the follow-up and the deletion at the end.
bool CZornManager::ProcessContract(std::shared_ptr<zorn::BaseXObject> element, const std::string& reference) {
    m_logger.LogInfo() << "[Zorn_Mngr] Processing Contract...";
    // Read before the installation: only the first valid contract activates the feature.
    const bool validBefore = m_cch_mng->TEEExist_AtLeastOneValidContract();
    m_logger.LogInfo() << "[Zorn_Mngr] At least one valid contract exists inside TEE: " << validBefore;
    const auto contract = std::dynamic_pointer_cast<PncContractObject>(element);
    // The cast gives null both for a null element and for an element of another type.
    if (!contract) {
        m_logger.LogInfo() << "[Zorn_Mngr] Contract object is null";
        return false;
    }
    const auto stored = GetCertificate(reference);
    if (!stored) {
        return false;
    }
    const std::string bytes = stored->GetBinaryData();
    m_logger.LogInfo() << "[Zorn_Mngr] Got Contract from CDN with uri = " << reference
                       << " and binary data size = " << bytes.size();
    m_logger.LogInfo() << "[Zorn_Mngr] Exi Decoding process to be done...";
    m_logger.LogInfo() << "[Zorn_Mngr] Contract Certificate Installation starting...";

    bool result = false;
    // Empty bytes skip the decoder and yield an empty tree, so both cases take the same failure
    // branch and differ only in the log line.
    const ptree tree = bytes.empty() ? ptree() : DecodeInstallationResponse(bytes, m_logger);
    if (bytes.empty() || tree.empty()) {
        if (bytes.empty()) {
            m_logger.LogWarn() << "[Zorn_Mngr] Contract Certificate binary data is empty";
        } else {
            m_logger.LogWarn() << "[Zorn_Mngr] Decoded exi data is empty";
        }
        // Set directly and not through Contract_SuccessfulInstallationCheck, so the element shows
        // the failure even when there are no diagnostics.
        contract->SetContractCertificateState("failedInvalidInstallation");
        if (auto* diag = Diag("ProcessContract")) {
            diag->SetFailureInstallationContractFailedInstallationGeneric(DiagInterface::ERROR_STATUS::ERROR_ACTIVE);
        }
    } else {
        // The slot is the digit that starts the element's name: '3' is character 51, less 48 for
        // '0', which gives slot 3.
        const auto memoryIndex = static_cast<std::uint8_t>(contract->GetName()[0] - '0');
        const pnc::pnc_common::Base64 base64(std::make_shared<pnc::pnc_common::BotanWrapper>());
        // One parsed object serves both the verification and the installation, so what gets
        // installed is the same data that passed the checks.
        const CertificateInstallationResData data(tree, base64);
        bool verified = true;
        if (verifyContractData(verified, data, contract, memoryIndex)) {
            m_logger.LogInfo() << "[Zorn_Mngr] V2G XML message validation success. Passing data to contract install";
            // Starts as the generic failure, so that a missing record or an action that could not
            // be built is reported as a failed installation.
            Outcome outcome = Outcome::CONTR_INST_FAILED_GENERIC;
            const auto& record = data.get_cert_inst_res_data();
            bool installed = false;
            if (record) {
                auto action = CCHAct_InstallContract::make()
                                  ->contr_memory_idx(memoryIndex)
                                  .contr_signature_crt_chain(record->contract_cert_chain)
                                  .contr_signature_encrypted_pk(record->encrypted_private_key)
                                  .dh_public_key(record->dh_pub_key)
                                  .emaid(record->contract_emaid)
                                  .TakeAction();
                installed = action && action->Execute();
                if (action) {
                    // The error code decides what the element shows. The result of Execute goes
                    // only into the log line below.
                    outcome = InstallationOutcome(action->GetErrorType());
                }
            }
            m_logger.LogInfo() << "Install_Contract action execution: " << (installed ? "SUCCESSFULLY" : "FAILED");
            // Sets the element's state and raises the diagnosis. It can return true only for an
            // outcome without a diagnosis, which the starting value is not, so a true result also
            // means that the record exists and may be dereferenced below.
            result = Contract_SuccessfulInstallationCheck(outcome, contract);
            if (result) {
                // An installation that stands under its record shows its
                // contract's validity once the token can use it.
                contract->SetContractId(record->contract_emaid);
                // Must follow SetContractId: the call compares the token's EMAID with the
                // element's id, and with an old id it would remove the dates and the name instead
                // of filling them in.
                ShowUsableContract(contract, memoryIndex);
                // With a valid contract already there, the activation state is left alone, so a
                // second contract does not switch the feature back on if it was turned off in the
                // meantime.
                if (validBefore) {
                    m_logger.LogInfo() << "[Zorn_Mngr] A valid contract is already present inside TEE, no change on "
                                          "activation state necessary";
                } else {
                    m_logger.LogInfo() << "[Zorn_Mngr] Contract successfully installed, set PNC activation state to "
                                       << true;
                    m_general_handler->activatePlugAndCharge();
                    m_logger.LogInfo() << "[Zorn_Mngr] Contract successfully installed, storing PNC activation state "
                                          "to Persistence to activated";
                    // Kept in the key-value store as well as passed to the general handler above.
                    SaveData("activationState", "activated");
                }
                // Can be set without FactoryResetCheck, since a contract has just been installed.
                m_factory_reset_handler->SetIsFactoryDefault(false);
                m_logger.LogInfo() << "[Zorn_Mngr] Updated isFactoryDefault field from zorn reset element with value "
                                   << false;
            }
        }
    }
    // Reached after a failed installation too, because leftover records may have been carried out
    // either way. The contract is passed so that its element, which already shows its own outcome,
    // is left out.
    FollowLeftoverChanges(contract, false);
    // The response is removed whatever the outcome, so it serves a single attempt. This has to
    // stay last among the uses of the stored object.
    m_cdn->DeleteCertificate(stored->GetUuid());
    m_logger.LogInfo() << "[Zorn_Mngr] Deleted contract certificate from CDN - " << reference;
    return result;
}

// Builds all three actions first, then runs them in the order fragments, provisioning chain,
// signature, and stops at the first that fails. `ok` is written only on failure; on success it
// keeps the caller's value.
bool CZornManager::verifyContractData(bool& ok, const CertificateInstallationResData& data,
                                      std::shared_ptr<PncContractObject> contract, const std::uint8_t& memoryIndex) {
    // Stays generic when there is no record or when one of the actions could not be built.
    Outcome outcome = Outcome::CONTR_INST_FAILED_GENERIC;
    const auto& record = data.get_cert_inst_res_data();
    if (record) {
        const auto fragments = CCHAct_ContrValidateFragments::make()
                                   ->contr_memory_idx(memoryIndex)
                                   .fragments_data(data.build_fragments_data())
                                   .TakeAction();
        const auto chain = CCHAct_ContrValidateCrtProvServChain::make()
                               ->contr_memory_idx(memoryIndex)
                               .sa_provisioning_crt_chain(record->sa_prov_cert_chain)
                               .TakeAction();
        // The signature is checked against the first certificate of the provisioning chain, so the
        // record must hold at least one.
        const std::string& signer = record->sa_prov_cert_chain.front();
        const auto signature = CCHAct_ContrValidateSignature::make()
                                   ->contr_memory_idx(memoryIndex)
                                   .crt_data(std::vector<std::uint8_t>(signer.begin(), signer.end()))
                                   .sign_data(std::vector<std::uint8_t>(record->signature_value.begin(),
                                                                        record->signature_value.end()))
                                   .msg_tocmp(std::vector<std::uint8_t>(record->signed_info_exi.begin(),
                                                                        record->signed_info_exi.end()))
                                   .TakeAction();
        // If one action is missing, none is run: a partial check never counts as a pass.
        if (fragments && chain && signature) {
            if (!fragments->Execute()) {
                // A fragment failure has no outcome of its own, so its error code is not looked
                // at.
                outcome = Outcome::CONTR_INST_FAILED_GENERIC;
            } else if (!chain->Execute()) {
                const auto code = chain->GetErrorType();
                // Only codes 2 to 15 blame the chain. Code 1 or 16, for example, gives the generic
                // failure.
                outcome = code >= 2 && code <= 15 ? Outcome::CONTR_INST_FAILED_CPS_CHAIN : Outcome::CONTR_INST_FAILED_GENERIC;
            } else if (!signature->Execute()) {
                const auto code = signature->GetErrorType();
                // The range is narrower than for the chain: code 14 is generic here but would
                // blame the chain above. The two actions number their errors separately, so the
                // ranges cannot be shared.
                outcome = code >= 2 && code <= 13 ? Outcome::CONTR_INST_FAILED_SIGNATURE : Outcome::CONTR_INST_FAILED_GENERIC;
            } else {
                return true;
            }
        }
    }
    // Each outcome that gets here is a failure, so the call shows it on the element and returns
    // false into `ok`.
    ok = Contract_SuccessfulInstallationCheck(outcome, contract);
    m_logger.LogInfo() << "[Zorn_Mngr] Contract Installation failed";
    return false;
}

// Turns an outcome into the element's state and, for a failure, an active diagnosis. Both
// verifyContractData and ProcessContract report through it, but for one response only one of them
// does: ProcessContract calls it only after the verification has passed.
bool CZornManager::Contract_SuccessfulInstallationCheck(Outcome outcome, std::shared_ptr<PncContractObject> contract) {
    static const char* const kRefused =
        "[Zorn_Mngr] Contract_SuccessfulInstallationCheck error: some data is null or some set method failed!";
    // Without diagnostics nothing is shown at all, and even a completed installation is reported
    // as false.
    if (!contract || !m_diagnostics) {
        m_logger.LogInfo() << kRefused;
        return false;
    }
    const OutcomeEffect effect = EffectOf(outcome);
    // A setter that returns false still counts as success when the element already holds the
    // wanted state, as when a contract is installed into a slot that shows "present".
    const bool stateSet = contract->SetContractCertificateState(effect.state) ||
                          contract->GetContractCertificateState() == effect.state;
    // Comes before the test of stateSet, so a failure reaches the diagnosis even if the element
    // did not take the new state.
    if (effect.diagnosis != nullptr) {
        ((*m_diagnostics).*effect.diagnosis)(DiagInterface::ERROR_STATUS::ERROR_ACTIVE);
        return false;
    }
    if (!stateSet) {
        m_logger.LogInfo() << kRefused;
        return false;
    }
    return true;
}

// Copies the validity and the subject name of the token's contract into the element.
// ShowUsableContract calls it only after the EMAID has matched, so the id written here is the one
// the element already has.
void CZornManager::updateZornContractsFields(const std::string& emaid, const std::uint8_t& memoryIndex,
                                             std::shared_ptr<PncContractObject> contract) {
    contract->SetContractId(emaid);
    std::chrono::system_clock::time_point start;
    std::chrono::system_clock::time_point end;
    // When the token gives no validity period, the element keeps the dates and the name it had;
    // only the id has been written by then.
    if (!m_cch_mng->GetTeeObjPeriodValidity(start, end, pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE::E_ACET_Contract,
                                            memoryIndex)) {
        return;
    }
    contract->SetStartDate(timePoint_To_ZornDateTime(start));
    contract->SetExpirationDate(timePoint_To_ZornDateTime(end));
    std::string commonName;
    m_cch_mng->GetContract_SubjectCommonName(memoryIndex, commonName);
    // An empty name is not written, so the element keeps its earlier one.
    if (!commonName.empty()) {
        contract->SetContractName(commonName);
    }
}

// Goes through the contract elements of the server and refreshes those that show an installed
// contract. Without a server there is nothing to refresh.
void CZornManager::ShowUsableContracts() {
    const auto server = GetZornServer();
    if (!server) {
        return;
    }
    for (const auto& element : server->GetPlugAndChargeCertificateAdministrationPncContracts()->GetElements()) {
        const auto contract = std::dynamic_pointer_cast<PncContractObject>(element);
        // A one-character name is a slot, so "2" is looked up as slot 2, while longer names are
        // skipped. The size test also protects the access to the first character below.
        if (contract && contract->GetName().size() == 1 && contract->GetContractCertificateState() == "present") {
            ShowUsableContract(contract, static_cast<std::uint8_t>(contract->GetName()[0] - '0'));
            // Published whether the fields were filled in or removed, so clients also learn that a
            // validity is gone.
            server->Notify(contract);
        }
    }
}

// Compares the EMAID the token gives for the slot with the element's contractId. If the element
// holds id A while the token still has contract B in that slot, B's dates must not appear under A,
// so the fields are removed. The caller publishes the element.
void CZornManager::ShowUsableContract(const std::shared_ptr<PncContractObject>& contract, std::uint8_t slot) {
    std::string emaid;
    if (m_cch_mng && m_cch_mng->GetContract_Emaid(slot, emaid) && emaid == contract->GetContractId()) {
        updateZornContractsFields(emaid, slot, contract);
        return;
    }
    // Also reached when the certificate handler is missing or the slot gives no EMAID. The id and
    // the state stay, so a later call can still match the element and fill the fields in.
    contract->RemoveStartDate();
    contract->RemoveExpirationDate();
    contract->RemoveContractName();
}

// Returns the status text for the caller to show and does not get the element itself, only its
// name.
std::string CZornManager::DeleteContract(std::string name) {
    // Starts as the failure, so an action that was not built or did not succeed needs no branch of
    // its own.
    std::string result = "failedDeletionContr";
    m_logger.LogInfo() << "[Zorn_Mngr] Attempting Delete Contract Action";
    // Only a name of exactly one character stands for a slot. Any other length, an empty name
    // included, means that the token holds nothing to revoke.
    if (name.size() == 1) {
        auto action = CCHAct_RevocationData::make()
                          ->set_type(CCHAct_RevocationData::REVOCATION_DATA_TYPE::E_RDT_OneContract)
                          .elem_idx(static_cast<std::uint8_t>(name[0] - '0'))
                          .TakeAction();
        if (action && action->Execute()) {
            result = "successful";
            m_logger.LogInfo() << "[Zorn_Mngr] Contract was deleted. Checking if we are in factory_default state.";
            // Has to follow the revocation, because it looks at what is still installed: removing
            // the last contract can bring back the factory default.
            FactoryResetCheck();
        }
    } else {
        result = "successful";
        m_logger.LogInfo() << "[Zorn_Mngr] This contract was not installed. Delete status set to successful.";
    }
    if (result == "failedDeletionContr") {
        // Without diagnostics only the error line is written; the failed result is returned all
        // the same.
        if (auto* diag = Diag("DeleteContract")) {
            diag->SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex(
                DiagInterface::ERROR_STATUS::ERROR_ACTIVE);
        }
        m_logger.LogInfo() << "[Zorn_Mngr] Failed to delete contrct.";
    }
    return result;
}

}  // namespace pnc::pnc_zorn::mngr

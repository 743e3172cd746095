/*
 * Installs the root CA certificates of a signed container into the token, in two stages inside one
 * token connection. The first stage checks the signer's certificates, the signature over the
 * container and the path to the trust anchor roots. The second checks the new roots, stores them
 * under staging labels, records one change over every V2G and PE slot and carries it out. Both
 * stages share the `reported` flag, and the second reports its specific code before the first adds
 * its general one. A replacement that has begun but not finished counts as success, because its
 * record stays for a later completion.
 */
#include "certificate_handler/CCH_DAV_Certificates.h"

#include <botan/pk_keys.h>
#include <botan/x509cert.h>

#include <forward_list>
#include <memory>
#include <utility>

#include "certificate_handler/CCHAct_InstallRootCACrtContainer.h"
#include "certificate_handler/CCH_DAV_TrustAnchorPath.h"
#include "common/RootCaContainerIdKey.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeBacklog.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using pnc_contr_certif_act::CCHAct_InstallRootCACrtContainer;
using pnc_utilities::cryptolib_objects::CRYPTO_HASH_ALGORITHM;
using Store = pnc_contr_certif_intf::CCH_ImplementationInterface;
using Codes = CCHAct_InstallRootCACrtContainer;
using Kind = pnc_common::TokenChange::Kind;

CCH_DAV_Certificates::CCH_DAV_Certificates(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store,
                                           TokenChangeRecordsPtr records)
    : m_crypto_wrapper(std::move(crypto_wrapper)),
      m_credential_store(std::move(credential_store)),
      m_records(std::move(records)),
      m_logger(ara::log::CreateLogger("DAVC", "CCH DAV Certificates")) {}

bool CCH_DAV_Certificates::ExecuteCertificatesAction(CCHAct_InstallRootCACrtContainer& action) {
    m_logger.LogInfo() << "CCH_DAV_Certificates::ExecuteCertificatesAction rcacc call";
    const platform::WriteFaultPoint::Change change;
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        bool reported = false;
        std::forward_list<pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID> trust_roots;
        if (!m_credential_store->GetAvailableITA_CARootCertificates_Id(trust_roots)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_ITA_CRT_NOT_AVAILABLE);
        }
        std::vector<Botan::X509_Certificate> leaves;
        // An empty result is refused as well, because the signer key below is taken from the first
        // element.
        if (!m_crypto_wrapper->BuildX509CrtFromDataSource(action.GetLeafChain(), leaves) || leaves.empty()) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_LEAF_CRT_TO_X509_FAILED);
        }
        if (!m_crypto_wrapper->CheckX509CrtValidity(leaves)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_LEAF_CRT_VALIDITY_CHECK_FAILED);
        }
        std::unique_ptr<Botan::Public_Key> signer_key;
        // Loading the key can throw. The pointer then stays null, and the test below reports the
        // signature code without dereferencing it.
        try {
            signer_key = leaves.front().load_subject_public_key();
        } catch (...) {
        }
        // The signature is expected in the IEEE 1363 form: the numbers r and s at fixed width one
        // after the other, for example 32 and 32 octets on a 256-bit curve, and not as a DER
        // structure.
        if (!signer_key ||
            !m_crypto_wrapper->SignatureValidation(*signer_key, action.GetSignedMessage(), action.GetSignature(),
                                                   CRYPTO_HASH_ALGORITHM::E_HASH_EMSA1_SHA256, Botan::IEEE_1363)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_SIGNATURE_VALIDATION_FAILED);
        }
        // The signature shows only that the holder of the leaf key signed the container. This
        // check ties the leaf to the trust anchor roots, so both must pass before the installation
        // starts.
        if (!ValidateAgainstTrustAnchorRoots(*m_crypto_wrapper, *m_credential_store, trust_roots, leaves)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_LEAF_CRT_PATH_VALIDATION_FAILED);
        }
        if (!ExecuteCertificatesActionPart_CertificatesInstallation(action, reported)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_CRT_INSTALLATION_FUNC_CALL_FAILED);
        }
        m_credential_store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_RootCACertificates);
        return true;
    });
}

bool CCH_DAV_Certificates::ExecuteCertificatesActionPart_CertificatesInstallation(
    CCHAct_InstallRootCACrtContainer& action, bool& reported) {
    std::vector<Botan::X509_Certificate> v2g_roots;
    std::vector<Botan::X509_Certificate> pe_roots;
    // Both lists are converted and checked before any new root is staged, so one bad root in
    // either list stops the whole container.
    if (!m_crypto_wrapper->BuildX509CrtFromDataSource(action.GetV2GRoots(), v2g_roots)) {
        return ReportOnce(action, reported, Codes::ACT_ERROR_V2G_CRT_TO_X509_FAILED);
    }
    if (!m_crypto_wrapper->BuildX509CrtFromDataSource(action.GetPERoots(), pe_roots)) {
        return ReportOnce(action, reported, Codes::ACT_ERROR_PE_CRT_TO_X509_FAILED);
    }
    if (!m_crypto_wrapper->CheckX509CrtValidity(v2g_roots)) {
        return ReportOnce(action, reported, Codes::ACT_ERROR_V2G_CRT_VALIDITY_CHECK_FAILED);
    }
    if (!m_crypto_wrapper->CheckX509CrtValidity(pe_roots)) {
        return ReportOnce(action, reported, Codes::ACT_ERROR_PE_CRT_VALIDITY_CHECK_FAILED);
    }
    std::forward_list<std::string> v2g_labels;
    std::forward_list<std::string> pe_labels;
    if (!m_credential_store->GetAllTEE_ElementLabels_byCategory(pnc_utilities::E_ACET_V2GRootCA, v2g_labels) ||
        !m_credential_store->GetAllTEE_ElementLabels_byCategory(pnc_utilities::E_ACET_PERootCA, pe_labels)) {
        return ReportOnce(action, reported, Codes::ACT_ERROR_LOGISTIC_TYPE);
    }
    std::vector<std::string> all_labels(v2g_labels.begin(), v2g_labels.end());
    all_labels.insert(all_labels.end(), pe_labels.begin(), pe_labels.end());
    // This has to come before the staging labels are emptied below. A replacement left unfinished
    // earlier still needs its staged roots, and removing them first would leave its record with
    // nothing to install.
    if (!ClearBacklog(*m_crypto_wrapper, *m_credential_store, m_records,
                      CredentialObjects::RootCaSlots(*m_credential_store))) {
        return ReportOnce(action, reported, Codes::ACT_ERROR_INTERNAL_IMPL_NULL);
    }

    // The new roots wait under staging labels until every slot's old root
    // has gone; a power loss before the record costs nothing installed.
    const struct Group {
        const std::vector<Botan::X509_Certificate>& roots;
        const std::forward_list<std::string>& labels;
        Codes::ACT_ERROR_INSTALL_CARCC removal_code;
        Codes::ACT_ERROR_INSTALL_CARCC installation_code;
    } groups[] = {
        {v2g_roots, v2g_labels, Codes::ACT_ERROR_REMOVE_OLD_V2G_CRT_TO_X509_FAILED,
         Codes::ACT_ERROR_V2G_INSTALLATION_FAILED},
        {pe_roots, pe_labels, Codes::ACT_ERROR_REMOVE_OLD_PE_CRT_TO_X509_FAILED,
         Codes::ACT_ERROR_PE_INSTALLATION_FAILED},
    };
    std::forward_list<std::string> staging_labels;
    // The staging labels of all slots are collected, not just of those the new container fills. If
    // an earlier attempt left five staged roots and this container brings two, the other three go
    // as well.
    for (const auto& label : all_labels) {
        staging_labels.push_front(pnc_common::TokenChange::StagingLabel(label));
    }
    // Used from the staging until the record stands. Up to then this replacement has removed no
    // old root, so dropping the staged ones is enough to undo it.
    const auto fail = [&](std::uint8_t code) {
        m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel(staging_labels);
        return ReportOnce(action, reported, code);
    };
    if (!m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel(staging_labels)) {
        return ReportOnce(action, reported, Codes::ACT_ERROR_REMOVE_OLD_V2G_CRT_TO_X509_FAILED);
    }
    pnc_common::TokenChange change(*m_crypto_wrapper, m_records, "root CA container");
    for (const auto& group : groups) {
        std::forward_list<std::string> staged;
        auto label = group.labels.begin();
        // Roots and labels are paired by position. With labels A, B and C and two roots, A and B
        // are promoted from their staging labels and C is marked for removal.
        for (std::size_t slot = 0; label != group.labels.end(); ++slot, ++label) {
            if (slot < group.roots.size()) {
                staged.push_front(pnc_common::TokenChange::StagingLabel(*label));
                change.Promote(Kind::Certificate, *label, group.removal_code, group.installation_code);
            } else {
                // Slots beyond the container's count stay empty.
                change.Remove(Kind::Certificate, *label, group.removal_code);
            }
        }
        // push_front collected the labels backwards, in the example B before A. They are turned
        // round to line up with `group.roots` again; otherwise a root would be stored under
        // another slot's label.
        staged.reverse();
        if (!group.roots.empty() && !m_crypto_wrapper->InstallCARootCertififcates(group.roots, staged)) {
            return fail(group.installation_code);
        }
    }
    // The id belongs to the same change as the roots, so that the two are replaced together. An
    // empty id adds no step to the change.
    if (!action.GetContainerId().empty()) {
        change.SetValue(pnc_utilities::kRootCaContainerIdKey, ara::per::KvsType(action.GetContainerId()));
    }
    if (!change.Record()) {
        m_logger.LogInfo() << "CCH_DAV_Certificates::ExecuteCertificatesActionPart_CertificatesInstallation "
                              "the replacement of the root CAs cannot be recorded";
        return fail(Codes::ACT_ERROR_INTERNAL_IMPL_NULL);
    }
    std::uint8_t failed_code = 0;
    const auto outcome = change.Complete(failed_code);
    if (outcome == pnc_common::TokenChange::Outcome::Done) {
        return true;
    }
    // An unfinished replacement stands and keeps its staged roots for its
    // completion.
    if (outcome == pnc_common::TokenChange::Outcome::NotBegun) {
        ReportOnce(action, reported, failed_code);
        m_crypto_wrapper->RemoveListOfCrtX509FromStore_ByLabel(staging_labels);
    }
    // Reached when the change is not done, whether it has begun or not. After a finished one the
    // caller refreshes the view itself.
    m_credential_store->SM_PNC_CCH_RefreshDataType(Store::E_PADBT_RootCACertificates);
    return outcome != pnc_common::TokenChange::Outcome::NotBegun;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis

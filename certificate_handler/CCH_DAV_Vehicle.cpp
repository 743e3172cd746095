/*
 * Makes the vehicle's temporary key pair and signing request, signs with the ECU key, and installs
 * the certificate issued for the pending request. Each action runs as a lambda inside
 * RunWithTokenConnection and leaves its error code in the action object. Request and installation
 * form a pair: the first leaves a temporary private key in the token, the second accepts a
 * certificate for that key and retires the previous certificate and key. Both clear recorded
 * leftovers before they read labels, and rebuild the store's view once the vehicle elements may
 * have changed, because the next action finds its elements through that view.
 */
#include "certificate_handler/CCH_DAV_Vehicle.h"

#include <botan/x509cert.h>

#include <forward_list>
#include <utility>
#include <vector>

#include "certificate_handler/CCHAct_CreateVehicleCSR.h"
#include "certificate_handler/CCHAct_InstallVehicleCertificate.h"
#include "certificate_handler/CCHAct_SignMsgWith_ECU_PK.h"
#include "certificate_handler/CCH_DAV_TrustAnchorPath.h"
#include "certificate_handler/CredentialObjects.h"
#include "crypto/TokenChange.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/log/Logging.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis {

using namespace pnc_contr_certif_act;

namespace {

// Store key ids of the vehicle elements (category 5).
constexpr std::uint8_t kCertificate = 1;
constexpr std::uint8_t kPrivateKey = 2;
// Ids 3 to 5 belong to the pending request: creating a request makes the pair 4 and 5, and
// installing checks the certificate against key 4 and stores it under the label of 3.
constexpr std::uint8_t kTempCertificate = 3;
constexpr std::uint8_t kTempPrivateKey = 4;
constexpr std::uint8_t kTempPublicKey = 5;

}  // namespace

CCH_DAV_Vehicle::CCH_DAV_Vehicle(CryptoWrapperPtr crypto_wrapper, CredentialStorePtr credential_store,
                                 TokenChangeRecordsPtr records)
    : m_crypto_wrapper(std::move(crypto_wrapper)),
      m_credential_store(std::move(credential_store)),
      m_records(std::move(records)),
      m_logger(ara::log::CreateLogger("DAVC", "CCH DAV Vehicle")) {}

// Works in two phases. Labels and presence of the five elements are read first, so a store that
// cannot answer ends the request before the temporary elements are touched; then the old temporary
// elements are removed and the new pair and request are made. The previous certificate and private
// key are queried but not removed, so the vehicle keeps its working pair while the request is
// pending.
bool CCH_DAV_Vehicle::ExecuteVehicleAction(CCHAct_CreateVehicleCSR& action) {
    m_logger.LogInfo() << "CCH_DAV_Vehicle::ExecuteVehicleAction create vehicle CSR call";
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        using Codes = CCHAct_CreateVehicleCSR;
        bool reported = false;
        // A standing certificate swap has the temporary public key's label among its removals.
        // Carried out after this request instead of before it, it could delete the key made below.
        if (!ClearBacklog()) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_INTERNAL_IMPL_NULL);
        }
        VehicleLabels labels;
        // One row per element: where its label goes and which code reports a failure of either
        // query. The rows point into `labels`, which must therefore outlive the table and stay
        // where it is.
        const struct {
            std::uint8_t key_id;
            std::string* label;
            Codes::ACT_ERROR_CREATE_VEH_CSR label_code;
            Codes::ACT_ERROR_CREATE_VEH_CSR presence_code;
        } elements[] = {
            {kCertificate, &labels.certificate, Codes::ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_CERTIFICATE_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_PREVIOUS_CERTIFICATE_FAILED},
            {kPrivateKey, &labels.private_key, Codes::ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_PRIVATE_KEY_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_PREVIOUS_PRIVATE_KEY_FAILED},
            {kTempCertificate, &labels.temp_certificate, Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_CERTIFICATE_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_TEMP_CERTIFICATE_FAILED},
            {kTempPrivateKey, &labels.temp_private_key, Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_PRIVATE_KEY_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_TEMP_PRIVATE_KEY_FAILED},
            {kTempPublicKey, &labels.temp_public_key, Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_PUBLIC_KEY_FAILED,
             Codes::ACT_ERROR_CHECK_EXIST_TEMP_PUBLIC_KEY_FAILED},
        };
        for (const auto& element : elements) {
            if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_Vehicle, element.key_id,
                                                                *element.label, 0)) {
                return ReportOnce(action, reported, element.label_code);
            }
        }
        // The value of `present` is not used, only whether the store could answer. A missing
        // temporary element is normal, for instance on the first request, and the removals below
        // take an absent object as done.
        for (const auto& element : elements) {
            bool present = false;
            if (!m_credential_store->TEE_ExistElementByKeyId(pnc_utilities::E_ACET_Vehicle, element.key_id, present,
                                                             0)) {
                return ReportOnce(action, reported, element.presence_code);
            }
        }
        // From here on the token changes.
        const auto fail = [&](Codes::ACT_ERROR_CREATE_VEH_CSR code) {
            // Every failure after this point has to leave through this lambda: some temporary
            // elements may already be gone while the store's view still shows them.
            ReportOnce(action, reported, code);
            RebuildVehicleView(*m_credential_store);
            return false;
        };
        // The three temporary labels must be free before the new pair is created under two of
        // them. The certificate goes as well, because an installation refuses to start while a
        // temporary certificate is present.
        if (!m_crypto_wrapper->RemoveCrtX509FromStore(labels.temp_certificate)) {
            return fail(Codes::ACT_ERROR_REMOVING_TEMP_CERTIFICATE_FAILED);
        }
        if (!m_crypto_wrapper->RemovePrivateKeyFromStore(labels.temp_private_key)) {
            return fail(Codes::ACT_ERROR_REMOVING_TEMP_PRIVATE_KEY_FAILED);
        }
        if (!m_crypto_wrapper->RemovePublicKeyFromStore(labels.temp_public_key)) {
            return fail(Codes::ACT_ERROR_REMOVING_TEMP_PUBLIC_KEY_FAILED);
        }
        if (!m_crypto_wrapper->CreateNewPKeyPair(labels.temp_private_key, labels.temp_public_key)) {
            return fail(Codes::ACT_ERROR_TEMP_NEW_PK_PAIR_CREATION_FAILED);
        }
        // When this fails, the fresh key pair stays in the token without a request; the next call
        // removes it with the steps above.
        if (!m_crypto_wrapper->CreateVehicleCSR(action.GetOptions(), labels.temp_private_key, labels.temp_public_key,
                                                action.CsrData())) {
            return fail(Codes::ACT_ERROR_CSR_CREATION_FAILED);
        }
        // The request is stored once handed on: its key pair must outlast a
        // power loss first, or the stored request would be for a lost key.
        platform::SoftHsmTokenStore::Sync();
        RebuildVehicleView(*m_credential_store);
        return true;
    });
}

// Uses the ECU key of the initial trust anchor, not a vehicle element. Each failure sets its code
// and returns at once, so no `reported` flag is needed here.
bool CCH_DAV_Vehicle::ExecuteVehicleAction(CCHAct_SignMsgWith_ECU_PK& action) {
    m_logger.LogInfo() << "CCH_DAV_Vehicle::ExecuteVehicleAction sign msg with ECU PK call";
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        using Codes = CCHAct_SignMsgWith_ECU_PK;
        bool present = false;
        if (!m_credential_store->TEE_ExistElementByKeyId(pnc_utilities::E_ACET_InitTrustAnchor,
                                                         pnc_utilities::E_ITA_KEY_ID_ECU_PK, present, 0)) {
            action.SetErrorType(Codes::ACT_ERROR_CHECK_PROCESS_EXIST_ECU_PK_FAILED);
            return false;
        }
        // A query that works but finds no key gets its own code: the answer true with `present`
        // false ends in ACT_ERROR_ECU_PK_MISSING, a failed query in the code above.
        if (!present) {
            action.SetErrorType(Codes::ACT_ERROR_ECU_PK_MISSING);
            return false;
        }
        std::string label;
        if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_InitTrustAnchor,
                                                            pnc_utilities::E_ITA_KEY_ID_ECU_PK, label, 0)) {
            action.SetErrorType(Codes::ACT_ERROR_RETRIEVE_LABEL_ECU_PK_FAILED);
            return false;
        }
        if (!m_crypto_wrapper->SignData(action.MessageBuffer(), label, true)) {
            action.SetErrorType(Codes::ACT_ERROR_CRYPTOLIB_SIGN_PROCESS_FAILED);
            return false;
        }
        return true;
    });
}

// Apart from the backlog, the steps up to the staging only read: the chain is unpacked and
// checked, then the pending key and the free temporary certificate label are confirmed. A refusal
// in that stretch leaves the installed pair as it was. Then the certificate is staged, and the
// helper swaps it in under a recorded change.
bool CCH_DAV_Vehicle::ExecuteVehicleAction(CCHAct_InstallVehicleCertificate& action) {
    m_logger.LogInfo() << "CCH_DAV_Vehicle::ExecuteVehicleAction Install Vehicle crt call";
    // Declared outside the lambda, so that it spans the whole installation, including the opening
    // and closing of the token connection.
    const platform::WriteFaultPoint::Change change;
    return RunWithTokenConnection(m_crypto_wrapper, m_credential_store, action, [&] {
        using Codes = CCHAct_InstallVehicleCertificate;
        bool reported = false;
        if (!ClearBacklog()) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_INTERNAL_IMPL_NULL);
        }
        std::forward_list<pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID> trust_roots;
        if (!m_credential_store->GetAvailableITA_CARootCertificates_Id(trust_roots)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_ITA_CRT_NOT_AVAILABLE);
        }
        std::vector<Botan::X509_Certificate> chain;
        // An empty chain is refused even if the extraction reports success, because chain.front()
        // is read below as the vehicle's own certificate.
        if (!m_crypto_wrapper->ExtractPKCS7CertificateChain(action.GetCertificateChain(), chain) || chain.empty()) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_EXTRACT_PKCS7_CRT_CHAIN_FAILED);
        }
        if (!m_crypto_wrapper->CheckX509CrtValidity(chain)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_LEAF_CRT_VALIDITY_CHECK_FAILED);
        }
        // The count must match exactly: with 3 expected, a chain of 2 and a chain of 4 are both
        // refused.
        if (chain.size() != action.GetExpectedCount()) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_LEAF_CRT_WRONG_COUNT);
        }
        if (!ValidateAgainstTrustAnchorRoots(*m_crypto_wrapper, *m_credential_store, trust_roots, chain)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_LEAF_CRT_PATH_VALIDATION_FAILED);
        }
        bool present = false;
        if (!m_credential_store->TEE_ExistElementByKeyId(pnc_utilities::E_ACET_Vehicle, kTempPrivateKey, present, 0)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_CHECK_EXIST_TEMP_PRIVATE_KEY_FAILED);
        }
        // Without a temporary private key there is no pending request, and so nothing the
        // certificate could belong to.
        if (!present) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_CHECK_TEMP_PRIVATE_KEY_NOT_EXIST);
        }
        // Only the labels of the temporary private key and the temporary certificate are filled
        // in; the other three members stay empty and must not be used here.
        VehicleLabels labels;
        if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_Vehicle, kTempPrivateKey,
                                                            labels.temp_private_key, 0)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_PRIVATE_KEY_FAILED);
        }
        if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_Vehicle, kTempCertificate,
                                                            labels.temp_certificate, 0)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_CERTIFICATE_FAILED);
        }
        // `present` still holds true from the private key check, so its value counts only after
        // this call has succeeded.
        if (!m_credential_store->TEE_ExistElementByKeyId(pnc_utilities::E_ACET_Vehicle, kTempCertificate, present, 0)) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_CHECK_EXIST_TEMP_CERTIFICATE_FAILED);
        }
        // The new certificate is to take exactly this label at the end of the swap, so an object
        // already there stops the installation. Creating a new request removes it.
        if (present) {
            return ReportOnce(action, reported, Codes::ACT_ERROR_ALREADY_EXIST_TEMP_CERTIFICATE_GARBAGE);
        }
        // A validly chained certificate for another key (one issued for an
        // earlier request, say) must not replace the working pair.
        if (!m_crypto_wrapper->VerifyPublicContractKey(chain.front(), labels.temp_private_key)) {
            m_logger.LogInfo() << "CCH_DAV_Vehicle::ExecuteVehicleAction Install Vehicle crt: the certificate is "
                                  "not for the pending key "
                               << labels.temp_private_key;
            return ReportOnce(action, reported, Codes::ACT_ERROR_INVALID_INPUT_DATA);
        }
        // The new certificate waits under a staging label until the old
        // elements have gone.
        const std::string staged = pnc_common::TokenChange::StagingLabel(labels.temp_certificate);
        // The staging label is emptied first, since an interrupted installation may have left a
        // certificate there. If adding fails, it is emptied again so that nothing half-installed
        // remains.
        if (!m_crypto_wrapper->RemoveCrtX509FromStore(staged) ||
            !m_crypto_wrapper->AddNewCrtX509ToStore(chain.front(), staged, "")) {
            m_crypto_wrapper->RemoveCrtX509FromStore(staged);
            return ReportOnce(action, reported, Codes::ACT_ERROR_TEE_INSTALL_NEW_VEH_CERTIFICATE_FAILED);
        }
        using Outcome = pnc_common::TokenChange::Outcome;
        // `reported` goes along by reference, so the helper and this lambda report through one
        // flag: the helper names the precise step, and the general code in the return below comes
        // after it.
        const Outcome outcome =
            ExecuteVehicleActionPart_RemoveOldAndTempVehElements(action, reported, labels.temp_certificate);
        // The working pair is whole when the swap has not begun; an
        // unfinished one stands and keeps the staged certificate for its
        // completion.
        if (outcome == Outcome::NotBegun) {
            m_crypto_wrapper->RemoveCrtX509FromStore(staged);
        }
        // Also after a failed removal: the view must follow the token.
        RebuildVehicleView(*m_credential_store);
        // Anything but NotBegun is answered as installed, even if the swap stopped halfway: its
        // record stands, and the remaining steps are carried out later. Reporting a failure then
        // would contradict what the token ends up with.
        return outcome != Outcome::NotBegun ||
               ReportOnce(action, reported, Codes::ACT_ERROR_REMOVE_OLD_TEMP_VEH_DATA_FUNC_CALL_FAILED);
    });
}

// Reads all it needs from the store first, then gathers the steps, records them and lets them run.
// Whatever fails before the steps run therefore gives NotBegun, which tells the caller that the
// old pair is intact and the staged certificate can be dropped.
pnc_common::TokenChange::Outcome CCH_DAV_Vehicle::ExecuteVehicleActionPart_RemoveOldAndTempVehElements(
    CCHAct_InstallVehicleCertificate& action, bool& reported, const std::string& temp_certificate) {
    using Codes = CCHAct_InstallVehicleCertificate;
    using Kind = pnc_common::TokenChange::Kind;
    using Outcome = pnc_common::TokenChange::Outcome;
    // One element to remove, with the codes for its three possible failures. `label` starts empty
    // and is filled from the store before the steps are gathered.
    struct Element {
        std::uint8_t key_id;
        Codes::ACT_ERROR_INSTALL_VEH_CRT presence_code;
        Codes::ACT_ERROR_INSTALL_VEH_CRT label_code;
        Kind kind;
        Codes::ACT_ERROR_INSTALL_VEH_CRT removal_code;
        std::string label;
    };
    // The temporary private key is deliberately not in this list: it is the key the new
    // certificate was issued for and must survive the swap. The order of the rows is the order in
    // which the removals are added to the change.
    std::vector<Element> elements = {
        {kCertificate, Codes::ACT_ERROR_CHECK_EXIST_PREVIOUS_CERTIFICATE_FAILED,
         Codes::ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_CERTIFICATE_FAILED, Kind::Certificate,
         Codes::ACT_ERROR_REMOVING_PREVIOUS_CERTIFICATE_FAILED, ""},
        {kPrivateKey, Codes::ACT_ERROR_CHECK_EXIST_PREVIOUS_PRIVATE_KEY_FAILED,
         Codes::ACT_ERROR_RETRIEVE_LABEL_PREVIOUS_PRIVATE_KEY_FAILED, Kind::PrivateKey,
         Codes::ACT_ERROR_REMOVING_PREVIOUS_PRIVATE_KEY_FAILED, ""},
        {kTempPublicKey, Codes::ACT_ERROR_CHECK_EXIST_TEMP_PUBLIC_KEY_FAILED,
         Codes::ACT_ERROR_RETRIEVE_LABEL_TEMP_PUBLIC_KEY_FAILED, Kind::PublicKey,
         Codes::ACT_ERROR_REMOVING_TEMP_PUBLIC_KEY_FAILED, ""},
    };
    // As in the creation of a request, only a failed query matters here, not whether the element
    // is present.
    for (const auto& element : elements) {
        bool present = false;
        if (!m_credential_store->TEE_ExistElementByKeyId(pnc_utilities::E_ACET_Vehicle, element.key_id, present, 0)) {
            ReportOnce(action, reported, element.presence_code);
            return Outcome::NotBegun;
        }
    }
    // Not const, unlike the loops around it, because the labels are written into the rows.
    for (auto& element : elements) {
        if (!m_credential_store->TEE_GetElementLabelByKeyId(pnc_utilities::E_ACET_Vehicle, element.key_id,
                                                            element.label, 0)) {
            ReportOnce(action, reported, element.label_code);
            return Outcome::NotBegun;
        }
    }
    // By label whatever the view says: an absent object is no failure. The
    // staged certificate takes the temporary certificate's label last; the
    // swap is recorded, so that a power loss during it is completed at the
    // next start.
    pnc_common::TokenChange change(*m_crypto_wrapper, m_records, kChangeName);
    // The steps are only gathered here. Each carries the code that is to come back through
    // `failed_code` if it is the one that fails.
    for (const auto& element : elements) {
        change.Remove(element.kind, element.label, element.removal_code);
    }
    change.Promote(Kind::Certificate, temp_certificate,
                   Codes::ACT_ERROR_TEE_INSTALL_NEW_VEH_CERTIFICATE_FAILED,
                   Codes::ACT_ERROR_TEE_INSTALL_NEW_VEH_CERTIFICATE_FAILED);
    // Has to precede Complete: without a record, a power loss between the removals would leave
    // neither the old pair nor anything to finish the swap from.
    if (!change.Record()) {
        m_logger.LogInfo() << "CCH_DAV_Vehicle::ExecuteVehicleAction Install Vehicle crt: the swap cannot be recorded";
        ReportOnce(action, reported, Codes::ACT_ERROR_INTERNAL_IMPL_NULL);
        return Outcome::NotBegun;
    }
    std::uint8_t failed_code = 0;
    const Outcome outcome = change.Complete(failed_code);
    // Only a swap that did not begin is a failure for the action. For one that stopped later
    // `failed_code` is not passed on, since the installation stands under its record.
    if (outcome == Outcome::NotBegun) {
        ReportOnce(action, reported, failed_code);
    }
    return outcome;
}

// The call is qualified because inside the class the plain name finds this member, which takes no
// arguments. Handing over only the vehicle objects limits the work to records about vehicle data.
bool CCH_DAV_Vehicle::ClearBacklog() {
    return pnc_contr_certif_vis::ClearBacklog(*m_crypto_wrapper, *m_credential_store, m_records,
                                              CredentialObjects::VehicleData(*m_credential_store));
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_vis

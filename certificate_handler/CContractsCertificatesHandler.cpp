/*
 * Puts the credential store, the crypto wrapper and the token change records behind the interfaces
 * of the state machine, the manager and the authentication timer. Plain queries go to the store's
 * view; those on contracts and vehicle data first ask Taken(), so that what a standing removal
 * record has claimed counts as gone although the view may still show it. Reads of certificate
 * attributes open a token connection of their own. The factory reset and the completion of
 * standing changes hold the action proxy's exclusive lock, so that no action runs between their
 * steps.
 */
#include "certificate_handler/CContractsCertificatesHandler.h"

#include <utility>

#include "certificate_handler/CCHActBuilder_RevocationData.h"
#include "certificate_handler/CCHAct_RevocationData.h"
#include "certificate_handler/CCHProxyActionsVisitor.h"
#include "certificate_handler/CCH_DAV_TokenWork.h"
#include "certificate_handler/CCH_DAV_Vehicle.h"
#include "certificate_handler/CCH_ActionLimits.h"
#include "certificate_handler/CredentialObjects.h"
#include "common/CommonRoutineActionType.h"
#include "crypto/TeeConnectionScope.h"
#include "crypto/TokenChange.h"
#include "crypto/TokenChangeInProgress.h"
#include "platform/faults/WriteFaultPoint.h"
#include "platform/log/Logging.h"
#include "platform/log/RepeatedTry.h"
#include "platform/pkcs11/SoftHsmTokenLock.h"

namespace pnc::pnc_service::pnc_contr_certif {
namespace {

using pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE;
using pnc::pnc_utilities::ECertificateEnvironmetType;
using pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID;
using pnc::pnc_utilities::cryptolib_objects::REVOCATION_DATA_TYPE;
using pnc_contr_certif_impl_botan_nuva::TeeConnectionScope;
using RefreshGroup = pnc_contr_certif_intf::CCH_ImplementationInterface::EPncAuthenticationDataBaseType;

// Names the reset's record, its in-progress mark and its lookup in StandingFactoryReset. With
// another text, a record already stored under this one would no longer be found, and the reset it
// stands for would go unnoticed here.
const char* const kFactoryReset = "factory reset";

}  // namespace

// The store is used at once and must not be null, whereas the timer, the crypto wrapper and the
// records may be absent: the methods that need them test for that. The data are built and checked
// before they are first refreshed.
CContractsCertificatesHandler::CContractsCertificatesHandler(CryptoWrapper crypto, CredentialStore store,
                                                             TimerSubject timer, ChangeRecords records)
    : m_auth_timer(std::move(timer)),
      m_impl(std::move(store)),
      m_crypto(std::move(crypto)),
      m_records(std::move(records)),
      m_logger(ara::log::CreateLogger("CMNG", "Contracts Certificates Handler - Interface Manager")) {
    BuildAndCheckDataRef();
    RefreshDataRef();
    m_impl->ResetAuthenticationInterrogationManagementX();
    // Only noted here; nothing is subscribed until RegisterObserver is called. Start is left out
    // because Update ignores it.
    m_timer_events = {EAuthTimerEventType::E_AuthTimerEvent_Timeout, EAuthTimerEventType::E_AuthTimerEvent_Stop};
}

void CContractsCertificatesHandler::RegisterObserver() {
    if (!m_auth_timer) {
        m_logger.LogInfo() << "CContractsCertificatesHandler::RegisterObserver - FAILED";
        return;
    }
    // The timer must never destroy the handler: the pointer owns nothing.
    const std::shared_ptr<IAuthenticationTimerObserver> self(static_cast<IAuthenticationTimerObserver*>(this),
                                                             [](IAuthenticationTimerObserver*) {});
    for (const auto event : m_timer_events) {
        m_auth_timer->RegisterObserver(event, self);
    }
}

// Refreshes the trust anchor ahead of the other groups, the same order in which
// BuildAndCheckDataRef builds them.
void CContractsCertificatesHandler::RefreshDataRef() {
    m_impl->RefreshData_InitTrustAnchor();
    m_impl->RefreshData_CertificatesX(true);
    m_impl->RefreshData_ContractsX(false);
    m_impl->RefreshData_VehicleCrt(false);
}

void CContractsCertificatesHandler::BuildAndCheckDataRef() {
    m_impl->BuildAndCheck_InitTrustAnchor();
    m_impl->BuildAndCheck_CertificatesX();
    m_impl->BuildAndCheck_ContractsX();
    m_impl->BuildAndCheck_VehicleData();
}

bool CContractsCertificatesHandler::ResetAuthenticationDataRef() {
    return m_impl->ResetAuthenticationInterrogationManagementX();
}

std::uint8_t CContractsCertificatesHandler::GetSlotBitIndexes_UInt8(ECertificateEnvironmetType&& env_type) const {
    return m_impl->GetSlotBitIndexes_UInt8_impl(std::move(env_type));
}

std::bitset<8> CContractsCertificatesHandler::GetSlotBitIndexes_bitset(ECertificateEnvironmetType&& env_type) const {
    return m_impl->GetSlotBitIndexes_bitset_impl(std::move(env_type));
}

std::vector<std::uint8_t> CContractsCertificatesHandler::GetCertificateHashValue_V2G(
    pnc::pnc_utilities::ECertificateSlotIdx_V2G&& index) const {
    return m_impl->GetCertificateHashValue_V2G_impl(std::move(index));
}

std::vector<std::uint8_t> CContractsCertificatesHandler::GetCertificateHashValue_PE(
    pnc::pnc_utilities::ECertificateSlotIdx_PE&& index) const {
    return m_impl->GetCertificateHashValue_PE_impl(std::move(index));
}

bool CContractsCertificatesHandler::MarkNextCertificateToSend() { return m_impl->MarkNextCertificateToSend_impl(); }

bool CContractsCertificatesHandler::MarkFirstCertificateToSend() { return m_impl->MarkFirstCertificateToSend_impl(); }

bool CContractsCertificatesHandler::ExistCertificateMarkedToSend() const {
    return m_impl->ExistCertificateMarkedToSend_impl();
}

bool CContractsCertificatesHandler::CertificateMarkedToSend_IsLastOne() const {
    return m_impl->CertificateMarkedToSend_IsLastOne_impl();
}

bool CContractsCertificatesHandler::GetMarkedCertificate_IdxPos_1_10(std::uint8_t& position) const {
    return m_impl->GetMarkedCertificate_IdxPos_1_10_impl(position);
}

bool CContractsCertificatesHandler::GetMarkedCertificate_ByteRawData(std::vector<std::uint8_t>& der) const {
    return m_impl->GetMarkedCertificate_ByteRawData_impl(der);
}

// This and the following contract queries test Taken() first. While a standing record covers the
// contracts, the store is not asked at all and the answer is false, with the output buffer
// untouched.
bool CContractsCertificatesHandler::CCrt_ExistContractsAvailableToSend() const {
    return !Taken().contracts && m_impl->CCrt_ExistContractsAvailableToSend_impl();
}

bool CContractsCertificatesHandler::CCrt_MarkTheFirstAvailableContract_Sent() {
    return !Taken().contracts && m_impl->CCrt_MarkTheFirstAvailableContract_Sent_impl();
}

bool CContractsCertificatesHandler::CCrt_GetFromFirstAvailableContr_MoSub1CaCertificate(
    std::vector<std::uint8_t>& der) const {
    return !Taken().contracts &&
           m_impl->CCrt_GetFromFirstAvailableContr_element(der, pnc::pnc_utilities::E_CONTR_MoSubCa1Crt);
}

bool CContractsCertificatesHandler::CCrt_GetFromFirstAvailableContr_MoSub2CaCertificate(
    std::vector<std::uint8_t>& der) const {
    return !Taken().contracts &&
           m_impl->CCrt_GetFromFirstAvailableContr_element(der, pnc::pnc_utilities::E_CONTR_MoSubCa2Crt);
}

bool CContractsCertificatesHandler::CCrt_GetFromFirstAvailableContr_ContractCertificate(
    std::vector<std::uint8_t>& der) const {
    return !Taken().contracts &&
           m_impl->CCrt_GetFromFirstAvailableContr_element(der, pnc::pnc_utilities::E_CONTR_ContractCrt);
}

bool CContractsCertificatesHandler::CCrt_GetFromFirstAvailableContr_PrivateKey(std::vector<std::uint8_t>& der) const {
    return !Taken().contracts &&
           m_impl->CCrt_GetFromFirstAvailableContr_element(der, pnc::pnc_utilities::E_CONTR_PrivateKey);
}

bool CContractsCertificatesHandler::CCrt_ActiveKey_Available() const {
    return !Taken().contracts && m_impl->CCrt_ActiveKey_Available_impl();
}

// The vehicle counterpart of the contract queries. The state machine's and the manager's questions
// about valid vehicle data also end here, so they agree while a removal stands.
bool CContractsCertificatesHandler::VCrt_ExistValidVehicleData() const {
    return !Taken().vehicle_data && m_impl->VCrt_ExistValidVehicleData_impl();
}

bool CContractsCertificatesHandler::VCrt_GetVehicleCertificate(std::vector<std::uint8_t>& der) const {
    return !Taken().vehicle_data && m_impl->VCrt_GetVehicleData_element(der, pnc::pnc_utilities::E_VEH_Certificate);
}

bool CContractsCertificatesHandler::VCrt_GetVehicleKey(std::vector<std::uint8_t>& der) const {
    return !Taken().vehicle_data && m_impl->VCrt_GetVehicleData_element(der, pnc::pnc_utilities::E_VEH_PrivateKey);
}

// Signs with the contract key or the vehicle key, each refused while its own group is claimed by a
// standing removal. A standing contract removal, for example, does not block signing with the
// vehicle key.
bool CContractsCertificatesHandler::SignChlg_SignTheCertificate(bool with_contract_key,
                                                                std::vector<std::uint8_t>& data) const {
    // A change left standing may be the one that gives the key its label.
    FinishStandingChanges();
    // Read after the completion above, so that a removal just carried out no longer counts as
    // standing.
    const auto taken = Taken();
    // && binds more tightly than the conditional operator, so each branch is a full test of its
    // own group followed by the signing.
    return with_contract_key ? !taken.contracts && m_impl->SignChlg_SignTheCertificate_pub_signt(data)
                             : !taken.vehicle_data && m_impl->SignChlg_SignTheCertificate_priv_signt(data);
}

// Classifies a certificate given as DER. `is_v2g` means something only when the result is true;
// without a crypto wrapper or a token connection it is not written.
bool CContractsCertificatesHandler::RetrieveCertificateEnvironmentType(const std::vector<std::uint8_t>& der,
                                                                       bool& is_v2g) const {
    bool classified = false;
    if (m_crypto) {
        // Confined to this block, so the scope ends before the result is logged.
        const TeeConnectionScope connection(m_crypto);
        classified = connection.Connected() && m_crypto->GetEnvironmentTypeFromX509(der, is_v2g);
    }
    m_logger.LogInfo() << "CContractsCertificatesHandler::RetrieveCertificateEnvironmentType "
                       << (classified ? "SUCCESSFULLY" : "FAILED");
    return classified;
}

bool CContractsCertificatesHandler::SM_PNC_AllInitialTrustAnchorValid() const {
    return m_impl->SM_PNC_AllInitialTrustAnchorValid_impl();
}

bool CContractsCertificatesHandler::SM_PNC_VehicleCrtAndKeyValid() const { return VCrt_ExistValidVehicleData(); }

// Either lack is enough. With valid vehicle data but no valid PE root the result is true; without
// valid vehicle data it is true as well, and the roots are not looked at.
bool CContractsCertificatesHandler::SM_PNC_VehicleCrt_Or_CARootCrtPE_isMissing() const {
    if (!VCrt_ExistValidVehicleData()) {
        return true;
    }
    return !m_impl->SM_PNC_AtLeastOneRootCACertificatesValid_impl(pnc::pnc_utilities::E_CET_PE);
}

bool CContractsCertificatesHandler::SM_PNC_AtLeastOneRootCACertificatesValid_V2G() const {
    return m_impl->SM_PNC_AtLeastOneRootCACertificatesValid_impl(pnc::pnc_utilities::E_CET_V2G);
}

bool CContractsCertificatesHandler::SM_PNC_AtLeastOneRootCACertificatesValid_PE() const {
    return m_impl->SM_PNC_AtLeastOneRootCACertificatesValid_impl(pnc::pnc_utilities::E_CET_PE);
}

bool CContractsCertificatesHandler::SM_PNC_AtLeastOneRootCACertificatesValid_V2G_PE() const {
    return m_impl->SM_PNC_AtLeastOneRootCACertificatesValid_impl(pnc::pnc_utilities::E_CET_V2G_or_PE);
}

bool CContractsCertificatesHandler::SM_PNC_AtLeastOneContractCertificatesValid() const {
    return !Taken().contracts && m_impl->SM_PNC_AtLeastOneContractCertificatesValid_impl();
}

// Common path of the refresh triggers. `operation` serves only the log line, which names the
// calling method when there is no store to refresh.
void CContractsCertificatesHandler::TriggerRefresh(RefreshGroup group, const char* operation) {
    if (!m_impl) {
        m_logger.LogInfo() << "CContractsCertificatesHandler::" << operation << " error m_impl=NULL ";
        return;
    }
    m_impl->SM_PNC_CCH_RefreshDataType(std::move(group));
}

void CContractsCertificatesHandler::SM_PNC_CCH_TriggerRefresh_InitialTrustAnchor() {
    TriggerRefresh(RefreshGroup::E_PADBT_InitTrustAnchor, "SM_PNC_CCH_TriggerRefresh_InitialTrustAnchor");
}

void CContractsCertificatesHandler::SM_PNC_CCH_TriggerRefresh_RootCACertificates() {
    TriggerRefresh(RefreshGroup::E_PADBT_RootCACertificates, "SM_PNC_CCH_TriggerRefresh_RootCACertificates");
}

void CContractsCertificatesHandler::SM_PNC_CCH_TriggerRefresh_ContractCertificates() {
    TriggerRefresh(RefreshGroup::E_PADBT_Contracts, "SM_PNC_CCH_TriggerRefresh_ContractCertificates");
}

void CContractsCertificatesHandler::SM_PNC_CCH_TriggerRefresh_VehicleCrtKeyData() {
    TriggerRefresh(RefreshGroup::E_PADBT_VehicleData, "SM_PNC_CCH_TriggerRefresh_VehicleCrtKeyData");
}

void CContractsCertificatesHandler::SM_PNC_CCH_TriggerRefresh_AllCrtTypes() {
    TriggerRefresh(RefreshGroup::E_PADBT_All, "SM_PNC_CCH_TriggerRefresh_AllCrtTypes");
}

bool CContractsCertificatesHandler::Get_InitTrustAnchorCrt_by_KeyId(INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id,
                                                                    std::vector<std::uint8_t>& der) const {
    return m_impl->Get_InitTrustAnchorCrt_by_KeyId_impl(std::move(key_id), der);
}

// The index is unsigned, so the upper bound is the only one to test.
bool CContractsCertificatesHandler::ContractMemoryIdx_IsValid(std::uint8_t contract_index) const {
    return contract_index <= pnc_contr_certif_act::kContractIndexMax;
}

bool CContractsCertificatesHandler::GetOEMRootCACrt_SubjectKeyIdentifier(std::string& text) const {
    if (!m_impl) {
        return false;
    }
    // The store puts 13 ahead of 12 when both are available.
    std::forward_list<INIT_TRUST_ANCH_ELEMENT_KEY_ID> roots;
    // The list is tested for emptiness too, because front() on an empty forward_list is undefined.
    if (!m_impl->GetAvailableITA_CARootCertificates_Id(roots) || roots.empty()) {
        return false;
    }
    std::string label;
    if (!m_impl->TEE_GetElementLabelByKeyId(pnc::pnc_utilities::E_ACET_InitTrustAnchor, roots.front(), label, 0) ||
        label.empty() || !m_crypto) {
        return false;
    }
    // Opened only after the label is known, so a missing root or an empty label costs no token
    // connection.
    const TeeConnectionScope connection(m_crypto);
    return connection.Connected() && m_crypto->GetX509Attribute_SubjectKeyIdentifier(label, text);
}

bool CContractsCertificatesHandler::TEEExist_AtLeastOneValidContract() const {
    return SM_PNC_AtLeastOneContractCertificatesValid();
}

// Installed, not valid: a contract can count here and still fail TEEExist_AtLeastOneValidContract,
// for instance once its validity period is over.
bool CContractsCertificatesHandler::TEEExist_AtLeastOneInstalledContract() const {
    return !Taken().contracts && m_impl->SM_PNC_AtLeastOneContractCertificatesInstalled_impl();
}

bool CContractsCertificatesHandler::TEEExist_AtLeastOneRootCACertificatesInstalled_V2G_PE() const {
    return m_impl->AtLeastOneRootCACertificatesInstalled_impl(pnc::pnc_utilities::E_CET_V2G_or_PE);
}

bool CContractsCertificatesHandler::TEEExist_ValidVehicleData() const { return VCrt_ExistValidVehicleData(); }

bool CContractsCertificatesHandler::TEEExist_InstalledVehicleData() const {
    return !Taken().vehicle_data && m_impl->VCrt_ExistInstalledVehicleData_impl();
}

// The builder may yield no action; that counts as a failed removal, just like an action whose
// execution fails.
bool CContractsCertificatesHandler::RunRevocation(REVOCATION_DATA_TYPE kind) const {
    auto action = pnc_contr_certif_act::CCHAct_RevocationData::make()->set_type(std::move(kind)).TakeAction();
    return action && action->Execute();
}

bool CContractsCertificatesHandler::FactoryResetData(const pnc::pnc_common::TokenChangeRecords::Values& values,
                                                     bool& factory_state) {
    // The vehicle data go only after the contracts are gone; the state machine
    // is told in every case, since some credentials may already be removed.
    // A reset that was accepted is carried out whole: it is recorded with its
    // values before its first removal, so that the next start completes it
    // after a power loss; once the contracts are gone only the vehicle data
    // stay recorded. No other action runs until the reset's record is gone:
    // one in between would find the record of a change still in progress, and
    // a key pair it made would go with the vehicle data. The values are stored
    // as the last step of a reset that reached the factory state; one that
    // the token stopped once it had begun keeps its record, values included,
    // for its completion before its credentials change next or at the next
    // start.
    const pnc::platform::WriteFaultPoint::Change change;
    {
        // Held until `factory_state` is decided, beyond the removals themselves; the state
        // machine's callback runs after its release.
        const auto exclusive = pnc_contr_certif_vis::CCHProxyActionsVisitor::instance().Exclusive();
        bool removed = false;
        {
            // Covers both removals and the completion or stop of the reset, and ends before the
            // standing record is looked up.
            const pnc::pnc_common::TokenChangeInProgress in_progress(kFactoryReset);
            // The four steps are chained by &&: record everything, remove the contracts, cut the
            // record down to the vehicle data, remove those. If the first record cannot be
            // written, nothing is removed. If the contracts fail to go, `begun` is false and the
            // vehicle data stay. If only the last removal fails, `begun` is true while `removed`
            // is false.
            const bool begun =
                RecordFactoryReset(true, values) && RunRevocation(REVOCATION_DATA_TYPE::E_RDT_AllContracts);
            removed = begun && RecordFactoryReset(false, values) &&
                      RunRevocation(REVOCATION_DATA_TYPE::E_RDT_AllVehicleData);
            if (m_crypto) {
                // A second object under the reset's name, without any removal step: it serves to
                // finish the recorded reset with its values, or to note that it stopped.
                pnc::pnc_common::TokenChange reset(*m_crypto, m_records, kFactoryReset);
                // What the token holds, not what the views show of it: the
                // reset's own record takes it from them.
                if (removed && !m_impl->SM_PNC_AtLeastOneContractCertificatesInstalled_impl() &&
                    !m_impl->VCrt_ExistInstalledVehicleData_impl()) {
                    for (const auto& [key, value] : values) {
                        reset.SetValue(key, value);
                    }
                    // The call needs somewhere to put a failed step's code, but this change
                    // consists of values alone and has no such step.
                    std::uint8_t no_step_fails = 0;
                    reset.Complete(no_step_fails);
                } else {
                    // Reached when a removal failed, but also when both reported success and the
                    // store still shows an installed contract or vehicle data. `begun` tells
                    // whether the contracts had gone.
                    reset.Stopped(begun);
                }
            }
        }
        // Decided while nothing else can complete the reset (a signing, the
        // standing changes' retry): a reset whose record stands, because the
        // token stopped it once it had begun or the store kept its record,
        // is carried out before any credential can be installed again, and
        // stands as a reset carried out.
        factory_state = removed || StandingFactoryReset().has_value();
    }
    // Run whether or not the reset succeeded. The result of the method needs both: with the
    // credentials gone but the recomputation failed, the caller gets false while `factory_state`
    // is true, and must not take that false as credentials still in place.
    const bool recomputed =
        ExecuteCallbackRoutine<bool>(pnc::pnc_utilities::COMMON_ROUTINE_ACTION_TYPE::E_CRAT_FactoryResetTrigger);
    if (factory_state && recomputed) {
        m_logger.LogInfo() << "CContractsCertificatesHandler::FactoryResetData - SUCCESSFULLY";
        return true;
    }
    m_logger.LogInfo() << "CContractsCertificatesHandler::FactoryResetData - FAILED";
    return false;
}

// An engaged result with no entries differs from nullopt: the first is a standing reset that had
// no values to store, the second means that no readable reset stands. Callers have to test for a
// value, not for emptiness.
std::optional<pnc::pnc_common::TokenChangeRecords::Values> CContractsCertificatesHandler::StandingFactoryReset()
    const {
    if (!m_records || !m_crypto) {
        return std::nullopt;
    }
    const auto stored = m_records->TokenChanges();
    // `stored` is empty when the records could not give their changes, which is treated like
    // having none.
    if (!stored || stored->count(kFactoryReset) == 0) {
        return std::nullopt;
    }
    // One that cannot be read is never carried out: the next start removes it.
    const auto reset =
        pnc::pnc_common::TokenChange::FromRecord(*m_crypto, m_records, kFactoryReset, stored->at(kFactoryReset));
    return reset ? std::optional(reset->RecordedValues()) : std::nullopt;
}

// Looks only for the name under which CCH_DAV_Vehicle records its swap, without reading what the
// record holds. Sharing that constant keeps writer and reader in step.
bool CContractsCertificatesHandler::VehicleCertificateStands() const {
    const auto stored = m_records ? m_records->TokenChanges() : std::nullopt;
    return stored && stored->count(pnc_contr_certif_vis::CCH_DAV_Vehicle::kChangeName) != 0;
}

// Checks twice, once cheaply without the lock and once under it, then opens the token and lets
// ClearBacklog carry out the records. The records are read again at the end, and that reading
// decides both the wait before the next try and the result.
bool CContractsCertificatesHandler::FinishStandingChanges() const {
    if (!m_crypto) {
        return false;
    }
    // Ends the call before the exclusive lock is taken. This matters because each signing comes
    // through here, and normally nothing stands.
    if (const auto standing = m_retry.Standing(*m_crypto, m_records, m_logger);
        standing.empty() || !m_retry.Due(standing)) {
        return false;
    }
    auto& proxy = pnc_contr_certif_vis::CCHProxyActionsVisitor::instance();
    const auto exclusive = proxy.Exclusive();
    // Another change may have carried them out meanwhile.
    const auto standing = m_retry.Standing(*m_crypto, m_records, m_logger);
    if (standing.empty()) {
        return false;
    }
    // Lives to the end of the method, so it also covers the messages logged after the try.
    const ara::log::RepeatedTry repeated(m_retry.Repeats(standing));
    // As no other change of the token, none is carried out into a folder in
    // the place of the held one.
    const std::string displaced = pnc::platform::SoftHsmTokenLock::Displaced();
    // Does not return at once: the test of `displaced` below keeps the records from being carried
    // out, and the try is still counted as a failed one.
    if (!displaced.empty()) {
        m_retry.HeldBack(displaced, m_logger);
    }
    const TeeConnectionScope connection(m_crypto);
    // Root CA slots, contracts and vehicle data together, since a standing record may concern any
    // of these groups.
    CredentialObjects::Objects objects = CredentialObjects::RootCaSlots(*m_impl);
    for (const auto& group : {CredentialObjects::AllContracts(*m_impl), CredentialObjects::VehicleData(*m_impl)}) {
        objects.insert(objects.end(), group.begin(), group.end());
    }
    // Evaluated from left to right, so ClearBacklog runs only in the held folder and with a
    // connected token.
    const bool cleared = displaced.empty() && connection.Connected() &&
                         pnc_contr_certif_vis::ClearBacklog(*m_crypto, *m_impl, m_records, objects);
    const auto left = m_retry.Standing(*m_crypto, m_records, m_logger);
    // Gets what still stands, not what stood before, so the next wait concerns the records that
    // are really left.
    m_retry.Tried(left);
    // Both parts are needed. If two changes stood and one of them remains, the result is false
    // although the token has changed.
    const bool finished = cleared && left.empty();
    m_logger.LogInfo() << "CContractsCertificatesHandler::FinishStandingChanges - "
                       << (finished ? "SUCCESSFULLY" : "FAILED");
    if (!left.empty()) {
        m_logger.LogInfo() << "CContractsCertificatesHandler::FinishStandingChanges: " << left.size()
                           << " token changes stand after " << m_retry.FailedTries()
                           << " tries in a row; the next try comes in " << m_retry.Wait().count() << " ms at the "
                           << "earliest";
    }
    return finished;
}

// Sets the first wait of the retry that FinishStandingChanges consults; the wait it logs comes
// from the same object.
void CContractsCertificatesHandler::SetStandingChangesWait(std::chrono::milliseconds first_wait) {
    m_retry.SetFirstWait(first_wait);
}

// Called twice during a reset under the same name: first with contracts and vehicle data, then
// with the vehicle data alone. Both calls carry the values, so a power loss at either stage keeps
// them for the completion.
bool CContractsCertificatesHandler::RecordFactoryReset(bool with_contracts,
                                                       const pnc::pnc_common::TokenChangeRecords::Values& values) const {
    // Without records there is nothing to write, and true lets the reset go on: it then runs
    // unrecorded, and a power loss in it is not made good at the next start.
    if (!m_crypto || !m_records) {
        return true;
    }
    CredentialObjects::Objects objects = CredentialObjects::VehicleData(*m_impl);
    if (with_contracts) {
        const auto contracts = CredentialObjects::AllContracts(*m_impl);
        // Inserted at the front, so the record lists the contracts ahead of the vehicle data, as
        // the reset itself removes them.
        objects.insert(objects.begin(), contracts.begin(), contracts.end());
    }
    return CredentialObjects::RecordRemoval(*m_crypto, m_records, kFactoryReset, objects, values);
}

std::set<pnc_contr_certif_intf::CCH_ImplementationInterface::EPncAuthenticationDataBaseType>
CContractsCertificatesHandler::TakeLeftoverChanges() {
    return m_impl->TakeLeftoverChanges();
}

bool CContractsCertificatesHandler::GetContract_Emaid(std::uint8_t contract_index, std::string& emaid) const {
    // The index is tested before Taken(), so a refused index does not cost a look at the records.
    // In each refused case `emaid` keeps its content.
    if (!m_impl || !ContractMemoryIdx_IsValid(contract_index) || Taken().contracts) {
        return false;
    }
    return m_impl->GetContract_Emaid_impl(contract_index, emaid);
}

bool CContractsCertificatesHandler::GetContract_SubjectCommonName(std::uint8_t contract_index,
                                                                  std::string& common_name) const {
    if (!m_impl || !ContractMemoryIdx_IsValid(contract_index) || Taken().contracts) {
        return false;
    }
    return m_impl->GetContract_SubjCommName_impl(contract_index, common_name);
}

bool CContractsCertificatesHandler::GetVehicleCrt_SerialNumber(std::string& serial_number) const {
    return m_impl && !Taken().vehicle_data && m_impl->GetVehicleCrt_SerialNumber_impl(serial_number);
}

// Determined anew on each call instead of being stored, so a removal counts from the moment it is
// recorded and stops counting once its record is gone. Without a crypto wrapper a default result
// is used, and the records are not consulted.
StandingRemovals::Taken CContractsCertificatesHandler::Taken() const {
    return m_crypto ? StandingRemovals::Of(*m_crypto, *m_impl, m_records) : StandingRemovals::Taken{};
}

void CContractsCertificatesHandler::Update(EAuthTimerEventType event) {
    // Both registered events, timeout and stop, end the current authentication and put its
    // interrogation data back to the beginning; a start leaves them alone.
    if (event != EAuthTimerEventType::E_AuthTimerEvent_Start) {
        m_impl->ResetAuthenticationInterrogationManagementX();
    }
}

}  // namespace pnc::pnc_service::pnc_contr_certif

/*
 * Implements the credential store's interface by passing calls to five parts that share one base
 * object. Startup code builds indexes and labels, refreshes then fill the shared records from the
 * token, and queries answer from what the last refresh left. Signing joins two parts: one supplies
 * the label of a usable key, another signs with it in the token. The view mutex is not recursive,
 * so the functions that lock it here call no other locking function while holding it. A separate
 * mutex guards the set of noted leftover changes.
 */
#include "crypto/CCH_ImplementationApi_BotanNUVA.h"

#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

using pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE;
using pnc::pnc_utilities::E_CET_PE;
using pnc::pnc_utilities::E_CET_V2G;
using pnc::pnc_utilities::E_CET_V2G_or_PE;
using pnc::pnc_utilities::ECertificateEnvironmetType;

// As the most derived class, this one constructs the virtual base, once for all parts; that shared
// base object is what lets them see the same records and mutexes. The wrapper is passed on without
// a move because each of the five parts needs it.
CCH_ImplementationApi_BotanNUVA::CCH_ImplementationApi_BotanNUVA(CryptoWrapper crypto_wrapper)
    : CCH_ImplApiBotanNUVA_Base(),
      CCH_ImplApiBotanNUVA_Certificates(crypto_wrapper),
      CCH_ImplApiBotanNUVA_Contracts(crypto_wrapper),
      CCH_ImplApiBotanNUVA_VehicleCrt(crypto_wrapper),
      CCH_ImplApiBotanNUVA_SignChallenges(crypto_wrapper),
      CCH_ImplApiBotanNUVA_InitTrustAnchor(crypto_wrapper),
      m_logger(ara::log::CreateLogger("2MBT", "CCH Implementation Api Ravix")) {}

void CCH_ImplementationApi_BotanNUVA::BuildAndCheck_InitTrustAnchor() {
    BuildInitTrustAnchorIdx();
    BuildAndCheckStoreInitTrustAnchorLabels();
}

void CCH_ImplementationApi_BotanNUVA::BuildAndCheck_CertificatesX() { BuildAndCheckStoreCertificatesLabels(); }

// Keeps the order used for the trust anchors, index before labels. Certificates and vehicle data
// have a label step alone.
void CCH_ImplementationApi_BotanNUVA::BuildAndCheck_ContractsX() {
    BuildContractsIdx();
    BuildAndCheckStoreContractsLabels();
}

void CCH_ImplementationApi_BotanNUVA::BuildAndCheck_VehicleData() { BuildAndCheckStoreVehicleCrtLabels(); }

void CCH_ImplementationApi_BotanNUVA::RefreshData_InitTrustAnchor() { Refresh_InitTrustAnchorCrtsRef(); }

void CCH_ImplementationApi_BotanNUVA::RefreshData_CertificatesX(bool reread_token) {
    Refresh_CertificatesRef(reread_token);
}

void CCH_ImplementationApi_BotanNUVA::RefreshData_ContractsX(bool reread_token) { Refresh_ContractsRef(reread_token); }

void CCH_ImplementationApi_BotanNUVA::RefreshData_VehicleCrt(bool reread_token) { Refresh_VehicleCrt(reread_token); }

// True only when both resets succeed. If the certificates' reset fails, the short circuit leaves
// the contracts' interrogation state as it was.
bool CCH_ImplementationApi_BotanNUVA::ResetAuthenticationInterrogationManagementX() {
    return ResetAuthInterrogation_Certificates() && ResetAuthInterrogation_Contracts();
}

bool CCH_ImplementationApi_BotanNUVA::Get_InitTrustAnchorCrt_by_KeyId_impl(
    pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id, std::vector<std::uint8_t>& der) const {
    return Get_ITACrt_by_KeyId(std::move(key_id), der);
}

bool CCH_ImplementationApi_BotanNUVA::GetAvailableITA_CARootCertificates_Id(
    std::forward_list<pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>& key_ids) const {
    return Get_ITACrt_AvailableCARootCrt_Id(key_ids);
}

bool CCH_ImplementationApi_BotanNUVA::GetAvailable_CARootCertificates_Id(
    ECertificateEnvironmetType&& env_type, std::forward_list<std::uint8_t>& slot_indexes) const {
    return GetAvailable_CARootCrt_Idx(std::move(env_type), slot_indexes);
}

// Key ids are numbered per category, so the category decides what an id means: id 2 under
// E_ACET_Vehicle is the vehicle's private key label. `contract_index` matters for contracts alone
// and is ignored elsewhere.
bool CCH_ImplementationApi_BotanNUVA::TEE_GetElementLabelByKeyId(AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                                 const std::uint8_t& key_id, std::string& label,
                                                                 const std::uint8_t& contract_index) const {
    switch (category) {
        case pnc::pnc_utilities::E_ACET_InitTrustAnchor:
            return Get_ITAElement_Label_by_KeyId(key_id, label);
        case pnc::pnc_utilities::E_ACET_V2GRootCA:
            return Get_CaRootCrt_Label_by_KeyId(E_CET_V2G, key_id, label);
        case pnc::pnc_utilities::E_ACET_PERootCA:
            return Get_CaRootCrt_Label_by_KeyId(E_CET_PE, key_id, label);
        case pnc::pnc_utilities::E_ACET_Contract:
            return Get_ContractElement_Label_by_KeyId(key_id, label, contract_index);
        case pnc::pnc_utilities::E_ACET_Vehicle:
            return Get_VehicleEelement_Labelby_KeyId(key_id, label);
        // An unlisted category leaves `label` as the caller passed it, unlike an unknown vehicle
        // key id, which empties it.
        default:
            return false;
    }
}

void CCH_ImplementationApi_BotanNUVA::GetTEEInstalledElementLabels_byCategory(
    AUTH_CATEGORY_ELEMENT_TYPE&& category, std::forward_list<std::string>& labels) const {
    // Clearing first means a category other than the two root CA ones yields an empty list, not
    // the caller's old entries. With no return value, that looks the same as having nothing
    // installed.
    labels.clear();
    switch (category) {
        case pnc::pnc_utilities::E_ACET_V2GRootCA:
            GetInstalledCARootCrt_Labels(E_CET_V2G, labels);
            break;
        case pnc::pnc_utilities::E_ACET_PERootCA:
            GetInstalledCARootCrt_Labels(E_CET_PE, labels);
            break;
        default:
            break;
    }
}

bool CCH_ImplementationApi_BotanNUVA::GetAllTEE_ElementLabels_byCategory(AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                                         std::forward_list<std::string>& labels) const {
    labels.clear();
    switch (category) {
        case pnc::pnc_utilities::E_ACET_V2GRootCA:
            return GetAllCARootCrt_Labels(E_CET_V2G, labels);
        case pnc::pnc_utilities::E_ACET_PERootCA:
            return GetAllCARootCrt_Labels(E_CET_PE, labels);
        // Here an unsupported category can be told from an empty result, by the false return.
        default:
            return false;
    }
}

// Answers for trust anchors, contracts and vehicle data; root CA categories take the default
// branch. That branch does not write `present`, so read it only after a true return.
bool CCH_ImplementationApi_BotanNUVA::TEE_ExistElementByKeyId(AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                              const std::uint8_t& key_id, bool& present,
                                                              std::uint8_t contract_index) const {
    switch (category) {
        case pnc::pnc_utilities::E_ACET_InitTrustAnchor:
            return ExistElementByKeyId_ITAData(key_id, present);
        case pnc::pnc_utilities::E_ACET_Contract:
            return ExistElementByKeyId_ContractData(key_id, present, contract_index);
        case pnc::pnc_utilities::E_ACET_Vehicle:
            return ExistElementByKeyId_VehicleData(key_id, present);
        default:
            return false;
    }
}

// This and the private key variant share one walk over the contracts and differ just in the object
// type asked for.
bool CCH_ImplementationApi_BotanNUVA::GetFromAllContractsInstalled_AllCrtLabels(
    std::forward_list<std::string>& labels) const {
    return GetFromAllContractsInstalled_AllObjTypeLabels(labels,
                                                         pnc::pnc_utilities::cryptolib_objects::E_COT_Certificate);
}

bool CCH_ImplementationApi_BotanNUVA::GetFromAllContractsInstalled_AllPrivKeyLabels(
    std::forward_list<std::string>& labels) const {
    return GetFromAllContractsInstalled_AllObjTypeLabels(labels,
                                                         pnc::pnc_utilities::cryptolib_objects::E_COT_PrivateKey);
}

std::uint8_t CCH_ImplementationApi_BotanNUVA::GetSlotBitIndexes_UInt8_impl(
    ECertificateEnvironmetType&& env_type) const {
    // Eight bits give at most 255, so the narrowing loses nothing. Bits 0 and 2 set, for example,
    // give 1 + 4 = 5.
    return static_cast<std::uint8_t>(GetSlotBitIndexes_bitset_impl(std::move(env_type)).to_ulong());
}

std::bitset<8> CCH_ImplementationApi_BotanNUVA::GetSlotBitIndexes_bitset_impl(
    ECertificateEnvironmetType&& env_type) const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    // Only E_CET_V2G selects the V2G slots; any other value, E_CET_V2G_or_PE included, gets the PE
    // slots and not a union. The set is copied out while the lock is held.
    return env_type == E_CET_V2G ? m_slots_v2g : m_slots_pe;
}

std::vector<std::uint8_t> CCH_ImplementationApi_BotanNUVA::GetCertificateHashValue_V2G_impl(
    pnc::pnc_utilities::ECertificateSlotIdx_V2G&& index) const {
    return GetCertificateHashValue_V2G_ref(std::move(index));
}

std::vector<std::uint8_t> CCH_ImplementationApi_BotanNUVA::GetCertificateHashValue_PE_impl(
    pnc::pnc_utilities::ECertificateSlotIdx_PE&& index) const {
    return GetCertificateHashValue_PE_ref(std::move(index));
}

// The mark is kept by the certificates part, not here, so the marking calls change the store while
// the queries about the mark are const.
bool CCH_ImplementationApi_BotanNUVA::MarkFirstCertificateToSend_impl() { return MarkFirstCertificateToSend_ref(); }

bool CCH_ImplementationApi_BotanNUVA::MarkNextCertificateToSend_impl() { return MarkNextCertificateToSend_ref(); }

bool CCH_ImplementationApi_BotanNUVA::ExistCertificateMarkedToSend_impl() const {
    return ExistCertificateMarkedToSend_ref();
}

bool CCH_ImplementationApi_BotanNUVA::CertificateMarkedToSend_IsLastOne_impl() const {
    return CertificateMarkedToSend_IsLastOne_ref();
}

bool CCH_ImplementationApi_BotanNUVA::GetMarkedCertificate_IdxPos_1_10_impl(std::uint8_t& position) const {
    return GetMarkedCertificate_IdxPos_1_10_ref(position);
}

bool CCH_ImplementationApi_BotanNUVA::GetMarkedCertificate_ByteRawData_impl(std::vector<std::uint8_t>& der) const {
    return GetMarkedCertificate_ByteRawData_ref(der);
}

bool CCH_ImplementationApi_BotanNUVA::CCrt_ActiveKey_Available_impl() const { return CCrt_ActiveKey_Available_ref(); }

bool CCH_ImplementationApi_BotanNUVA::CCrt_ExistContractsAvailableToSend_impl() const {
    return CCrt_ExistContractsAvailableToSend_ref();
}

bool CCH_ImplementationApi_BotanNUVA::CCrt_MarkTheFirstAvailableContract_Sent_impl() {
    return CCrt_MarkTheFirstAvailableContract_Sent_ref();
}

bool CCH_ImplementationApi_BotanNUVA::CCrt_GetFromFirstAvailableContr_element(
    std::vector<std::uint8_t>& der, pnc::pnc_utilities::CONTRACT_ELEMENT_TYPE&& element_type) const {
    return CCrt_GetFromFirstAvailableContr_element_ref(der, std::move(element_type));
}

// Installed means that certificate and private key were both found at the last refresh. It can be
// true while the validity query below is false, for instance when authentic time was not
// available.
bool CCH_ImplementationApi_BotanNUVA::VCrt_ExistInstalledVehicleData_impl() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    return m_vehicle_data.m_installed;
}

// Reflects the last refresh and does not ask the token, so a certificate that expires afterwards
// still counts as valid until the next one.
bool CCH_ImplementationApi_BotanNUVA::VCrt_ExistValidVehicleData_impl() const {
    const std::lock_guard<std::mutex> view_lock(m_mutex_view);
    return m_vehicle_data.m_valid;
}

bool CCH_ImplementationApi_BotanNUVA::VCrt_GetVehicleData_element(
    std::vector<std::uint8_t>& der, pnc::pnc_utilities::VEHICLE_ELEMENT_TYPE&& element_type) const {
    // The parameter has a name and is therefore an lvalue; std::move turns it back into an rvalue
    // that the part's && parameter accepts.
    return VCrt_GetVehicleData_element_ref(der, std::move(element_type));
}

// Uses the private key of the active contract. Without such a key, or without its label, it
// returns before the token is touched and `data` keeps the challenge.
bool CCH_ImplementationApi_BotanNUVA::SignChlg_SignTheCertificate_pub_signt(std::vector<std::uint8_t>& data) const {
    std::string label;
    if (!CCrt_ActiveKey_Available_impl() || !CCrt_GetActiveKey_label(label)) {
        return false;
    }
    return SignChlg_SignTheCertificate_ref(data, label);
}

bool CCH_ImplementationApi_BotanNUVA::SignChlg_SignTheCertificate_priv_signt(std::vector<std::uint8_t>& data) const {
    std::string label;
    // The two calls lock separately, so a refresh may come between them. The second therefore
    // tests validity again and fails if the record has become invalid. No store lock is held while
    // the token signs.
    if (!VCrt_ExistValidVehicleData_impl() || !VCrt_GetVehPrivateKey_label(label)) {
        return false;
    }
    return SignChlg_SignTheCertificate_ref(data, label);
}

bool CCH_ImplementationApi_BotanNUVA::SM_PNC_AllInitialTrustAnchorValid_impl() const {
    return ExistAllInitTrustAnchorCrts();
}

// Validity covers the key as well, because a refresh sets it only when certificate and private key
// are both present. The key itself is not examined further.
bool CCH_ImplementationApi_BotanNUVA::SM_PNC_VehicleCrtAndKeyValid_impl() const {
    return VCrt_ExistValidVehicleData_impl();
}

bool CCH_ImplementationApi_BotanNUVA::SM_PNC_AtLeastOneContractCertificatesInstalled_impl() const {
    return CCrt_ExistAtLeastOneContractCertificatesInstalled();
}

bool CCH_ImplementationApi_BotanNUVA::SM_PNC_AtLeastOneContractCertificatesValid_impl() const {
    return CCrt_ExistAtLeastOneContractCertificatesValid();
}

bool CCH_ImplementationApi_BotanNUVA::SM_PNC_AtLeastOneRootCACertificatesValid_impl(
    ECertificateEnvironmetType&& env_type) const {
    switch (env_type) {
        case E_CET_V2G:
        case E_CET_PE:
            return Crt_ExistAtLeastOneRootCACertificatesValid_byEnvType(std::move(env_type));
        // The combined value is split here into two single-environment questions. PE is asked only
        // if V2G has no valid certificate, and each question is a separate read.
        case E_CET_V2G_or_PE:
            return Crt_ExistAtLeastOneRootCACertificatesValid_byEnvType(E_CET_V2G) ||
                   Crt_ExistAtLeastOneRootCACertificatesValid_byEnvType(E_CET_PE);
        default:
            return false;
    }
}

void CCH_ImplementationApi_BotanNUVA::SM_PNC_CCH_RefreshDataType(EPncAuthenticationDataBaseType&& group) {
    // Of refreshes run one after another only the first re-reads the token
    // inventory; each takes the data mutex for itself.
    switch (group) {
        case E_PADBT_InitTrustAnchor:
            Refresh_InitTrustAnchorCrtsRef();
            break;
        case E_PADBT_RootCACertificates:
            Refresh_CertificatesRef(true);
            break;
        case E_PADBT_Contracts:
            Refresh_ContractsRef(true);
            break;
        case E_PADBT_VehicleData:
            Refresh_VehicleCrt(true);
            break;
        // Everything is the trust anchors plus the group below, hence the fall through. The trust
        // anchor refresh takes no re-read flag.
        case E_PADBT_All:
            Refresh_InitTrustAnchorCrtsRef();
            [[fallthrough]];
        case E_PADBT_AllButInitTrustAnchor:
            // Has to stay first of the three: the contract and vehicle refreshes pass false and
            // match their labels against the inventory this one has just read. Between them the
            // data mutex is free, so readers may briefly see new certificates next to old vehicle
            // data.
            Refresh_CertificatesRef(true);
            Refresh_ContractsRef(false);
            Refresh_VehicleCrt(false);
            break;
        default:
            break;
    }
}

// Noting a group twice before it is taken leaves one entry. The separate mutex means that noting
// does not wait for a running refresh, which may be busy with the token.
void CCH_ImplementationApi_BotanNUVA::NoteLeftoverChange(EPncAuthenticationDataBaseType group) {
    const std::lock_guard<std::mutex> lock(m_mutex_leftover_changes);
    m_leftover_changes.insert(group);
}

std::set<CCH_ImplementationApi_BotanNUVA::EPncAuthenticationDataBaseType>
CCH_ImplementationApi_BotanNUVA::TakeLeftoverChanges() {
    const std::lock_guard<std::mutex> lock(m_mutex_leftover_changes);
    // Hands over the noted groups and leaves an empty set in one locked step. A group noted later
    // goes into the new set and is returned by the next call; with nothing noted the result is
    // empty.
    return std::exchange(m_leftover_changes, {});
}

bool CCH_ImplementationApi_BotanNUVA::GetContract_Emaid_impl(std::uint8_t contract_index, std::string& emaid) const {
    return GetContract_Emaid_byKeyId(contract_index, emaid);
}

bool CCH_ImplementationApi_BotanNUVA::GetContract_SubjCommName_impl(std::uint8_t contract_index,
                                                                    std::string& subject_common_name) const {
    return GetContract_SubjCommName_byKeyId(contract_index, subject_common_name);
}

bool CCH_ImplementationApi_BotanNUVA::GetVehicleCrt_SerialNumber_impl(std::string& serial_number) const {
    return GetVehicleCrt_SerialNr(serial_number);
}

// Asks about presence where the validity query asks for usable certificates, and splits the
// combined environment in the same way: with PE certificates alone, E_CET_V2G_or_PE gives true and
// E_CET_V2G false.
bool CCH_ImplementationApi_BotanNUVA::AtLeastOneRootCACertificatesInstalled_impl(
    ECertificateEnvironmetType&& env_type) const {
    switch (env_type) {
        case E_CET_V2G:
        case E_CET_PE:
            return Crt_ExistAtLeastOneRootCACertificatesInstalled_byEnvType(std::move(env_type));
        case E_CET_V2G_or_PE:
            return Crt_ExistAtLeastOneRootCACertificatesInstalled_byEnvType(E_CET_V2G) ||
                   Crt_ExistAtLeastOneRootCACertificatesInstalled_byEnvType(E_CET_PE);
        default:
            return false;
    }
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva

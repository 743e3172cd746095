/*
 * Joins the five parts and the abstract interface into one object, so that callers can work
 * through the interface alone. The expected order is to build the labels of a group, refresh it,
 * and then query, mark or sign. Queries report success by their bool result and write what they
 * find to reference parameters. The state added here is small, a logger and the noted changes with
 * their mutex; the credentials themselves live in the base shared by the parts.
 */
#pragma once

#include <bitset>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "crypto/CCH_ImplApiBotanNUVA_Certificates.h"
#include "crypto/CCH_ImplApiBotanNUVA_Contracts.h"
#include "crypto/CCH_ImplApiBotanNUVA_InitTrustAnchor.h"
#include "crypto/CCH_ImplApiBotanNUVA_SignChallenges.h"
#include "crypto/CCH_ImplApiBotanNUVA_VehicleCrt.h"
#include "crypto/CCH_ImplementationInterface.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva {

// The credential store: five parts over one shared set of records. Each
// interface operation is handed to the part that owns the data, chosen by a
// category, environment or group argument, or combines two parts. The
// parts' refreshes serialise on the data mutex, and every read or mark takes
// the view lock only for itself; the composite's only lock guards the noted
// leftover changes.
class CCH_ImplementationApi_BotanNUVA : public CCH_ImplApiBotanNUVA_Certificates,
                                        public CCH_ImplApiBotanNUVA_Contracts,
                                        public CCH_ImplApiBotanNUVA_VehicleCrt,
                                        public CCH_ImplApiBotanNUVA_SignChallenges,
                                        public CCH_ImplApiBotanNUVA_InitTrustAnchor,
                                        public pnc_contr_certif_intf::CCH_ImplementationInterface {
public:
    // An empty wrapper is accepted: every token access then fails.
    explicit CCH_ImplementationApi_BotanNUVA(CryptoWrapper crypto_wrapper);
    ~CCH_ImplementationApi_BotanNUVA() override = default;

    // The build calls come before the refreshes of the same group, because a refresh looks objects
    // up by the labels built here.
    void BuildAndCheck_InitTrustAnchor() override;
    void BuildAndCheck_CertificatesX() override;
    void BuildAndCheck_ContractsX() override;
    void BuildAndCheck_VehicleData() override;
    void RefreshData_InitTrustAnchor() override;
    // True reads the token's inventory again before matching; false matches against the last one
    // read, which suits a refresh that directly follows another.
    void RefreshData_CertificatesX(bool reread_token) override;
    void RefreshData_ContractsX(bool reread_token) override;
    void RefreshData_VehicleCrt(bool reread_token) override;
    bool ResetAuthenticationInterrogationManagementX() override;

    // Enum arguments taken by && bind to an enumerator written in the call or to a moved variable,
    // not to a plain named variable.
    bool Get_InitTrustAnchorCrt_by_KeyId_impl(pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id,
                                              std::vector<std::uint8_t>& der) const override;
    bool GetAvailableITA_CARootCertificates_Id(
        std::forward_list<pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>& key_ids) const override;
    bool GetAvailable_CARootCertificates_Id(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type,
                                            std::forward_list<std::uint8_t>& slot_indexes) const override;
    // `contract_index` has no default and must be passed for other categories too, where its value
    // has no effect.
    bool TEE_GetElementLabelByKeyId(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                    const std::uint8_t& key_id, std::string& label,
                                    const std::uint8_t& contract_index) const override;
    // Gives labels for the two root CA categories; other categories end with an empty list.
    void GetTEEInstalledElementLabels_byCategory(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                 std::forward_list<std::string>& labels) const override;
    bool GetAllTEE_ElementLabels_byCategory(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                            std::forward_list<std::string>& labels) const override;
    // The result says whether the question could be answered, `present` holds the answer. Root CA
    // categories are not answered here.
    bool TEE_ExistElementByKeyId(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category, const std::uint8_t& key_id,
                                 bool& present, std::uint8_t contract_index) const override;
    bool GetFromAllContractsInstalled_AllCrtLabels(std::forward_list<std::string>& labels) const override;
    bool GetFromAllContractsInstalled_AllPrivKeyLabels(std::forward_list<std::string>& labels) const override;

    // The same slots as the bitset variant, packed into one byte with bit 0 as the lowest.
    std::uint8_t GetSlotBitIndexes_UInt8_impl(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const override;
    std::bitset<8> GetSlotBitIndexes_bitset_impl(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const override;
    std::vector<std::uint8_t> GetCertificateHashValue_V2G_impl(
        pnc::pnc_utilities::ECertificateSlotIdx_V2G&& index) const override;
    std::vector<std::uint8_t> GetCertificateHashValue_PE_impl(
        pnc::pnc_utilities::ECertificateSlotIdx_PE&& index) const override;
    bool MarkFirstCertificateToSend_impl() override;
    bool MarkNextCertificateToSend_impl() override;
    bool ExistCertificateMarkedToSend_impl() const override;
    bool CertificateMarkedToSend_IsLastOne_impl() const override;
    bool GetMarkedCertificate_IdxPos_1_10_impl(std::uint8_t& position) const override;
    bool GetMarkedCertificate_ByteRawData_impl(std::vector<std::uint8_t>& der) const override;

    bool CCrt_ActiveKey_Available_impl() const override;
    bool CCrt_ExistContractsAvailableToSend_impl() const override;
    bool CCrt_MarkTheFirstAvailableContract_Sent_impl() override;
    bool CCrt_GetFromFirstAvailableContr_element(
        std::vector<std::uint8_t>& der, pnc::pnc_utilities::CONTRACT_ELEMENT_TYPE&& element_type) const override;
    // Installed is the weaker statement of the two: a vehicle record can be installed without
    // being valid, but not valid without being installed.
    bool VCrt_ExistInstalledVehicleData_impl() const override;
    bool VCrt_ExistValidVehicleData_impl() const override;
    bool VCrt_GetVehicleData_element(std::vector<std::uint8_t>& der,
                                     pnc::pnc_utilities::VEHICLE_ELEMENT_TYPE&& element_type) const override;
    // Both signing calls replace `data` by the signature, so a caller that still needs the
    // challenge has to keep a copy. The first signs with the active contract's key, the second
    // with the vehicle's.
    bool SignChlg_SignTheCertificate_pub_signt(std::vector<std::uint8_t>& data) const override;
    bool SignChlg_SignTheCertificate_priv_signt(std::vector<std::uint8_t>& data) const override;

    bool SM_PNC_AllInitialTrustAnchorValid_impl() const override;
    bool SM_PNC_VehicleCrtAndKeyValid_impl() const override;
    bool SM_PNC_AtLeastOneContractCertificatesInstalled_impl() const override;
    bool SM_PNC_AtLeastOneContractCertificatesValid_impl() const override;
    bool SM_PNC_AtLeastOneRootCACertificatesValid_impl(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const override;
    // Runs the refresh in the calling thread and returns when it is done, so expect it to last as
    // long as the token access. An unlisted group does nothing.
    void SM_PNC_CCH_RefreshDataType(EPncAuthenticationDataBaseType&& group) override;
    // Collects groups until TakeLeftoverChanges fetches them; noting one starts no refresh.
    void NoteLeftoverChange(EPncAuthenticationDataBaseType group) override;
    // Empties the store's set, so the caller becomes responsible for the groups it receives: a
    // second call does not return them again.
    std::set<EPncAuthenticationDataBaseType> TakeLeftoverChanges() override;
    bool GetContract_Emaid_impl(std::uint8_t contract_index, std::string& emaid) const override;
    bool GetContract_SubjCommName_impl(std::uint8_t contract_index, std::string& subject_common_name) const override;
    // Needs more than a valid certificate: the serial number must also have been read as a
    // non-empty text.
    bool GetVehicleCrt_SerialNumber_impl(std::string& serial_number) const override;
    bool AtLeastOneRootCACertificatesInstalled_impl(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const override;

private:
    // Several parts have a private member of the same name; declaring one here makes the name
    // refer to the composite's own logger instead of being ambiguous.
    ara::log::Logger& m_logger;
    // Guards just the set below and is not held together with the data or view mutex. It need not
    // be mutable, as both functions that lock it are non-const.
    std::mutex m_mutex_leftover_changes;
    // Being a set, it holds a group at most once and returns groups in the order of their enum
    // values, not in the order noted.
    std::set<EPncAuthenticationDataBaseType> m_leftover_changes;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva

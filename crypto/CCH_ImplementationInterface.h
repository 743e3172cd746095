#pragma once

#include <bitset>
#include <cstdint>
#include <forward_list>
#include <set>
#include <string>
#include <vector>

#include "crypto/AuthCategoryElementType.h"
#include "crypto/CertificateEnvironmentType.h"
#include "crypto/CertificateSlotIdx.h"
#include "crypto/ContractElementType.h"
#include "crypto/InitTrustAnchorElementKeyId.h"
#include "crypto/VehicleElementType.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf {

// The credential store as the contract certificate handler and the action
// visitor see it: a cached view of the token's credential slots, refreshed
// by group, with send marks for the charging side and challenge signing.
// Queries answer from the last refresh; none of them touches the token.
// Every answer is a copy, safe to keep while a refresh runs.
class CCH_ImplementationInterface {
public:
    // The refresh groups of SM_PNC_CCH_RefreshDataType.
    enum EPncAuthenticationDataBaseType : std::uint8_t {
        E_PADBT_InitTrustAnchor = 1,
        E_PADBT_RootCACertificates = 2,     // re-reads the token inventory
        E_PADBT_Contracts = 3,              // re-reads the token inventory
        E_PADBT_VehicleData = 4,            // re-reads the token inventory
        E_PADBT_All = 5,                    // trust anchor, then everything of E_PADBT_AllButInitTrustAnchor
        E_PADBT_AllButInitTrustAnchor = 6,  // root CAs (re-reading), contracts and vehicle (reusing it)
    };

    virtual ~CCH_ImplementationInterface() = default;

    // Labels, indexes and conditions; run once before the first refresh (the
    // vehicle labels again whenever the label set in use may have changed).
    virtual void BuildAndCheck_InitTrustAnchor() = 0;
    virtual void BuildAndCheck_CertificatesX() = 0;
    virtual void BuildAndCheck_ContractsX() = 0;
    virtual void BuildAndCheck_VehicleData() = 0;

    // Refreshes from the token; `reread_token` false reuses the inventory of
    // the last re-reading refresh.
    virtual void RefreshData_InitTrustAnchor() = 0;
    virtual void RefreshData_CertificatesX(bool reread_token) = 0;
    virtual void RefreshData_ContractsX(bool reread_token) = 0;
    virtual void RefreshData_VehicleCrt(bool reread_token) = 0;
    // Clears the root CA send mark and the contracts' sent marks.
    virtual bool ResetAuthenticationInterrogationManagementX() = 0;

    virtual bool Get_InitTrustAnchorCrt_by_KeyId_impl(pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id,
                                                      std::vector<std::uint8_t>& der) const = 0;
    virtual bool GetAvailableITA_CARootCertificates_Id(
        std::forward_list<pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID>& key_ids) const = 0;
    virtual bool GetAvailable_CARootCertificates_Id(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type,
                                                    std::forward_list<std::uint8_t>& slot_indexes) const = 0;
    // The key id means the trust anchor key id (category 1), the root CA
    // slot index (2, 3), the contract element (4, in the contract slot given)
    // or the vehicle element id (5).
    virtual bool TEE_GetElementLabelByKeyId(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                            const std::uint8_t& key_id, std::string& label,
                                            const std::uint8_t& contract_index) const = 0;
    virtual void GetTEEInstalledElementLabels_byCategory(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                         std::forward_list<std::string>& labels) const = 0;
    virtual bool GetAllTEE_ElementLabels_byCategory(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                                    std::forward_list<std::string>& labels) const = 0;
    virtual bool TEE_ExistElementByKeyId(pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                         const std::uint8_t& key_id, bool& present,
                                         std::uint8_t contract_index) const = 0;
    virtual bool GetFromAllContractsInstalled_AllCrtLabels(std::forward_list<std::string>& labels) const = 0;
    virtual bool GetFromAllContractsInstalled_AllPrivKeyLabels(std::forward_list<std::string>& labels) const = 0;

    // Valid root CA slots of an environment: bit i for slot index i.
    virtual std::uint8_t GetSlotBitIndexes_UInt8_impl(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const = 0;
    virtual std::bitset<8> GetSlotBitIndexes_bitset_impl(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const = 0;
    virtual std::vector<std::uint8_t> GetCertificateHashValue_V2G_impl(
        pnc::pnc_utilities::ECertificateSlotIdx_V2G&& index) const = 0;
    virtual std::vector<std::uint8_t> GetCertificateHashValue_PE_impl(
        pnc::pnc_utilities::ECertificateSlotIdx_PE&& index) const = 0;
    virtual bool MarkFirstCertificateToSend_impl() = 0;
    virtual bool MarkNextCertificateToSend_impl() = 0;
    virtual bool ExistCertificateMarkedToSend_impl() const = 0;
    virtual bool CertificateMarkedToSend_IsLastOne_impl() const = 0;
    virtual bool GetMarkedCertificate_IdxPos_1_10_impl(std::uint8_t& position) const = 0;
    virtual bool GetMarkedCertificate_ByteRawData_impl(std::vector<std::uint8_t>& der) const = 0;

    virtual bool CCrt_ActiveKey_Available_impl() const = 0;
    virtual bool CCrt_ExistContractsAvailableToSend_impl() const = 0;
    virtual bool CCrt_MarkTheFirstAvailableContract_Sent_impl() = 0;
    virtual bool CCrt_GetFromFirstAvailableContr_element(
        std::vector<std::uint8_t>& der, pnc::pnc_utilities::CONTRACT_ELEMENT_TYPE&& element_type) const = 0;
    virtual bool VCrt_ExistInstalledVehicleData_impl() const = 0;
    virtual bool VCrt_ExistValidVehicleData_impl() const = 0;
    virtual bool VCrt_GetVehicleData_element(std::vector<std::uint8_t>& der,
                                             pnc::pnc_utilities::VEHICLE_ELEMENT_TYPE&& element_type) const = 0;
    // Replace `data` by its signature made in the token with the active
    // contract's key (pub) or the vehicle key (priv); false, data unchanged,
    // when that key is not usable.
    virtual bool SignChlg_SignTheCertificate_pub_signt(std::vector<std::uint8_t>& data) const = 0;
    virtual bool SignChlg_SignTheCertificate_priv_signt(std::vector<std::uint8_t>& data) const = 0;

    virtual bool SM_PNC_AllInitialTrustAnchorValid_impl() const = 0;
    virtual bool SM_PNC_VehicleCrtAndKeyValid_impl() const = 0;
    virtual bool SM_PNC_AtLeastOneContractCertificatesInstalled_impl() const = 0;
    virtual bool SM_PNC_AtLeastOneContractCertificatesValid_impl() const = 0;
    virtual bool SM_PNC_AtLeastOneRootCACertificatesValid_impl(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const = 0;
    virtual void SM_PNC_CCH_RefreshDataType(EPncAuthenticationDataBaseType&& group) = 0;
    // The groups whose token objects a leftover change record changed when
    // it was carried out before another change (TokenChangeBacklog): views
    // kept outside this store, the REST elements, follow the token only once
    // their keeper takes them. Each group is taken once.
    virtual void NoteLeftoverChange(EPncAuthenticationDataBaseType group) = 0;
    virtual std::set<EPncAuthenticationDataBaseType> TakeLeftoverChanges() = 0;
    virtual bool GetContract_Emaid_impl(std::uint8_t contract_index, std::string& emaid) const = 0;
    virtual bool GetContract_SubjCommName_impl(std::uint8_t contract_index, std::string& subject_common_name) const = 0;
    virtual bool GetVehicleCrt_SerialNumber_impl(std::string& serial_number) const = 0;
    virtual bool AtLeastOneRootCACertificatesInstalled_impl(
        pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const = 0;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf

#pragma once

#include <botan/asn1_obj.h>

#include <bitset>
#include <chrono>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CAuthenticationTimerSubject.h"
#include "app/CPnCFacadeElement.h"
#include "app/IAuthenticationTimerObserver.h"
#include "certificate_handler/CCH_AbstractInterface.h"
#include "certificate_handler/CCH_ManagerInterface.h"
#include "certificate_handler/CCH_SM_PNC_AbstractInterface.h"
#include "certificate_handler/StandingChangesRetry.h"
#include "certificate_handler/StandingRemovals.h"
#include "crypto/CCH_ImplementationInterface.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA_Intf.h"
#include "crypto/RevocationDataType.h"
#include "crypto/TokenChangeRecords.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif {

// The credentials as the PlugAndChargeAuth provider, the PnC state machine
// and the zorn side see them (element kind 2). Queries forward to the
// credential store's cached view; signing, the environment test, the subject
// key identifier and the validity periods use the token directly; of the
// credential actions it runs only the two revocations of the factory reset.
// What a factory reset or another removal standing under its record removes
// is shown and used by none of them (StandingRemovals).
// It takes no lock of its own (the factory reset holds the actions' door,
// CCHProxyActionsVisitor::Exclusive, across its first revocation) and keeps
// no credential data; the store is required. No exception leaves it.
class CContractsCertificatesHandler : public pnc_contr_certif_intf::CCH_AbstractInterface,
                                      public pnc_contr_certif_intf::CCH_SM_PNC_AbstractInterface,
                                      public pnc_contr_certif_intf::CCH_ManagerInterface,
                                      public pnc_auth_timer::IAuthenticationTimerObserver,
                                      public pnc::CPnCFacadeElement {
public:
    using CryptoWrapper = std::shared_ptr<pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA_Intf>;
    using CredentialStore = std::shared_ptr<pnc_contr_certif_intf::CCH_ImplementationInterface>;
    using TimerSubject = std::shared_ptr<pnc_auth_timer::CAuthenticationTimerSubject>;
    using ChangeRecords = std::shared_ptr<pnc::pnc_common::TokenChangeRecords>;

    // Builds the store's labels, refreshes it and clears the send marks.
    // Without records the factory reset is not recorded.
    CContractsCertificatesHandler(CryptoWrapper crypto, CredentialStore store, TimerSubject timer,
                                  ChangeRecords records = nullptr);
    ~CContractsCertificatesHandler() override = default;

    // Observes the authentication timer's Timeout and Stop without owning
    // itself through the timer; logs a failure when there is no timer.
    void RegisterObserver();
    // The wait after a failed try of the standing token changes
    // (StandingChangesRetry); the zorn manager's retry period, 10 s unless a
    // test shortens it.
    void SetStandingChangesWait(std::chrono::milliseconds first_wait);

    // CCH_AbstractInterface
    void RefreshDataRef() override;
    void BuildAndCheckDataRef() override;
    bool ResetAuthenticationDataRef() override;
    std::uint8_t GetSlotBitIndexes_UInt8(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const override;
    std::bitset<8> GetSlotBitIndexes_bitset(pnc::pnc_utilities::ECertificateEnvironmetType&& env_type) const override;
    std::vector<std::uint8_t> GetCertificateHashValue_V2G(
        pnc::pnc_utilities::ECertificateSlotIdx_V2G&& index) const override;
    std::vector<std::uint8_t> GetCertificateHashValue_PE(
        pnc::pnc_utilities::ECertificateSlotIdx_PE&& index) const override;
    bool MarkNextCertificateToSend() override;
    bool MarkFirstCertificateToSend() override;
    bool ExistCertificateMarkedToSend() const override;
    bool CertificateMarkedToSend_IsLastOne() const override;
    bool GetMarkedCertificate_IdxPos_1_10(std::uint8_t& position) const override;
    bool GetMarkedCertificate_ByteRawData(std::vector<std::uint8_t>& der) const override;
    bool CCrt_ExistContractsAvailableToSend() const override;
    bool CCrt_MarkTheFirstAvailableContract_Sent() override;
    bool CCrt_GetFromFirstAvailableContr_MoSub1CaCertificate(std::vector<std::uint8_t>& der) const override;
    bool CCrt_GetFromFirstAvailableContr_MoSub2CaCertificate(std::vector<std::uint8_t>& der) const override;
    bool CCrt_GetFromFirstAvailableContr_ContractCertificate(std::vector<std::uint8_t>& der) const override;
    bool CCrt_GetFromFirstAvailableContr_PrivateKey(std::vector<std::uint8_t>& der) const override;
    bool CCrt_ActiveKey_Available() const override;
    bool VCrt_ExistValidVehicleData() const override;
    bool VCrt_GetVehicleCertificate(std::vector<std::uint8_t>& der) const override;
    bool VCrt_GetVehicleKey(std::vector<std::uint8_t>& der) const override;
    bool SignChlg_SignTheCertificate(bool with_contract_key, std::vector<std::uint8_t>& data) const override;
    bool RetrieveCertificateEnvironmentType(const std::vector<std::uint8_t>& der, bool& is_v2g) const override;

    // CCH_SM_PNC_AbstractInterface
    bool SM_PNC_AllInitialTrustAnchorValid() const override;
    bool SM_PNC_VehicleCrtAndKeyValid() const override;
    bool SM_PNC_VehicleCrt_Or_CARootCrtPE_isMissing() const override;
    bool SM_PNC_AtLeastOneRootCACertificatesValid_V2G() const override;
    bool SM_PNC_AtLeastOneRootCACertificatesValid_PE() const override;
    bool SM_PNC_AtLeastOneRootCACertificatesValid_V2G_PE() const override;
    bool SM_PNC_AtLeastOneContractCertificatesValid() const override;
    void SM_PNC_CCH_TriggerRefresh_InitialTrustAnchor() override;
    void SM_PNC_CCH_TriggerRefresh_RootCACertificates() override;
    void SM_PNC_CCH_TriggerRefresh_ContractCertificates() override;
    void SM_PNC_CCH_TriggerRefresh_VehicleCrtKeyData() override;
    void SM_PNC_CCH_TriggerRefresh_AllCrtTypes() override;

    // CCH_ManagerInterface
    bool Get_InitTrustAnchorCrt_by_KeyId(pnc::pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID&& key_id,
                                         std::vector<std::uint8_t>& der) const override;
    bool ContractMemoryIdx_IsValid(std::uint8_t contract_index) const override;
    bool GetTeeObjPeriodValidity(CalendarTime& start, CalendarTime& end,
                                 pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                 std::uint8_t number) const override;
    bool GetTeeObjPeriodValidity(std::chrono::system_clock::time_point& start,
                                 std::chrono::system_clock::time_point& end,
                                 pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                 std::uint8_t number) const override;
    bool GetTeeObjPeriodValidity(std::string& start, std::string& end,
                                 pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&& category,
                                 std::uint8_t number) const override;
    bool GetOEMRootCACrt_SubjectKeyIdentifier(std::string& text) const override;
    bool TEEExist_AtLeastOneValidContract() const override;
    bool TEEExist_AtLeastOneInstalledContract() const override;
    bool TEEExist_AtLeastOneRootCACertificatesInstalled_V2G_PE() const override;
    bool TEEExist_ValidVehicleData() const override;
    bool TEEExist_InstalledVehicleData() const override;
    bool FactoryResetData(const pnc::pnc_common::TokenChangeRecords::Values& values, bool& factory_state) override;
    std::optional<pnc::pnc_common::TokenChangeRecords::Values> StandingFactoryReset() const override;
    bool VehicleCertificateStands() const override;
    bool FinishStandingChanges() const override;
    std::set<pnc_contr_certif_intf::CCH_ImplementationInterface::EPncAuthenticationDataBaseType> TakeLeftoverChanges()
        override;
    bool GetContract_Emaid(std::uint8_t contract_index, std::string& emaid) const override;
    bool GetContract_SubjectCommonName(std::uint8_t contract_index, std::string& common_name) const override;
    bool GetVehicleCrt_SerialNumber(std::string& serial_number) const override;

    // IAuthenticationTimerObserver: Stop and Timeout end an authentication,
    // so its send marks are cleared.
    void Update(EAuthTimerEventType event) override;

    // Not-before and not-after of one token certificate; false for a refused
    // number, no label, no token or no certificate.
    bool GetPeriodValidity_ITACrt_X509_Time(Botan::X509_Time& not_before, Botan::X509_Time& not_after,
                                            std::uint8_t key_id) const;
    bool GetPeriodValidity_CARootCrt_X509_Time(Botan::X509_Time& not_before, Botan::X509_Time& not_after,
                                               std::uint8_t slot_key_id,
                                               pnc::pnc_utilities::ECertificateEnvironmetType env_type) const;
    bool GetPeriodValidity_Contract_X509_Time(Botan::X509_Time& not_before, Botan::X509_Time& not_after,
                                              std::uint8_t contract_index) const;
    bool GetPeriodValidity_Vehicle_X509_Time(Botan::X509_Time& not_before, Botan::X509_Time& not_after) const;
    // Conversions of a read period; false when a time is unset or the clock of
    // the time point (also behind the calendar form) cannot hold it: before
    // 1970 or after 2262-04-11.
    bool GetPeriodValidity_X509T_to_T(CalendarTime& start, CalendarTime& end, const Botan::X509_Time& not_before,
                                      const Botan::X509_Time& not_after) const;
    bool GetPeriodValidity_X509T_to_T(std::chrono::system_clock::time_point& start,
                                      std::chrono::system_clock::time_point& end,
                                      const Botan::X509_Time& not_before, const Botan::X509_Time& not_after) const;
    bool GetPeriodValidity_X509T_to_T(std::string& start, std::string& end, const Botan::X509_Time& not_before,
                                      const Botan::X509_Time& not_after) const;

private:
    // Reads the period of the certificate under the store's label of the
    // element, through one use of the token connection.
    bool ReadPeriodByLabel(Botan::X509_Time& not_before, Botan::X509_Time& not_after,
                           pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE category, std::uint8_t key_id,
                           std::uint8_t contract_index) const;
    // Selects the certificate by category and number.
    bool ReadPeriod(Botan::X509_Time& not_before, Botan::X509_Time& not_after,
                    pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE category, std::uint8_t number) const;
    // ReadPeriod, converted into the form of `start` and `end` (the three public forms).
    template <typename Time>
    bool ReadPeriodAs(Time& start, Time& end, pnc::pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE category,
                      std::uint8_t number) const;
    void TriggerRefresh(pnc_contr_certif_intf::CCH_ImplementationInterface::EPncAuthenticationDataBaseType group,
                        const char* operation);
    // Runs a revocation of everything of one kind; false when it failed.
    bool RunRevocation(pnc::pnc_utilities::cryptolib_objects::REVOCATION_DATA_TYPE kind) const;
    // Records the factory reset's removals still to come and its values;
    // false when the record was refused.
    bool RecordFactoryReset(bool with_contracts, const pnc::pnc_common::TokenChangeRecords::Values& values) const;
    // What the removals that stand under their records take from the views,
    // read afresh (StandingRemovals).
    StandingRemovals::Taken Taken() const;

    std::forward_list<EAuthTimerEventType> m_timer_events;
    TimerSubject m_auth_timer;
    CredentialStore m_impl;
    CryptoWrapper m_crypto;
    ChangeRecords m_records;
    ara::log::Logger& m_logger;
    // When the standing token changes are tried again.
    mutable StandingChangesRetry m_retry;
};

}  // namespace pnc::pnc_service::pnc_contr_certif

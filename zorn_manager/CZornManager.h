#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CPnCFacadeComponent.h"
#include "app/Persistence_Privacy_Interface.h"
#include "app/Persistence_ZornMngr_Interface.h"
#include "certificate_handler/CCH_ManagerInterface.h"
#include "common/PncContractInstalZornMngType.h"
#include "common/UnknownRootReportOutcome.h"
#include "diagnostics/DiagInterface.h"
#include "platform/log/Logger.h"
#include "platform/zorn/format/DateTime.h"
#include "pnc_state/CStateMachinePnCIntf.h"
#include "pnc_state/IValidityTimerObserver.h"
#include "pnc_state/PrivacyModeObserverIntf.h"
#include "pnc_state/ValidityCheckTimerSubjectInterface.h"
#include "zorn_manager/ContainerHandlerInterface.h"
#include "zorn_manager/ContractHandlerInterface.h"
#include "zorn_manager/FactoryResetHandlerInterface.h"
#include "zorn_manager/GeneralHandlerInterface.h"
#include "zorn_manager/PrivacyValueWriter.h"
#include "zorn_manager/RootCaHandlerInterface.h"
#include "zorn_manager/StandingChangesFollower.h"
#include "zorn_manager/StatusHandlerInterface.h"
#include "zorn_manager/UnknownRootcaHandlerInterface.h"
#include "zorn_manager/VehCertsHandlerInterface.h"
#include "zorn_manager/ZornMngrIntf_CDN.h"
#include "zorn_manager/ZornMngrIntf_CNTR.h"
#include "zorn_manager/ZornMngrIntf_FRH.h"
#include "zorn_manager/ZornMngrIntf_GEN.h"
#include "zorn_manager/ZornMngrIntf_RCA.h"
#include "zorn_manager/ZornMngrIntf_UNKN.h"
#include "zorn_manager/ZornMngrIntf_VEH.h"
#include "zorn_model/MergedServerInterface.h"
#include "zorn_model/cdn/CCDNServiceInterface.h"

namespace pnc::pnc_zorn::pnc_certificate_administration {
class CertificateInstallationResData;
}

namespace pnc::pnc_zorn::mngr {

// The zorn manager (component kind 4): owns the certificate store "cdn", the
// main server "pnc_zorn" and the resource handlers, hands every handler what
// it needs, starts both servers during its initialisation and offers each
// handler, and the store, a narrow interface of its own.
//
// Start order: "cdn" first, with its path taken before any handler runs its
// Init (handlers read it); then every handler's Init; only then "pnc_zorn",
// so that no client request meets an element without its handler.
//
// The handlers, the store and the callbacks the manager installs elsewhere
// hold it weakly, so that it and everything it owns go when the component map
// lets go of it.
//
// No lock of its own: the references are written on the main thread before the
// servers start and only read afterwards.
class CZornManager : public pnc::CPnCFacadeComponent,
                     public std::enable_shared_from_this<CZornManager>,
                     public pnc::pnc_service::pnc_validity_check_timer::IValidityTimerObserver,
                     public ZornMngrIntf_FRH,
                     public ZornMngrIntf_RCA,
                     public ZornMngrIntf_CNTR,
                     public ZornMngrIntf_UNKN,
                     public ZornMngrIntf_VEH,
                     public ZornMngrIntf_CDN,
                     public ZornMngrIntf_GEN,
                     public pnc::pnc_service::pnc_privacy_mode_mdt::PrivacyModeObserverIntf {
public:
    using CCH_ManagerInterface = pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface;
    using PNC_VEHICLE_CERTIFICATE_STATUS = pnc::pnc_diag_utilities::PNC_VEHICLE_CERTIFICATE_STATUS;

    CZornManager();
    // For tests: the manager over the given store, server and handlers.
    struct Parts {
        std::shared_ptr<pnc::pnc_zorn::cdn::CCDNServiceInterface> cdn;
        std::shared_ptr<pnc::pnc_zorn::merged_zorn::MergedServerInterface> mergedServer;
        std::shared_ptr<pnc::pnc_zorn::resource_handlers::RootCaHandlerInterface> rootCaHandler;
        std::shared_ptr<pnc::pnc_zorn::resource_handlers::ContractHandlerInterface> contractsHandler;
        std::shared_ptr<pnc::pnc_zorn::resource_handlers::VehCertsHandlerInterface> vehCertsHandler;
        std::shared_ptr<pnc::pnc_zorn::resource_handlers::GeneralHandlerInterface> generalHandler;
        std::shared_ptr<pnc::pnc_zorn::resource_handlers::UnknownRootcaHandlerInterface> unknownRootcaHandler;
        std::shared_ptr<pnc::pnc_zorn::resource_handlers::FactoryResetHandlerInterface> factoryResetHandler;
        std::shared_ptr<pnc::pnc_zorn::resource_handlers::StatusHandlerInterface> statusHandler;
        // The period of the retry of token changes left standing.
        std::chrono::milliseconds standingChangesRetry = StandingChangesFollower::kPeriod;
    };
    explicit CZornManager(Parts parts);

    void Run() override;
    void Stop() override;
    void InitComponentsFactory() override;
    void SetElementRef(pnc::pnc_utilities::PNC_ELEMENT_TYPE& kind, std::shared_ptr<CPnCFacadeElement> element) override;
    void SetComponentRef(pnc::pnc_utilities::PNC_COMPONENT_TYPE& kind,
                         std::shared_ptr<CPnCFacadeComponent> component) override;

    // Installs the root CA container that the store holds at the reference,
    // shows the outcome in the element (a PncRootCaCertificateContainerObject),
    // keeps its id under "rootcaCID" once installed and removes the store's
    // object; true when installed.
    bool ProcessRootCACertificate(std::shared_ptr<zorn::BaseXObject> element, const std::string& reference) override;
    // The element's status and diagnosis cause of a failed installation's error code.
    void RootCa_ErrorInstallationCheck(std::uint8_t error,
                                       std::shared_ptr<ZornServer::PncRootCaCertificateContainerObject> element);

    // Installs the contract whose installation response the store holds at
    // the reference into the slot the element's name gives, shows the outcome
    // in the element and removes the store's object; true when installed.
    bool ProcessContract(std::shared_ptr<zorn::BaseXObject> element, const std::string& reference) override;
    // Revokes the contract of the slot the name gives: "successful" (also for
    // a name that is no slot) or "failedDeletionContr".
    std::string DeleteContract(std::string name) override;

    // The vehicle CSR container: made, signed with the ECU key, stored in
    // "cdn" and under "csr", and published on the vehicle certificate element.
    std::string CreateCSRBrant(bool& ok) override;
    // The header and payload parts joined by "."; empty, with `ok` cleared,
    // when a trust anchor certificate is missing or the ECU id is invalid.
    std::string build_CSR_ContainerHeaderAndBody(bool& ok, const std::string& request);
    // The ECU base, PKI CUID and PKI CUIM certificates, while `ok` holds.
    void get_ORTA_InitialTrustAnchor(bool& ok, std::vector<std::uint8_t>& ecuBase, std::vector<std::uint8_t>& pkiCuid,
                                     std::vector<std::uint8_t>& pkiCuim);
    // The file's whole content, a final line feed included; nothing when it
    // cannot be read or is no regular file of at most 4 KiB.
    std::optional<std::string> GetECUId(const std::string& path) const;
    // No byte of 0x80 or above.
    static bool ValidateECUID(const std::string& ecuId);

    // Vehicle certificate: the status (kept here and persisted), the stored
    // CSR container and its publication, the installed certificate.
    static std::string GetPncVehicleCertificateStatusStr(PNC_VEHICLE_CERTIFICATE_STATUS status);
    void RemoveCSRBrantContainerFromPersistency() override;
    void InstallvehicleCertificate(const std::string& chain, bool& ok) override;
    PNC_VEHICLE_CERTIFICATE_STATUS GetVehicleCertificateStatus() override;
    void SetVehicleCertificateStatus(PNC_VEHICLE_CERTIFICATE_STATUS status) override;
    void GetCSRBrantContainer(std::string& container) override;
    void StoreCSRBrantContainerToCdnPersistence(const std::string& container, std::string& location,
                                                bool persist) override;
    void DeleteVehicleKeyPair(bool& ok) override;
    bool GetVehicleCertifStartExpirationDate(CalendarTime& start, CalendarTime& end) override;
    bool GetVehicleCertificateSerialNumber(std::string& serialNumber) override;
    bool TEEVehicleCertificateStatus() override;
    bool VehicleCertificateStands() override;
    void ResetVehicleCertificateRoad() override;
    // The report of an unknown root CA certificate (routine 2 of the adapter
    // client); not stored without the unknown root CA handler.
    pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME ProcessUnknownRootCertificate(std::string&& evseId,
                                                                                 std::string&& certificate,
                                                                                 bool isV2g);

    // Key-value store; without the persistence an error line and the default.
    bool SaveData(std::string key, std::string value) override;
    bool GetData(const std::string& key, std::string& value) const override;
    void RemovePersistencyKeyValue(const std::string& key) override;

    // Certificate store and server.
    std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate> GetCertificateFromCdn(const std::string& uri) override;
    std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate> GetCertificate(const std::string& uri) override;
    std::string StoreCertificateToCdn(const std::string& bytes) override;
    void DeleteCertificateFromCdn(ara::rest::Uuid uuid) override;
    std::shared_ptr<ZornServer> GetZornServer() override;
    void GetCDNAbsolutePath(std::string& path) const override;

    // Diagnosis; without the diagnostics an error line.
    void RootCa_DiagErr_Reset() override;
    void Contract_DiagErr_InvalidContractMemoryIndex(bool active) override;
    void Contract_DiagErr_Reset() override;

    // The validity-check timer's period: the vehicle certificate handler checks.
    void Update() override;
    bool RootCA_PresentInTEE(std::string& containerId) override;
    void PrivacyModeUpdate(bool pr_mode) override;

    // "isFactoryDefault" of the reset element follows whether no contract and
    // no vehicle data are installed.
    void FactoryResetCheck();
    bool VerifyFactoryResetConditions() const;

    // The UTC calendar fields of the time point with its milliseconds and the
    // offset "+00:00"; 1900-01-01 00:00:00 when it cannot be converted.
    static zorn::format::DateTime timePoint_To_ZornDateTime(
        const std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>& time);

private:
    using PncContractObject = ZornServer::PncContractObject;

    // The three checks of the response: true when all pass; else false, with
    // the element's failure state set and `ok` false.
    bool verifyContractData(bool& ok,
                            const pnc::pnc_zorn::pnc_certificate_administration::CertificateInstallationResData& data,
                            std::shared_ptr<PncContractObject> contract, const std::uint8_t& memoryIndex);
    // The element's state and the diagnosis of the outcome; true only for an
    // installed contract whose state was set.
    bool Contract_SuccessfulInstallationCheck(pnc::pnc_utilities::PNC_CONTRACT_INSTAL_ZORN_MNG_TYPE outcome,
                                              std::shared_ptr<PncContractObject> contract);
    void updateZornContractsFields(const std::string& emaid, const std::uint8_t& memoryIndex,
                                   std::shared_ptr<PncContractObject> contract);
    // The container handler's extraction; an invalid container without the handler.
    pnc::pnc_service::pnc_service_container_handler::RootCaContainerData ExtractRootCaContainer(
        const std::string& container);
    // After a credential change: the elements follow what leftover records
    // that it carried out first removed (TokenChangeBacklog), except what the
    // change shows itself: its contract element, or with `byVehicleRoad` the
    // vehicle road's state.
    // Whether there were any.
    bool FollowLeftoverChanges(const std::shared_ptr<zorn::BaseXObject>& changingContract, bool byVehicleRoad);
    // The retry of StandingChangesFollower: token changes left standing are
    // carried out, and the elements follow what they and any carried out
    // before a signing changed, as after changes carried out at once; the
    // state machine computes its state again.
    void FollowStandingChanges();
    // The contract elements that show an installed contract give its
    // validity and name exactly while the token can use it: a contract whose
    // installation stands under its record shows them once it is carried
    // out. Each element is published.
    void ShowUsableContracts();
    // The element's validity and name are those of the token's contract in
    // the slot while it is the element's own (its contractId); absent
    // otherwise.
    void ShowUsableContract(const std::shared_ptr<PncContractObject>& contract, std::uint8_t slot);
    // A shared pointer to one of the manager's interfaces that shares its
    // ownership.
    template <class Interface>
    std::shared_ptr<Interface> As() {
        return std::static_pointer_cast<Interface>(shared_from_this());
    }
    void RegisterAuthentictimeObservers(const std::shared_ptr<CPnCFacadeComponent>& monitor);
    bool AllReferencesPresent() const;
    // The diagnostics, or an error line "[Zorn_Mngr] <operation>: DiagInterfaceImpl
    // pointer is NULL".
    pnc::diag::DiagInterface* Diag(const char* operation) const;
    // The key-value store, or an error line "CZornManager::<operation>:
    // Persistance pointer is NULL".
    pnc::pnc_service::pnc_service_persistence::Persistence_ZornMngr_Interface* KeyValueStore(
        const char* operation) const;

    ara::log::Logger& m_logger;
    std::shared_ptr<pnc::diag::DiagInterface> m_diagnostics;
    std::shared_ptr<pnc::pnc_service::pnc_service_container_handler::ContainerHandlerInterface> m_container_handler;
    std::shared_ptr<pnc::pnc_zorn::cdn::CCDNServiceInterface> m_cdn;
    std::shared_ptr<pnc::pnc_zorn::merged_zorn::MergedServerInterface> m_merged_server;
    std::shared_ptr<pnc::pnc_zorn::resource_handlers::RootCaHandlerInterface> m_rootca_handler;
    std::shared_ptr<pnc::pnc_zorn::resource_handlers::ContractHandlerInterface> m_contracts_handler;
    std::shared_ptr<pnc::pnc_zorn::resource_handlers::VehCertsHandlerInterface> m_vehcerts_handler;
    std::shared_ptr<pnc::pnc_zorn::resource_handlers::GeneralHandlerInterface> m_general_handler;
    std::shared_ptr<pnc::pnc_zorn::resource_handlers::UnknownRootcaHandlerInterface> m_unknown_rootca_handler;
    std::shared_ptr<pnc::pnc_zorn::resource_handlers::FactoryResetHandlerInterface> m_factory_reset_handler;
    std::shared_ptr<pnc::pnc_zorn::resource_handlers::StatusHandlerInterface> m_status_handler;
    std::shared_ptr<pnc::pnc_service::pnc_service_persistence::Persistence_ZornMngr_Interface> m_persistence;
    // Stores each mode it observes, once the persistence is there.
    std::unique_ptr<PrivacyValueWriter> m_privacy_values;
    std::shared_ptr<CCH_ManagerInterface> m_cch_mng;
    const std::chrono::milliseconds m_standing_changes_retry;
    // While the manager runs.
    std::unique_ptr<StandingChangesFollower> m_standing_changes;
    std::shared_ptr<pnc::pnc_service::pnc_sm_pnc::CStateMachinePnCIntf> m_state_machine;
    PNC_VEHICLE_CERTIFICATE_STATUS m_vehicle_certificate_status = PNC_VEHICLE_CERTIFICATE_STATUS::INVALID;
    std::shared_ptr<pnc::pnc_service::pnc_validity_check_timer::ValidityCheckTimerSubjectInterface> m_validity_timer;
    std::string m_cdn_path;
};

}  // namespace pnc::pnc_zorn::mngr

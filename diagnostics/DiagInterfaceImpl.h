#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/Persistence.h"
#include "common/CommandIds.h"
#include "diagnostics/DiagInterface.h"
#include "diagnostics/DtcEvents.h"
#include "diagnostics/ErrorsDiagImpl.h"
#include "diagnostics/FailureCauseCatalogue.h"
#include "platform/log/Logger.h"

namespace pnc::diag {

// The diagnostics component (kind 6). It keeps a flag and a persisted 16-bit
// lifetime counter per failure cause, owns the fourteen DTC events and the
// data-identifier providers, and applies the queued commands of DiagInterface
// on one worker thread.
//
// Locks: the data mutex guards flags, counters and the queue; queuing
// operations and getters hold it briefly, the worker holds it for a whole
// batch (DTC reports and persistence writes included). Order: data mutex,
// then the pending-flag mutex, a DTC event's lock or the persistence's lock.
//
// Published once initialised: instance() is how the data-identifier
// providers reach the getters. The process releases it with ReleaseInstance
// before main returns, so that the component goes on the main thread.
class DiagInterfaceImpl : public DiagInterface, public std::enable_shared_from_this<DiagInterfaceImpl> {
public:
    using COMMAND_IDS = pnc_diag_utilities::COMMAND_IDS;
    using Persistence = pnc_service::pnc_service_persistence::Persistence;
    using Flags6 = std::tuple<unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char>;
    using Flags7 = std::tuple<unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
                              unsigned char>;
    using Flags9 = std::tuple<unsigned char, unsigned char, unsigned char, unsigned char, unsigned char, unsigned char,
                              unsigned char, unsigned char, unsigned char>;
    using Counters6 =
        std::tuple<unsigned short, unsigned short, unsigned short, unsigned short, unsigned short, unsigned short>;
    using Counters7 = std::tuple<unsigned short, unsigned short, unsigned short, unsigned short, unsigned short,
                                 unsigned short, unsigned short>;
    using Counters9 = std::tuple<unsigned short, unsigned short, unsigned short, unsigned short, unsigned short,
                                 unsigned short, unsigned short, unsigned short, unsigned short>;

    // Must be owned by a std::shared_ptr: initialisation publishes shared_from_this().
    DiagInterfaceImpl();
    // Stops the worker, then destroys the providers in reverse order of creation.
    ~DiagInterfaceImpl() override;

    void Run() override;
    void Stop() override;
    // Once: offers the data identifiers, starts the worker, takes and offers
    // the DTC events, loads the counters, then publishes the component.
    // Throws when an offer fails (the instance stays unpublished).
    void InitComponentsFactory() override;
    // Keeps kind 5 as the persistence (empty when it is none); ignores other kinds.
    void SetComponentRef(pnc_utilities::PNC_COMPONENT_TYPE& kind,
                         std::shared_ptr<CPnCFacadeComponent> component) override;

    void ResetPncCauseFailureInstallationRootCertificateContainerErrors() override;
    void ResetPncCauseFailureInstallationVehicleCertificateErrors() override;
    void ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors() override;
    void ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate() override;
    void ResetPncCauseFailureInstallationContract() override;
    void ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates() override;
    void ResetPncCauseFailureAdaptiveDatabusServiceImplausible() override;
    void ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable() override;
    void ResetPncCauseFailureAdaptiveServiceRegistryNotReached() override;
    void ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush() override;
    void ResetPncCauseFailureGenericCommunicationErrorRevokeContract() override;
    void ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate() override;
    void ResetPncCauseFailureDeletionOfRequestedContract() override;
    void ResetPncCauseFailureRootCertifContaineOutdated() override;
    void ResetPncCauseFailureDeletionVehicleKeyPair() override;

    void SetFailureInstallationRootCertificateContainerFailedInstallationGeneric(ERROR_STATUS status) override;
    void SetFailureInstallationRootCertificateContainerFailedInvalidSignature(ERROR_STATUS status) override;
    void SetFailureInstallationRootCertificateContainerFailedDataMissing(ERROR_STATUS status) override;
    void SetFailureInstallationRootCertificateContainerFailedInvalidCertificate(ERROR_STATUS status) override;
    void SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction(ERROR_STATUS status) override;
    void SetFailureInstallationContractFailedInstallationGeneric(ERROR_STATUS status) override;
    void SetFailureInstallationContractFailedInvalidSignature(ERROR_STATUS status) override;
    void SetFailureInstallationContractFailedInvalidCPSChain(ERROR_STATUS status) override;
    void SetFailureInstallationContractFailedDecryptPrivateKey(ERROR_STATUS status) override;
    void SetFailureInstallationContractFailedInvalidContractMemoryIndex(ERROR_STATUS status) override;
    void SetFailureInstallationContractFailedInvalidContractCertificateChain(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU(
        ERROR_STATUS status) override;
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize(
        ERROR_STATUS status) override;
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP(
        ERROR_STATUS status) override;
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU(
        ERROR_STATUS status) override;
    void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP(
        ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedInstallationGeneric(ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq(ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS(
        ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedInvalidAuthCode(ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr(ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedInvalidPcid(ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId(ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq(ERROR_STATUS status) override;
    void SetFailureInstallationVehicleCertificateFailedInvalidReq(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS(
        ERROR_STATUS status) override;
    void SetFailureCommunicationErrorInstallationVehicleCertificateFailedCUBusy(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ(
        ERROR_STATUS status) override;
    void SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES(
        ERROR_STATUS status) override;
    void SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity(
        ERROR_STATUS status) override;
    void SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorDiagnosticPushFailedTimeoutPnCSCU(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorDiagnosticPushFailedCUbusy(ERROR_STATUS status) override;
    void SetFailureCommunicationErrorDiagnosticPushFailedInvalidData(ERROR_STATUS status) override;
    void SetFailureRootCertificateContainerOutdated(ERROR_STATUS status) override;

    void SetDTCFailureInstallationRootCertificateContainer(DTC_STATUS status) override;
    void SetDTCFailureCommunicationErrrorInstallationVehicleCertificate(DTC_STATUS status) override;
    void SetDTCInstallationVehicleCertificate(DTC_STATUS status) override;
    void SetDTCPNCRootCertificateContainerOutdatedAndCreateVehicleCertificateTimeoutRCC(DTC_STATUS status) override;
    void SetDTCDeletionOfVehicleKeyPair(DTC_STATUS status) override;
    void SetDTCInstallationOfContract(DTC_STATUS status) override;
    void SetDTCDeletionOfRequestedContract(DTC_STATUS status) override;
    void SetDTCCommunicationErrorReportingUnvalidatableRootCertificates(DTC_STATUS status) override;

    // The published component; empty before its initialisation has ended and after ReleaseInstance.
    static std::shared_ptr<DiagInterfaceImpl> instance();
    // Stops the data-identifier offers (waiting for reads in flight), then
    // drops the published component and the DTC events' class-wide pointers,
    // so that the caller drops the last reference unless another holder is
    // left. The process calls it on its main thread before main returns.
    static void ReleaseInstance();

    // Each copies, under the data mutex, the flags (by cause) or the counters
    // (by counter index) of one group, in group order.
    void GetFailureInstallationRootCertificateContainerErrors(unsigned char& cause0, unsigned char& cause1,
                                                              unsigned char& cause2, unsigned char& cause3,
                                                              unsigned char& cause4) const;
    void GetFailureCommunicationErrorRevocationVehicleCerttificateFailedInvalidActionIdCounter(
        unsigned char& cause5) const;
    void GetFailureInstallationContractErrors(Flags6& causes6To11) const;
    void GetFailureCommunicationErrorUnvalidatableRootCertificates(Flags6& causes12To17) const;
    void GetFailureInstallationVehicleCertificateFailedErrors(Flags9& causes18To26) const;
    void GetFailureCommunicationErrorInstallVehicleCertificate(Flags7& causes27To33) const;
    void GetFailureCommunicationErrorRevocationContractFailedInvalidContractMemoryIndexCounter(
        unsigned char& cause34) const;
    // Also logs the flag of cause 37.
    void GetFailureCommunicationErrordiagnosticPush(unsigned char& cause35, unsigned char& cause36,
                                                    unsigned char& cause37, unsigned char& cause38) const;
    void GetFailureInstallationRootCertificateContainerLifetimeCounter(unsigned short& counter0,
                                                                       unsigned short& counter1,
                                                                       unsigned short& counter2,
                                                                       unsigned short& counter3,
                                                                       unsigned short& counter4) const;
    void GetFailureCommunicationUnvalidatableRootCertificatesLifetime(Counters6& counters5To10) const;
    void GetFailureInstallationVehicleCertificateLifetimeFailedCounter(Counters9& counters11To19) const;
    void GetFailureCommunicationErrorInstallVehicleCertificateLifetime(Counters7& counters20To26) const;
    void GetFailureCommunicationErrorRevocationVehicleCerttificateLifetimeFailedInvalidActionIdCounter(
        unsigned short& counter27) const;
    void GetFailureInstallationContractLifetimeCounters(Counters6& counters28To33) const;
    void GetFailureCommunicationErrorRevocationContractLifetimeFailedInvalidContractMemoryIndexCounter(
        unsigned short& counter34) const;
    void GetFailureCommunicationErrordiagnosticPushLifetime(unsigned short& counter35, unsigned short& counter36,
                                                           unsigned short& counter37,
                                                           unsigned short& counter38) const;

protected:
    // Test seams: stopping the worker while the component is still held, and
    // queuing a command that no operation queues.
    void uninitialize();
    // Logs "[DIAG]DiagInterfaceImpl::" + `text` (no line when `text` is null),
    // queues the command with its status (ignored for resetters) and wakes the worker.
    void Queue(const char* text, COMMAND_IDS command, ERROR_STATUS status = ERROR_STATUS::ERROR_NOT_ACTIVE);

private:
    struct QueuedCommand {
        COMMAND_IDS command;
        ERROR_STATUS status;
    };

    void initialize();
    void CreateErrors();
    void CreateDTCs();
    void ReadPersistenceInfoAtStartup();
    void UpdateErrorStatus();
    void ProcessCommands();
    // The handlers of the command maps; the worker calls them with the data mutex held.
    void SetterCause(std::uint8_t cause, ERROR_STATUS status);
    void SetterRootCertifContainerOutdated(ERROR_STATUS status);
    void ResetterGroup(const GroupResetter& resetter);
    void QueueCause(COMMAND_IDS command, ERROR_STATUS status);
    void QueueResetter(COMMAND_IDS command);
    void ReportDtc(std::size_t dtcEvent, DTC_STATUS status);
    template <std::size_t First, typename... Out>
    void CopyFlags(Out&... out) const;
    template <std::size_t First, typename... Out>
    void CopyCounters(Out&... out) const;

    std::array<unsigned char, kFailureCauseCount> m_flags{};  // by cause
    std::array<unsigned short, pnc_diag_utilities::kLifetimeCounterCount> m_counters{};  // by COUNTERINDEX
    std::thread m_worker;
    mutable std::mutex m_dataMutex;
    std::mutex m_pendingMutex;
    std::condition_variable m_wakeUp;
    bool m_pending = false;
    bool m_workerRunning = true;
    bool m_stopping = false;
    std::vector<QueuedCommand> m_commands;
    ara::log::Logger& m_logger;
    std::shared_ptr<Persistence> m_persistence;
    std::map<COMMAND_IDS, std::function<void(ERROR_STATUS)>> m_setterHandlers;
    std::map<COMMAND_IDS, std::function<void()>> m_resetterHandlers;
    // In creation order; a slot is read and written atomically, as the worker may report while the events
    // are taken, and stays empty after a failed start.
    std::array<std::shared_ptr<dtc::DtcEvent>, dtc::kDtcEventCount> m_dtcEvents;
    const std::string m_instanceSpecifier{"1"};
    std::vector<std::unique_ptr<error::ErrorsDiagImpl>> m_errors;  // in creation order

    static inline std::mutex s_publishedMutex;
    static inline std::shared_ptr<DiagInterfaceImpl> s_published;
};

}  // namespace pnc::diag

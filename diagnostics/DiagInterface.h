/*
 * Splits failure reporting into resets for a group of causes, setters for a single cause and
 * setters that address a DTC directly. In DiagInterfaceImpl the first two kinds share one queue,
 * so a reset called after a setter is also applied after it, while a direct DTC status is passed
 * on within the call and can overtake queued work for the same DTC. Flags, lifetime counters and
 * DTCs are separate state: a reset leaves the counters as they are, and a direct DTC status
 * changes neither flags nor counters.
 */
#pragma once

#include "app/CPnCFacadeComponent.h"
#include "common/DtcStatus.h"
#include "common/ErrorStatus.h"

namespace pnc::diag {

// The only way into the diagnostics (component kind 6). Resetters and setters
// queue a command and return at once; one worker of the component applies the
// queued commands in call order: setters set their cause's flag and, with
// ERROR_ACTIVE, count the cause's persisted lifetime counter and report its
// DTC failed; resetters clear their group's flags and report its DTC passed.
// The direct DTC setters hand their status to one DTC event at once, on the
// caller's thread. Safe from any thread; nothing is reported back to callers.
class DiagInterface : public CPnCFacadeComponent {
public:
    using ERROR_STATUS = pnc_diag_utilities::ERROR_STATUS;
    using DTC_STATUS = pnc_diag_utilities::DTC_STATUS;

    ~DiagInterface() override;

    // A reset writes 0 to its group's flags. Example: a setter called with ERROR_ACTIVE and then
    // the reset of its group leave the flag at 0 and the lifetime counter one higher than before.
    // Which flags and which DTC belong to a reset is decided by the table kGroupResetters; a reset
    // without an entry there queues nothing.
    virtual void ResetPncCauseFailureInstallationRootCertificateContainerErrors() = 0;
    virtual void ResetPncCauseFailureInstallationVehicleCertificateErrors() = 0;
    virtual void ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors() = 0;
    virtual void ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate() = 0;
    virtual void ResetPncCauseFailureInstallationContract() = 0;
    virtual void ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates() = 0;
    virtual void ResetPncCauseFailureAdaptiveDatabusServiceImplausible() = 0;
    virtual void ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable() = 0;
    virtual void ResetPncCauseFailureAdaptiveServiceRegistryNotReached() = 0;
    virtual void ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush() = 0;
    virtual void ResetPncCauseFailureGenericCommunicationErrorRevokeContract() = 0;
    virtual void ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate() = 0;
    virtual void ResetPncCauseFailureDeletionOfRequestedContract() = 0;
    virtual void ResetPncCauseFailureRootCertifContaineOutdated() = 0;
    virtual void ResetPncCauseFailureDeletionVehicleKeyPair() = 0;

    // Repeated calls are not merged: three calls with ERROR_ACTIVE add three to the lifetime
    // counter and, where the cause has a DTC, report it three times. Any other status overwrites
    // the flag and does nothing else, so it does not take back a DTC already reported failed; that
    // needs the group's reset or a direct DTC status.
    virtual void SetFailureInstallationRootCertificateContainerFailedInstallationGeneric(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationRootCertificateContainerFailedInvalidSignature(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationRootCertificateContainerFailedDataMissing(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationRootCertificateContainerFailedInvalidCertificate(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert(ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction(ERROR_STATUS status) = 0;
    // The getters of the implementation read the flags of the six contract causes at positions 6
    // to 11, but their lifetime counters at 28 to 33; a cause number is therefore no counter
    // index.
    virtual void SetFailureInstallationContractFailedInstallationGeneric(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationContractFailedInvalidSignature(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationContractFailedInvalidCPSChain(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationContractFailedDecryptPrivateKey(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationContractFailedInvalidContractMemoryIndex(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationContractFailedInvalidContractCertificateChain(ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP(
        ERROR_STATUS status) = 0;
    // These nine causes concern the installation itself. The seven communication causes of the
    // same installation follow from the first timeout setter on and have a reset of their own, so
    // a full clean-up takes both resets.
    virtual void SetFailureInstallationVehicleCertificateFailedInstallationGeneric(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS(
        ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationVehicleCertificateFailedInvalidAuthCode(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationVehicleCertificateFailedInvalidPcid(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq(ERROR_STATUS status) = 0;
    virtual void SetFailureInstallationVehicleCertificateFailedInvalidReq(ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorInstallationVehicleCertificateFailedCUBusy(ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA(
        ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex(ERROR_STATUS status) = 0;
    // For these four the flags and the lifetime counters are both read at positions 35 to 38.
    virtual void SetFailureCommunicationErrorDiagnosticPushFailedTimeoutPnCSCU(ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS(ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorDiagnosticPushFailedCUbusy(ERROR_STATUS status) = 0;
    virtual void SetFailureCommunicationErrorDiagnosticPushFailedInvalidData(ERROR_STATUS status) = 0;
    // With ERROR_ACTIVE reports its DTC failed, with any other status passed; it has no flag or counter.
    virtual void SetFailureRootCertificateContainerOutdated(ERROR_STATUS status) = 0;

    // A direct status needs the DTC event, which the component takes during its start. A call made
    // earlier, or after a start that failed before reaching the event, ends in an error log entry,
    // and the status is not kept for later.
    virtual void SetDTCFailureInstallationRootCertificateContainer(DTC_STATUS status) = 0;
    virtual void SetDTCFailureCommunicationErrrorInstallationVehicleCertificate(DTC_STATUS status) = 0;
    virtual void SetDTCInstallationVehicleCertificate(DTC_STATUS status) = 0;
    // Addresses the same DTC event as SetFailureRootCertificateContainerOutdated, which goes
    // through the queue; when both are used, the status that reaches the event last need not be
    // that of the last call.
    virtual void SetDTCPNCRootCertificateContainerOutdatedAndCreateVehicleCertificateTimeoutRCC(
        DTC_STATUS status) = 0;
    virtual void SetDTCDeletionOfVehicleKeyPair(DTC_STATUS status) = 0;
    virtual void SetDTCInstallationOfContract(DTC_STATUS status) = 0;
    virtual void SetDTCDeletionOfRequestedContract(DTC_STATUS status) = 0;
    virtual void SetDTCCommunicationErrorReportingUnvalidatableRootCertificates(DTC_STATUS status) = 0;
};

}  // namespace pnc::diag

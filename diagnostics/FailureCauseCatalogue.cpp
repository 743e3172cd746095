/*
 * Maps each failure cause to its counter and DTC event, and each reset command to the flags it
 * clears and the event it reports passed. The two tables are tied by position: a reset row picks a
 * run of rows in kFailureCauses by first index and count, so the order of the causes carries
 * meaning. Events are named by compile-time slot numbers that both tables share, so a failed
 * report and the matching passed report reach the same event. The command worker draws on these
 * constant rows and no code here changes them.
 */
#include "diagnostics/FailureCauseCatalogue.h"

#include "diagnostics/DtcEvents.h"

namespace pnc::diag {

using pnc_diag_utilities::COMMAND_IDS;
using pnc_diag_utilities::COUNTERINDEX;

namespace {

// The DTC events that the catalogue names.
constexpr std::size_t kAdaptiveDatabusServiceImplausibleSlot = dtc::kDtcSlot<dtc::AdaptiveDatabusServiceImplausible>;
// Appears in a reset row but in no cause row: its reset command reports the event passed and
// clears no cause flag.
constexpr std::size_t kAdaptiveDatabusServiceNotAvailableSlot = dtc::kDtcSlot<dtc::AdaptiveDatabusServiceNotAvailable>;
// Like the two databus events above, this one has a reset row with a cause count of 0, so no flag
// or counter in these tables is tied to it.
constexpr std::size_t kAdaptiveServRegNotReachedSlot = dtc::kDtcSlot<dtc::AdaptiveServRegNotReached>;
// Shared by causes 27 to 33, the communication side of installing a vehicle certificate. Keep it
// apart from kErrorInstallVehCertifSlot, which covers causes 18 to 26 and has a reset command of
// its own.
constexpr std::size_t kCommErrInstallVehCertifSlot = dtc::kDtcSlot<dtc::CommErrInstallVehCertif>;
// Shared by causes 12 to 17. One reset command clears all six flags and reports this event passed,
// so a new cause for this event must also lie inside that run.
constexpr std::size_t kCommErrReportingUnvalidatableRootCertificateSlot =
    dtc::kDtcSlot<dtc::CommErrReportingUnvalidatableRootCertificate>;
// Reported failed by cause 34 alone, whose reset row therefore has a count of 1.
constexpr std::size_t kDeletionOfRequestedContractSlot = dtc::kDtcSlot<dtc::DeletionOfRequestedContract>;
// Reported failed by cause 5, yet the two are reset by separate commands: one clears the flag of
// cause 5 and names no event, the other reports this event passed and clears no flag. Both are
// needed to undo the whole effect of that cause.
constexpr std::size_t kDeletionVehKeyPairSlot = dtc::kDtcSlot<dtc::DeletionVehKeyPair>;
// Shared by causes 18 to 26, the largest group with nine flags. Any of them reports this one event
// failed, so the event alone does not tell which cause was set; the flags and counters do.
constexpr std::size_t kErrorInstallVehCertifSlot = dtc::kDtcSlot<dtc::ErrorInstallVehCertif>;
// Named in the reset row for causes 35 to 38, while those causes themselves carry kNoDtcEvent.
// Setting one of them therefore reports no event from this table, but resetting the group still
// reports this one passed.
constexpr std::size_t kGenericCommErrDiagPushSlot = dtc::kDtcSlot<dtc::GenericCommErrDiagPush>;
// Separate from kDeletionOfRequestedContractSlot: resetting this event clears no flag, so cause 34
// stays as it is until its own reset command runs.
constexpr std::size_t kGenericCommErrRevokeContractSlot = dtc::kDtcSlot<dtc::GenericCommErrRevokeContract>;
// The template argument has to match the spelling of the dtc type, otherwise the slot does not
// compile. Its reset clears no flag, cause 5 included.
constexpr std::size_t kGenricCommErrRevokeVehCertifSlot = dtc::kDtcSlot<dtc::GenricCommErrRevokeVehCertif>;
// Shared by causes 6 to 11, which one reset command clears together before the next run starts at
// 12.
constexpr std::size_t kInstallContractSlot = dtc::kDtcSlot<dtc::InstallContract>;
// Shared by causes 0 to 4. Reset rows with a count of 0 also have 0 as their first cause, but they
// do not touch this group.
constexpr std::size_t kInstallRootCertifContainerSlot = dtc::kDtcSlot<dtc::InstallRootCertifContainer>;
// Belongs to a reset row without cause flags; no row of kFailureCauses reports this event failed.
constexpr std::size_t kRootCertifContainerOutdatedTimeoutRCCSlot =
    dtc::kDtcSlot<dtc::RootCertifContainerOutdatedTimeoutRCC>;

}  // namespace

// A row's index is the cause number, which must agree with the setter's command, so a row inserted
// or moved in the middle renumbers those after it and shifts the runs in kGroupResetters. The
// groups are 0-4, 5, 6-11, 12-17, 18-26, 27-33, 34 and 35-38. The array's size comes from the
// number of lifetime counters: a surplus row fails to compile, but a missing one leaves a zeroed
// last row with a null setter and event slot 0, which is not kNoDtcEvent. Cause 33 is the one row
// that writes no log line when queued.
const std::array<FailureCause, kFailureCauseCount> kFailureCauses{{
    {"SetFailureInstallationRootCertificateContainerFailedInstallationGeneric", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedInstallationGeneric, kInstallRootCertifContainerSlot},
    {"SetFailureInstallationRootCertificateContainerFailedInvalidSignature", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedInvalidSignature, kInstallRootCertifContainerSlot},
    {"SetFailureInstallationRootCertificateContainerFailedDataMissing", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedDataMissing, kInstallRootCertifContainerSlot},
    {"SetFailureInstallationRootCertificateContainerFailedInvalidCertificate", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedInvalidCertificate, kInstallRootCertifContainerSlot},
    {"SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedInvalidSignerCert, kInstallRootCertifContainerSlot},
    {"SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction", true,
     COUNTERINDEX::CommunicationErrorRevocationVechicleCertificateFailedInvalidAction, kDeletionVehKeyPairSlot},
    {"SetFailureInstallationContractFailedInstallationGeneric", true,
     COUNTERINDEX::InstallationContractFailedInstallationGeneric, kInstallContractSlot},
    {"SetFailureInstallationContractFailedInvalidSignature", true,
     COUNTERINDEX::InstallationContractFailedInvalidSignature, kInstallContractSlot},
    {"SetFailureInstallationContractFailedInvalidCPSChain", true,
     COUNTERINDEX::InstallationContractFailedInvalidCPSChain, kInstallContractSlot},
    {"SetFailureInstallationContractFailedDecryptPrivateKey", true,
     COUNTERINDEX::InstallationContractFailedDecryptPrivateKey, kInstallContractSlot},
    {"SetFailureInstallationContractFailedInvalidContractMemoryIndex", true,
     COUNTERINDEX::InstallationContractFailedInvalidContractMemoryIndex, kInstallContractSlot},
    {"SetFailureInstallationContractFailedInvalidContractCertificateChain", true,
     COUNTERINDEX::InstallationContractFailedInvalidContractCertificateChain, kInstallContractSlot},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU,
     kCommErrReportingUnvalidatableRootCertificateSlot},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy,
     kCommErrReportingUnvalidatableRootCertificateSlot},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize,
     kCommErrReportingUnvalidatableRootCertificateSlot},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP,
     kCommErrReportingUnvalidatableRootCertificateSlot},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU,
     kCommErrReportingUnvalidatableRootCertificateSlot},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP,
     kCommErrReportingUnvalidatableRootCertificateSlot},
    {"SetFailureInstallationVehicleCertificateFailedInstallationGeneric", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInstallationGeneric, kErrorInstallVehCertifSlot},
    {"SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedCreateVehicleCertCreationReq, kErrorInstallVehCertifSlot},
    {"SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS,
     kErrorInstallVehCertifSlot},
    {"SetFailureInstallationVehicleCertificateFailedInvalidAuthCode", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidAuthCode, kErrorInstallVehCertifSlot},
    {"SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidECUSerialNr, kErrorInstallVehCertifSlot},
    {"SetFailureInstallationVehicleCertificateFailedInvalidPcid", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidPcid, kErrorInstallVehCertifSlot},
    {"SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidRootCertContId, kErrorInstallVehCertifSlot},
    {"SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidVehCertSignReq, kErrorInstallVehCertifSlot},
    {"SetFailureInstallationVehicleCertificateFailedInvalidReq", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidReq, kErrorInstallVehCertifSlot},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU, kCommErrInstallVehCertifSlot},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS,
     kCommErrInstallVehCertifSlot},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedCUBusy", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedCUBusy, kCommErrInstallVehCertifSlot},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ,
     kCommErrInstallVehCertifSlot},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES,
     kCommErrInstallVehCertifSlot},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity,
     kCommErrInstallVehCertifSlot},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA", false,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA, kCommErrInstallVehCertifSlot},
    {"SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex", true,
     COUNTERINDEX::CommunicationErrorRevocationContractInvalidContractMemoryIndex, kDeletionOfRequestedContractSlot},
    {"SetFailureCommunicationErrorDiagnosticPushFailedTimeoutPnCSCU", true,
     COUNTERINDEX::CommunicationErrorDiagnosticPushFailedTimeoutPnCSCU, kNoDtcEvent},
    {"SetFailureCommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS", true,
     COUNTERINDEX::CommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS, kNoDtcEvent},
    {"SetFailureCommunicationErrorDiagnosticPushFailedCUbusy", true,
     COUNTERINDEX::CommunicationErrorDiagnosticPushFailedCUbusy, kNoDtcEvent},
    {"SetFailureCommunicationErrorDiagnosticPushFailedInvalidData", true,
     COUNTERINDEX::CommunicationErrorDiagnosticPushFailedInvalidData, kNoDtcEvent},
}};

// The nonzero runs cover the 39 causes once each: 5 + 9 + 7 + 1 + 6 + 6 + 4 + 1. For example,
// first cause 18 with count 9 clears 18 to 26, and the next row starts at 27. A wrong start or
// count would clear a neighbour's flag, or leave one set although its event is reported passed.
// Where the count is 0, the first cause has no meaning and just the event is handled. Each row
// carries its own command, so rows need not follow the order of the causes. The size 15 must equal
// the one in the header's declaration.
const std::array<GroupResetter, 15> kGroupResetters{{
    {COMMAND_IDS::ResetPncCauseFailureInstallationRootCertificateContainerErrors,
     "ResetPncCauseFailureInstallationRootCertificateContainerErrors", 0, 5, kInstallRootCertifContainerSlot},
    {COMMAND_IDS::ResetPncCauseFailureInstallationVehicleCertificateErrors,
     "ResetPncCauseFailureInstallationVehicleCertificateErrors", 18, 9, kErrorInstallVehCertifSlot},
    {COMMAND_IDS::ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors,
     "ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors", 27, 7, kCommErrInstallVehCertifSlot},
    {COMMAND_IDS::ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate,
     "ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate", 5, 1, kNoDtcEvent},
    {COMMAND_IDS::ResetPncCauseFailureInstallationContract, "ResetPncCauseFailureInstallationContract", 6, 6,
     kInstallContractSlot},
    {COMMAND_IDS::ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates,
     "ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates", 12, 6,
     kCommErrReportingUnvalidatableRootCertificateSlot},
    {COMMAND_IDS::ResetPncCauseFailureAdaptiveDatabusServiceImplausible,
     "ResetPncCauseFailureAdaptiveDatabusServiceImplausible", 0, 0, kAdaptiveDatabusServiceImplausibleSlot},
    {COMMAND_IDS::ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable,
     "ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable", 0, 0, kAdaptiveDatabusServiceNotAvailableSlot},
    {COMMAND_IDS::ResetPncCauseFailureAdaptiveServiceRegistryNotReached,
     "ResetPncCauseFailureAdaptiveServiceRegistryNotReached", 0, 0, kAdaptiveServRegNotReachedSlot},
    {COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush,
     "ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush", 35, 4, kGenericCommErrDiagPushSlot},
    {COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorRevokeContract,
     "ResetPncCauseFailureGenericCommunicationErrorRevokeContract", 0, 0, kGenericCommErrRevokeContractSlot},
    {COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate,
     "ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate", 0, 0, kGenricCommErrRevokeVehCertifSlot},
    {COMMAND_IDS::ResetPncCauseFailureDeletionOfRequestedContract, "ResetPncCauseFailureDeletionOfRequestedContract",
     34, 1, kDeletionOfRequestedContractSlot},
    {COMMAND_IDS::ResetPncCauseFailureRootCertifContaineOutdated, "ResetterPncCauseFailureRootCertifContaineOutdated",
     0, 0, kRootCertifContainerOutdatedTimeoutRCCSlot},
    {COMMAND_IDS::ResetPncCauseFailureDeletionVehicleKeyPair, "ResetPncCauseFailureDeletionVehicleKeyPair", 0, 0,
     kDeletionVehKeyPairSlot},
}};

}  // namespace pnc::diag

#include "diagnostics/FailureCauseCatalogue.h"

#include "diagnostics/DtcEvents.h"

namespace pnc::diag {

using pnc_diag_utilities::COMMAND_IDS;
using pnc_diag_utilities::COUNTERINDEX;

namespace {

// The DTC events that the catalogue names.
constexpr std::size_t kAdaptiveDatabusServiceImplausible = dtc::kDtcSlot<dtc::AdaptiveDatabusServiceImplausible>;
constexpr std::size_t kAdaptiveDatabusServiceNotAvailable = dtc::kDtcSlot<dtc::AdaptiveDatabusServiceNotAvailable>;
constexpr std::size_t kAdaptiveServRegNotReached = dtc::kDtcSlot<dtc::AdaptiveServRegNotReached>;
constexpr std::size_t kCommErrInstallVehCertif = dtc::kDtcSlot<dtc::CommErrInstallVehCertif>;
constexpr std::size_t kCommErrReportingUnvalidatableRootCertificate =
    dtc::kDtcSlot<dtc::CommErrReportingUnvalidatableRootCertificate>;
constexpr std::size_t kDeletionOfRequestedContract = dtc::kDtcSlot<dtc::DeletionOfRequestedContract>;
constexpr std::size_t kDeletionVehKeyPair = dtc::kDtcSlot<dtc::DeletionVehKeyPair>;
constexpr std::size_t kErrorInstallVehCertif = dtc::kDtcSlot<dtc::ErrorInstallVehCertif>;
constexpr std::size_t kGenericCommErrDiagPush = dtc::kDtcSlot<dtc::GenericCommErrDiagPush>;
constexpr std::size_t kGenericCommErrRevokeContract = dtc::kDtcSlot<dtc::GenericCommErrRevokeContract>;
constexpr std::size_t kGenricCommErrRevokeVehCertif = dtc::kDtcSlot<dtc::GenricCommErrRevokeVehCertif>;
constexpr std::size_t kInstallContract = dtc::kDtcSlot<dtc::InstallContract>;
constexpr std::size_t kInstallRootCertifContainer = dtc::kDtcSlot<dtc::InstallRootCertifContainer>;
constexpr std::size_t kRootCertifContainerOutdatedTimeoutRCC =
    dtc::kDtcSlot<dtc::RootCertifContainerOutdatedTimeoutRCC>;

}  // namespace

const std::array<FailureCause, kFailureCauseCount> kFailureCauses{{
    {"SetFailureInstallationRootCertificateContainerFailedInstallationGeneric", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedInstallationGeneric, kInstallRootCertifContainer},
    {"SetFailureInstallationRootCertificateContainerFailedInvalidSignature", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedInvalidSignature, kInstallRootCertifContainer},
    {"SetFailureInstallationRootCertificateContainerFailedDataMissing", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedDataMissing, kInstallRootCertifContainer},
    {"SetFailureInstallationRootCertificateContainerFailedInvalidCertificate", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedInvalidCertificate, kInstallRootCertifContainer},
    {"SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert", true,
     COUNTERINDEX::InstallationRootCertificateContainerFailedInvalidSignerCert, kInstallRootCertifContainer},
    {"SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction", true,
     COUNTERINDEX::CommunicationErrorRevocationVechicleCertificateFailedInvalidAction, kDeletionVehKeyPair},
    {"SetFailureInstallationContractFailedInstallationGeneric", true,
     COUNTERINDEX::InstallationContractFailedInstallationGeneric, kInstallContract},
    {"SetFailureInstallationContractFailedInvalidSignature", true,
     COUNTERINDEX::InstallationContractFailedInvalidSignature, kInstallContract},
    {"SetFailureInstallationContractFailedInvalidCPSChain", true,
     COUNTERINDEX::InstallationContractFailedInvalidCPSChain, kInstallContract},
    {"SetFailureInstallationContractFailedDecryptPrivateKey", true,
     COUNTERINDEX::InstallationContractFailedDecryptPrivateKey, kInstallContract},
    {"SetFailureInstallationContractFailedInvalidContractMemoryIndex", true,
     COUNTERINDEX::InstallationContractFailedInvalidContractMemoryIndex, kInstallContract},
    {"SetFailureInstallationContractFailedInvalidContractCertificateChain", true,
     COUNTERINDEX::InstallationContractFailedInvalidContractCertificateChain, kInstallContract},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU,
     kCommErrReportingUnvalidatableRootCertificate},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy,
     kCommErrReportingUnvalidatableRootCertificate},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize,
     kCommErrReportingUnvalidatableRootCertificate},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP,
     kCommErrReportingUnvalidatableRootCertificate},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU,
     kCommErrReportingUnvalidatableRootCertificate},
    {"SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP", true,
     COUNTERINDEX::CommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP,
     kCommErrReportingUnvalidatableRootCertificate},
    {"SetFailureInstallationVehicleCertificateFailedInstallationGeneric", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInstallationGeneric, kErrorInstallVehCertif},
    {"SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedCreateVehicleCertCreationReq, kErrorInstallVehCertif},
    {"SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS,
     kErrorInstallVehCertif},
    {"SetFailureInstallationVehicleCertificateFailedInvalidAuthCode", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidAuthCode, kErrorInstallVehCertif},
    {"SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidECUSerialNr, kErrorInstallVehCertif},
    {"SetFailureInstallationVehicleCertificateFailedInvalidPcid", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidPcid, kErrorInstallVehCertif},
    {"SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidRootCertContId, kErrorInstallVehCertif},
    {"SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidVehCertSignReq, kErrorInstallVehCertif},
    {"SetFailureInstallationVehicleCertificateFailedInvalidReq", true,
     COUNTERINDEX::InstallationVehicleCertificateFailedInvalidReq, kErrorInstallVehCertif},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU, kCommErrInstallVehCertif},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS,
     kCommErrInstallVehCertif},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedCUBusy", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedCUBusy, kCommErrInstallVehCertif},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ,
     kCommErrInstallVehCertif},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES,
     kCommErrInstallVehCertif},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity", true,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity,
     kCommErrInstallVehCertif},
    {"SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA", false,
     COUNTERINDEX::CommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA, kCommErrInstallVehCertif},
    {"SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex", true,
     COUNTERINDEX::CommunicationErrorRevocationContractInvalidContractMemoryIndex, kDeletionOfRequestedContract},
    {"SetFailureCommunicationErrorDiagnosticPushFailedTimeoutPnCSCU", true,
     COUNTERINDEX::CommunicationErrorDiagnosticPushFailedTimeoutPnCSCU, kNoDtcEvent},
    {"SetFailureCommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS", true,
     COUNTERINDEX::CommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS, kNoDtcEvent},
    {"SetFailureCommunicationErrorDiagnosticPushFailedCUbusy", true,
     COUNTERINDEX::CommunicationErrorDiagnosticPushFailedCUbusy, kNoDtcEvent},
    {"SetFailureCommunicationErrorDiagnosticPushFailedInvalidData", true,
     COUNTERINDEX::CommunicationErrorDiagnosticPushFailedInvalidData, kNoDtcEvent},
}};

const std::array<GroupResetter, 15> kGroupResetters{{
    {COMMAND_IDS::ResetPncCauseFailureInstallationRootCertificateContainerErrors,
     "ResetPncCauseFailureInstallationRootCertificateContainerErrors", 0, 5, kInstallRootCertifContainer},
    {COMMAND_IDS::ResetPncCauseFailureInstallationVehicleCertificateErrors,
     "ResetPncCauseFailureInstallationVehicleCertificateErrors", 18, 9, kErrorInstallVehCertif},
    {COMMAND_IDS::ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors,
     "ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors", 27, 7, kCommErrInstallVehCertif},
    {COMMAND_IDS::ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate,
     "ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate", 5, 1, kNoDtcEvent},
    {COMMAND_IDS::ResetPncCauseFailureInstallationContract, "ResetPncCauseFailureInstallationContract", 6, 6,
     kInstallContract},
    {COMMAND_IDS::ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates,
     "ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates", 12, 6,
     kCommErrReportingUnvalidatableRootCertificate},
    {COMMAND_IDS::ResetPncCauseFailureAdaptiveDatabusServiceImplausible,
     "ResetPncCauseFailureAdaptiveDatabusServiceImplausible", 0, 0, kAdaptiveDatabusServiceImplausible},
    {COMMAND_IDS::ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable,
     "ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable", 0, 0, kAdaptiveDatabusServiceNotAvailable},
    {COMMAND_IDS::ResetPncCauseFailureAdaptiveServiceRegistryNotReached,
     "ResetPncCauseFailureAdaptiveServiceRegistryNotReached", 0, 0, kAdaptiveServRegNotReached},
    {COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush,
     "ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush", 35, 4, kGenericCommErrDiagPush},
    {COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorRevokeContract,
     "ResetPncCauseFailureGenericCommunicationErrorRevokeContract", 0, 0, kGenericCommErrRevokeContract},
    {COMMAND_IDS::ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate,
     "ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate", 0, 0, kGenricCommErrRevokeVehCertif},
    {COMMAND_IDS::ResetPncCauseFailureDeletionOfRequestedContract, "ResetPncCauseFailureDeletionOfRequestedContract",
     34, 1, kDeletionOfRequestedContract},
    {COMMAND_IDS::ResetPncCauseFailureRootCertifContaineOutdated, "ResetterPncCauseFailureRootCertifContaineOutdated",
     0, 0, kRootCertifContainerOutdatedTimeoutRCC},
    {COMMAND_IDS::ResetPncCauseFailureDeletionVehicleKeyPair, "ResetPncCauseFailureDeletionVehicleKeyPair", 0, 0,
     kDeletionVehKeyPair},
}};

}  // namespace pnc::diag

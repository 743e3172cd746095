/*
 * Fixes the one-byte number by which each queued diagnostics command is told apart; it holds no
 * logic. Setters come first, 0 to 38, and resets follow from 39, with one more setter, 45, among
 * them. The setters do not share the numbering of COUNTERINDEX: only 0 to 4 and 34 to 38 agree, so
 * going from a command to its counter takes a mapping and not a cast.
 */
#pragma once

#include <cstdint>

namespace pnc::pnc_diag_utilities {

// The commands that the diagnostics queue, each named after the DiagInterface
// operation that queues it. 0 to 38 are the failure causes (a cause's number
// is its setter's command); 48 is not assigned.
enum class COMMAND_IDS : std::uint8_t {
    SetFailureInstallationRootCertificateContainerFailedInstallationGeneric = 0,
    SetFailureInstallationRootCertificateContainerFailedInvalidSignature = 1,
    SetFailureInstallationRootCertificateContainerFailedDataMissing = 2,
    SetFailureInstallationRootCertificateContainerFailedInvalidCertificate = 3,
    SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert = 4,
    // Its counter is 27. The name is spelled "Vechicle" here and in COUNTERINDEX but "Vehicle" in
    // reset 42, so a text search for one spelling misses the other.
    SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction = 5,
    // From here to 11 the counter is the command plus 22: DecryptPrivateKey is command 9 and
    // counter 31.
    SetFailureInstallationContractFailedInstallationGeneric = 6,
    SetFailureInstallationContractFailedInvalidSignature = 7,
    SetFailureInstallationContractFailedInvalidCPSChain = 8,
    SetFailureInstallationContractFailedDecryptPrivateKey = 9,
    SetFailureInstallationContractFailedInvalidContractMemoryIndex = 10,
    SetFailureInstallationContractFailedInvalidContractCertificateChain = 11,
    // From here to 33 the counter is the command less 7: this command, 12, belongs to counter 5,
    // and 33 belongs to counter 26.
    SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU = 12,
    SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy = 13,
    SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize = 14,
    SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP = 15,
    SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU = 16,
    SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP = 17,
    SetFailureInstallationVehicleCertificateFailedInstallationGeneric = 18,
    SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq = 19,
    SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS = 20,
    SetFailureInstallationVehicleCertificateFailedInvalidAuthCode = 21,
    SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr = 22,
    SetFailureInstallationVehicleCertificateFailedInvalidPcid = 23,
    SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId = 24,
    SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq = 25,
    SetFailureInstallationVehicleCertificateFailedInvalidReq = 26,
    SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU = 27,
    SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS = 28,
    SetFailureCommunicationErrorInstallationVehicleCertificateFailedCUBusy = 29,
    SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ = 30,
    SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES = 31,
    SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity = 32,
    SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA = 33,
    SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex = 34,
    SetFailureCommunicationErrorDiagnosticPushFailedTimeoutPnCSCU = 35,
    SetFailureCommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS = 36,
    SetFailureCommunicationErrorDiagnosticPushFailedCUbusy = 37,
    SetFailureCommunicationErrorDiagnosticPushFailedInvalidData = 38,
    // A reset can bear the name of a whole group whose setters are numbered singly: this one faces
    // five setters, 0 to 4.
    ResetPncCauseFailureInstallationRootCertificateContainerErrors = 39,
    ResetPncCauseFailureInstallationVehicleCertificateErrors = 40,
    ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors = 41,
    ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate = 42,
    ResetPncCauseFailureInstallationContract = 43,
    ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates = 44,
    // A setter among the resets, with no entry in COUNTERINDEX. A test for "up to 38" therefore
    // finds the counted causes but not every setter, and 45 must not serve as a counter index,
    // since the last one is 38.
    SetFailureRootCertificateContainerOutdated = 45,
    // No setter in this enum bears the name of this cause; the same goes for 47, 49 to 53 and 55.
    ResetPncCauseFailureAdaptiveDatabusServiceImplausible = 46,
    ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable = 47,
    // Numbering resumes after the gap, so a loop from 0 to 55 meets one value that has no
    // enumerator.
    ResetPncCauseFailureAdaptiveServiceRegistryNotReached = 49,
    ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush = 50,
    ResetPncCauseFailureGenericCommunicationErrorRevokeContract = 51,
    ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate = 52,
    ResetPncCauseFailureDeletionOfRequestedContract = 53,
    // Its counterpart by name is setter 45, although the two are spelled differently.
    ResetPncCauseFailureRootCertifContaineOutdated = 54,
    ResetPncCauseFailureDeletionVehicleKeyPair = 55,
};

}  // namespace pnc::pnc_diag_utilities

/*
 * Gives each counted failure cause a fixed index, which decides both its storage key and its place
 * in the lifetime records. The indexes have no gaps and are grouped by record, in blocks that
 * start at 0, 5, 11, 20, 27, 28, 34 and 35. Changing a number makes a cause take over a count
 * stored for another: if 11 and 12 changed places, each would read the other's value.
 */
#pragma once

#include <cstdint>

namespace pnc::pnc_diag_utilities {

// The 39 persisted lifetime counters of the diagnostics, one per failure
// cause, each named after its cause. Counter i is persisted under "ErrC<i>"
// and fills the lifetime records (LifetimeRecords.h) in this order.
enum class COUNTERINDEX : std::uint8_t {
    InstallationRootCertificateContainerFailedInstallationGeneric = 0,
    InstallationRootCertificateContainerFailedInvalidSignature = 1,
    InstallationRootCertificateContainerFailedDataMissing = 2,
    InstallationRootCertificateContainerFailedInvalidCertificate = 3,
    InstallationRootCertificateContainerFailedInvalidSignerCert = 4,
    // Start of the second record: the index less 5 is the field's position counted from 0, so
    // CUBusy, 6, is at position 1.
    CommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU = 5,
    CommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy = 6,
    CommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize = 7,
    CommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP = 8,
    CommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU = 9,
    CommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP = 10,
    InstallationVehicleCertificateFailedInstallationGeneric = 11,
    InstallationVehicleCertificateFailedCreateVehicleCertCreationReq = 12,
    InstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS = 13,
    InstallationVehicleCertificateFailedInvalidAuthCode = 14,
    InstallationVehicleCertificateFailedInvalidECUSerialNr = 15,
    InstallationVehicleCertificateFailedInvalidPcid = 16,
    InstallationVehicleCertificateFailedInvalidRootCertContId = 17,
    InstallationVehicleCertificateFailedInvalidVehCertSignReq = 18,
    InstallationVehicleCertificateFailedInvalidReq = 19,
    CommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU = 20,
    CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS = 21,
    CommunicationErrorInstallationVehicleCertificateFailedCUBusy = 22,
    CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ = 23,
    CommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES = 24,
    CommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity = 25,
    CommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA = 26,
    // Fills a record of its own with a single field.
    CommunicationErrorRevocationVechicleCertificateFailedInvalidAction = 27,
    InstallationContractFailedInstallationGeneric = 28,
    InstallationContractFailedInvalidSignature = 29,
    InstallationContractFailedInvalidCPSChain = 30,
    InstallationContractFailedDecryptPrivateKey = 31,
    InstallationContractFailedInvalidContractMemoryIndex = 32,
    InstallationContractFailedInvalidContractCertificateChain = 33,
    // From here to the end the index equals the number of the setter command, which holds for none
    // of 5 to 33.
    CommunicationErrorRevocationContractInvalidContractMemoryIndex = 34,
    CommunicationErrorDiagnosticPushFailedTimeoutPnCSCU = 35,
    CommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS = 36,
    CommunicationErrorDiagnosticPushFailedCUbusy = 37,
    CommunicationErrorDiagnosticPushFailedInvalidData = 38,
};

// One more than the last index, and the sum of the fields of the eight records: 5+6+9+7+1+6+1+4. A
// new cause has to raise it along with the enum and the records, as nothing here ties the three
// together at compile time.
constexpr std::uint8_t kLifetimeCounterCount = 39;

}  // namespace pnc::pnc_diag_utilities

/*
 * Overrides the vehicle certificate methods of the diagnostics interface so that each call only
 * leaves a line in a shared journal, which lets a test compare calls and their order as plain
 * text. Two local macros generate the overrides, one for resetters without an argument and one for
 * causes that carry a status. Methods not overridden here keep the behaviour of the base class.
 */
#pragma once

#include <memory>
#include <string>

#include "diagnostics/DiagInterfaceImpl.h"
#include "tests/common/Journal.h"

namespace pnc::test {

// The real diagnostics class, noting "diag <cause> <status>" for the vehicle
// certificate causes and "diag <resetter>" for their resetters.
class VehicleDiagnostics : public diag::DiagInterfaceImpl {
public:
    explicit VehicleDiagnostics(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}

// The method name itself becomes the journal text, so renaming a method also changes the lines a
// test has to expect.
#define PNC_RECORD_RESET(Name) \
    void Name() override { m_journal->Add("diag " #Name); }
// The cast writes the status as a number: a status of value 1 gives "diag <Name> 1". The base
// method is not called.
#define PNC_RECORD_CAUSE(Name)                                                    \
    void Name(ERROR_STATUS status) override {                                     \
        m_journal->Add("diag " #Name " " + std::to_string(static_cast<int>(status))); \
    }
    // Each name must match the base class letter for letter, or override stops the build.
    PNC_RECORD_RESET(ResetPncCauseFailureInstallationVehicleCertificateErrors)
    PNC_RECORD_RESET(ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors)
    PNC_RECORD_RESET(ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate)
    PNC_RECORD_CAUSE(SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedInstallationGeneric)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedInvalidAuthCode)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedInvalidPcid)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq)
    PNC_RECORD_CAUSE(SetFailureInstallationVehicleCertificateFailedInvalidReq)
    PNC_RECORD_CAUSE(SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU)
    PNC_RECORD_CAUSE(SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ)
    PNC_RECORD_CAUSE(SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES)
    PNC_RECORD_CAUSE(SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity)
    PNC_RECORD_CAUSE(SetFailureRootCertificateContainerOutdated)
#undef PNC_RECORD_CAUSE
#undef PNC_RECORD_RESET

private:
    // Shared with the test that reads the entries. It must not be null, because the overrides use
    // it directly.
    std::shared_ptr<Journal> m_journal;
};

}  // namespace pnc::test

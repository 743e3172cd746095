/*
 * Supplies each DTC event class with its fixed names and log texts, and drops the shared instances
 * on request. A constructor hands its row through DtcSingleton to DtcEvent, which keeps only a
 * reference, so the rows have static storage. They hold nothing but pointers to string literals
 * and are therefore ready before any event can be built, even during static initialisation. Their
 * order is for reading only; the release follows DtcEventsInCreationOrder.
 */
#include "diagnostics/DtcEvents.h"

namespace pnc::diag::dtc {

namespace {

// The rows of the fourteen DTC events, in ascending DTC order.
const DtcDescription kInstallRootCertifContainer{
    "InstallRootCertifContainer",
    "8495360",
    "InstallRootCertifContainer::InstallRootCertifContainerDetectedTest",
    "[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest(): Test FAILED",
    "[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest(): Test PASSED",
    "[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest "
    "this->m_pDiagMonitorInstallRootCertifContainer is NULL",
    "[DIAG]InstallRootCertifContainer::InstallRootCertifContainerDetectedTest(): data not collected",
};

// A row is filled by position, in the member order of DtcDescription. All seven members have the
// same type, so two exchanged texts would still compile and be logged in the wrong case.
const DtcDescription kCommErrInstallVehCertif{
    "CommErrInstallVehCertif",
    "8495361",
    "[DIAG]DiagnosticMonitor::CommErrInstallVehCertifDetectedTest",
    "[DIAG]CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest(): Test FAILED",
    "[DIAG]CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest(): Test PASSED",
    "[DIAG]CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest-this->m_pDiagMonitorInstallVehCertif is NULL",
    "[DIAG]CommErrInstallVehCertif::CommErrInstallVehCertifDetectedTest() : data not collected",
};

const DtcDescription kErrorInstallVehCertif{
    "ErrorInstallVehCertif",
    "8495362",
    "ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest",
    "[DIAG]ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest(): Test FAILED",
    "ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest(): Test PASSED",
    "[DIAG]ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest this->m_pDiagMonitorErrInstallVehCertif is NULL",
    "[DIAG]ErrorInstallVehCertif::ErrInstallVehCertifDetectedTest(): data not collected yet",
};

// Adjacent literals are joined without adding a character. The space at the end of the first part
// is what separates the two in the logged line.
const DtcDescription kRootCertifContainerOutdatedTimeoutRCC{
    "RootCertifContainerOutdatedTimeoutRCC",
    "8495363",
    " RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest",
    "[DIAG]RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest: Test FAILED",
    "[DIAG]RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest: Test PASSED",
    "[DIAG]RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest "
    "this->m_pDiagMonitorRootCertifContainerOutdatedTimeoutRCC is NULL",
    "[DIAG]RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCCDetectedTest: data not "
    "collected yet",
};

// The instance must stay in decimal: 8495364 is 0x81A104, but the hexadecimal spelling would be a
// different instance name.
const DtcDescription kGenricCommErrRevokeVehCertif{
    "GenricCommErrRevokeVehCertif",
    "8495364",
    "[DIAG]DiagnosticMonitor::CommErrRevokeVehCertifDetectedTest",
    "[DIAG]CommErrInstallVehCertif::CommErrRevokeVehCertifDetectedTest(): Test FAILED",
    "[DIAG]CommErrInstallVehCertif::CommErrRevokeVehCertifDetectedTest(): Test PASSED",
    "[DIAG]CommErrInstallVehCertif::CommErrRevokeVehCertifDetectedTest-this->m_pDiagMonitorRevokeVehCertif is NULL",
    "[DIAG]CommErrInstallVehCertif::CommErrRevokeVehCertifDetectedTest() : data not collected",
};

// The null last text means that a test before the first status writes no line about missing data;
// its result is false all the same.
const DtcDescription kDeletionVehKeyPair{
    "DeletionVehKeyPair",
    "8495365",
    "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest",
    "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest(): Test FAILED",
    "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest(): Test PASSED",
    "[DIAG]DeletionVehKeyPair::DeletionVehKeyPairDetectedTest this->m_pDiagMonitorDeletionVehKeyPair is NULL",
    nullptr,
};

// The failed and passed texts are null together, so this event's status is reported without a
// result line in the log.
const DtcDescription kInstallContract{
    "InstallContract",
    "8495366",
    "[DIAG]InstallContract::InstallContractDetectedTest",
    nullptr,
    nullptr,
    "[DIAG]InstallContract::InstallContractDetectedTest this->m_pDiagMonitorInstallContract is NULL",
    "[DIAG]InstallContract::InstallContractDetectedTest(): data not collected yet",
};

// Each row is used by exactly one constructor below, so an edit here changes one event.
const DtcDescription kGenericCommErrRevokeContract{
    "GenericCommErrRevokeContract",
    "8495367",
    "[DIAG]DiagnosticMonitor::CommErrRevokeContractDetectedTest",
    "[DIAG]GenricCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest(): Test FAILED",
    "[DIAG]GenricCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest(): Test PASSED",
    "[DIAG]GenricCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest-"
    "this->m_pDiagMonitorInstallVehCertif is NULL",
    "[DIAG]GenricCommErrRevokeContract::GenericCommErrRevokeContractDetectedTest() : data not collected",
};

// 8495360 to 8495368 are nine consecutive numbers, and the next row jumps to 8495584, so a DTC
// cannot be computed from the position of its row.
const DtcDescription kDeletionOfRequestedContract{
    "DeletionOfRequestedContract",
    "8495368",
    "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest()",
    "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest(): Test FAILED",
    "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest(): Test PASSED",
    "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest() "
    "this->m_pDiagMonitorDeletionOfRequestedContract is NULL",
    "[DIAG]DeletionOfRequestedContract::DeletionOfRequestedContractDetectedTest(): data not collected yet",
};

// The second run starts here and goes up to 8495588: five rows, which with the nine above make
// fourteen.
const DtcDescription kCommErrReportingUnvalidatableRootCertificate{
    "CommErrReportingUnvalidatableRootCertificate",
    "8495584",
    "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest",
    "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest(): Test FAILED",
    "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest(): Test PASSED",
    "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest "
    "this->m_pDiagMonitorUnvalidRootCertif is NULL",
    "[DIAG]CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertifTest() data not "
    "collected yet",
};

// As in kDeletionVehKeyPair, there is no text for missing data, so a false result before the first
// status comes without a log line that explains it.
const DtcDescription kGenericCommErrDiagPush{
    "GenericCommErrDiagPush",
    "8495585",
    "[DIAG]GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest",
    "[DIAG]GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest(): Test FAILED",
    "[DIAG]GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest(): Test PASSED",
    "[DIAG]GenericCommErrDiagPush::GenericCommErrDiagPushDetectedTest "
    "this->m_pDiagMonitorGenericCommErrDiagPush is NULL",
    nullptr,
};

// The texts spell out names as plain literals. Renaming a class or method does not change them;
// each has to be edited by hand.
const DtcDescription kAdaptiveServRegNotReached{
    "AdaptiveServRegNotReached",
    "8495586",
    "[DIAG]DiagnosticMonitor::AdaptiveServRegNotReachedDetectedTest",
    "[DIAG]AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest(): Test FAILED",
    "[DIAG]AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest(): Test PASSED",
    "[DIAG]AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest-"
    "this->m_pDiagMonitorInstallVehCertif is NULL",
    "[DIAG]AdaptiveServRegNotReached::AdaptiveServRegNotReachedDetectedTest() : data not collected",
};

// Nothing here checks the number in the instance string. A mistyped one shows up when the monitor
// is built and the instance is not deployed, or not at all if it happens to be another event's
// DTC.
const DtcDescription kAdaptiveDatabusServiceNotAvailable{
    "AdaptiveDatabusServiceNotAvailable",
    "8495587",
    "[DIAG]DiagnosticMonitor::AdaptiveDatabusServiceNotAvailableDetectedTest",
    "[DIAG]AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest(): Test FAILED",
    "[DIAG]AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest(): Test PASSED",
    "[DIAG]AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest-"
    "this->m_pDiagMonitorAdaptiveDatabusServiceNotAvailable is NULL",
    "[DIAG]AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailableDetectedTest() : data not collected",
};

// A further event needs a row here, a class with its constructor, and an entry in
// DtcEventsInCreationOrder, from which the count, the slots and the release are taken.
const DtcDescription kAdaptiveDatabusServiceImplausible{
    "AdaptiveDatabusServiceImplausible",
    "8495588",
    "[DIAG]DiagnosticMonitor::AdaptiveDatabusServiceImplausibleDetectedTest",
    "[DIAG]AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest(): Test FAILED",
    "[DIAG]AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest(): Test PASSED",
    "[DIAG]AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest-"
    "this->m_pDiagMonitorAdaptiveDatabusServiceImplausible is NULL",
    "[DIAG]AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausibleDetectedTest() : data not collected",
};

// The unnamed parameter is an empty tag that only lets the compiler deduce Events. The comma fold
// runs the calls from left to right, so CommErrInstallVehCertif is released first and
// GenricCommErrRevokeVehCertif last. A pointer that is already empty stays empty.
template <typename... Events>
void ReleaseEach(DtcEventList<Events...>) {
    (Events::ReleaseInstance(), ...);
}

}  // namespace

// The constructors are defined in this file because the rows are local to it. DtcSingleton without
// arguments names the class's own base. The base builds the monitor, so its exception passes
// through here and getInstance stores nothing.
InstallRootCertifContainer::InstallRootCertifContainer() : DtcSingleton(kInstallRootCertifContainer) {}
CommErrInstallVehCertif::CommErrInstallVehCertif() : DtcSingleton(kCommErrInstallVehCertif) {}
ErrorInstallVehCertif::ErrorInstallVehCertif() : DtcSingleton(kErrorInstallVehCertif) {}
RootCertifContainerOutdatedTimeoutRCC::RootCertifContainerOutdatedTimeoutRCC()
    : DtcSingleton(kRootCertifContainerOutdatedTimeoutRCC) {}
GenricCommErrRevokeVehCertif::GenricCommErrRevokeVehCertif() : DtcSingleton(kGenricCommErrRevokeVehCertif) {}
DeletionVehKeyPair::DeletionVehKeyPair() : DtcSingleton(kDeletionVehKeyPair) {}
InstallContract::InstallContract() : DtcSingleton(kInstallContract) {}
GenericCommErrRevokeContract::GenericCommErrRevokeContract() : DtcSingleton(kGenericCommErrRevokeContract) {}
DeletionOfRequestedContract::DeletionOfRequestedContract() : DtcSingleton(kDeletionOfRequestedContract) {}
CommErrReportingUnvalidatableRootCertificate::CommErrReportingUnvalidatableRootCertificate()
    : DtcSingleton(kCommErrReportingUnvalidatableRootCertificate) {}
GenericCommErrDiagPush::GenericCommErrDiagPush() : DtcSingleton(kGenericCommErrDiagPush) {}
AdaptiveServRegNotReached::AdaptiveServRegNotReached() : DtcSingleton(kAdaptiveServRegNotReached) {}
AdaptiveDatabusServiceNotAvailable::AdaptiveDatabusServiceNotAvailable()
    : DtcSingleton(kAdaptiveDatabusServiceNotAvailable) {}
AdaptiveDatabusServiceImplausible::AdaptiveDatabusServiceImplausible()
    : DtcSingleton(kAdaptiveDatabusServiceImplausible) {}

// An event that is still held elsewhere lives on, and a later getInstance would build a second one
// beside it. The pointers are not locked, so no other thread may be in getInstance during this
// call.
void ReleaseDtcInstances() { ReleaseEach(DtcEventsInCreationOrder{}); }

}  // namespace pnc::diag::dtc

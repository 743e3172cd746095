/*
 * Builds the table of expected effects, one row for each command number from 0 to 55, that the
 * diagnostics tests walk through or index. Three small builders fill the rows for setters,
 * resetters and the one number without an operation, and leave the fields that do not apply at
 * their defaults. Two modifiers return changed copies for the rows whose queue line departs from
 * the method name. The table is built on the first call and shared by all callers as a constant.
 */
#include "tests/diagnostics/CommandCatalogue.h"

namespace pnc::diag::test {

namespace {

using pnc_diag_utilities::ERROR_STATUS;
using Setter_operation = void (DiagInterface::*)(ERROR_STATUS);
using Resetter_operation = void (DiagInterface::*)();

// Expands to two arguments, the member pointer and its name as text, so the operation and its
// expected log line cannot drift apart. A misspelt name fails to compile. The macro is undefined
// after the table to keep it out of the rest of the code.
#define OPERATION(name) &DiagInterface::name, #name

// A null failedDtc stands for a setter that reports no event, as with commands 35 to 38. A counter
// of -1 stands for one that counts nothing, as with command 45.
CommandRow Setter(int command, Setter_operation operation, const char* name, int counter, const char* failedDtc) {
    CommandRow row;
    row.command = command;
    // The member pointer is captured by value, so the row can be copied and called long after this
    // builder has returned.
    row.call = [operation](DiagInterface& diag, ERROR_STATUS status) { (diag.*operation)(status); };
    row.queuedLog = name;
    // For commands 0 to 38 the number is also the index of the flag. Command 45 is the one setter
    // above that range, and it gets -1 because it has no flag.
    row.cause = command < 39 ? command : -1;
    row.counter = counter;
    // A std::string must not be built from a null pointer, so null becomes the empty text that
    // means no report.
    row.failedDtc = failedDtc ? failedDtc : "";
    return row;
}

// The cleared flags are a start and a length: 6 and 6 clear flags 6 to 11. With a length of 0
// nothing is cleared and the start has no meaning. Flags and reports are independent: command 42
// clears flag 5 without reporting, while command 55 reports 8495365 passed without clearing a
// flag.
CommandRow Resetter(int command, Resetter_operation operation, const char* name, int firstCleared, int clearedCount,
                    const char* passedDtc) {
    CommandRow row;
    row.command = command;
    // The status is accepted and dropped, so that setters and resetters can be called through one
    // signature.
    row.call = [operation](DiagInterface& diag, ERROR_STATUS) { (diag.*operation)(); };
    row.queuedLog = name;
    row.firstCleared = firstCleared;
    row.clearedCount = clearedCount;
    row.passedDtc = passedDtc ? passedDtc : "";
    return row;
}

// The call stays empty here, and calling an empty std::function throws std::bad_function_call.
// Code that walks the table has to test row.call first.
CommandRow Unassigned(int command) {
    CommandRow row;
    row.command = command;
    return row;
}

}  // namespace

// The local static is initialised once even when several threads make the first call, and the
// vector is not changed afterwards. References to its rows therefore stay valid until the program
// ends, and threads can read them without a lock.
const std::vector<CommandRow>& Catalogue() {
    // The position of a row equals its command number, so keep the order when adding one. Counters
    // are numbered differently from flags: commands 0 to 4 and 34 to 38 use their own number,
    // commands 12 to 33 use it less 7, command 5 has counter 27, and commands 6 to 11 have
    // counters 28 to 33. Command 18, for example, sets flag 18 and raises counter 11.
    static const std::vector<CommandRow> rows{
        Setter(0, OPERATION(SetFailureInstallationRootCertificateContainerFailedInstallationGeneric), 0, "8495360"),
        Setter(1, OPERATION(SetFailureInstallationRootCertificateContainerFailedInvalidSignature), 1, "8495360"),
        Setter(2, OPERATION(SetFailureInstallationRootCertificateContainerFailedDataMissing), 2, "8495360"),
        Setter(3, OPERATION(SetFailureInstallationRootCertificateContainerFailedInvalidCertificate), 3, "8495360"),
        Setter(4, OPERATION(SetFailureInstallationRootCertificateContainerFailedInvalidSignerCert), 4, "8495360"),
        Setter(5, OPERATION(SetFailureCommunicationErrorRevocationVechicleCertificateFailedInvalidAction), 27,
               "8495365"),
        Setter(6, OPERATION(SetFailureInstallationContractFailedInstallationGeneric), 28, "8495366"),
        Setter(7, OPERATION(SetFailureInstallationContractFailedInvalidSignature), 29, "8495366"),
        Setter(8, OPERATION(SetFailureInstallationContractFailedInvalidCPSChain), 30, "8495366"),
        Setter(9, OPERATION(SetFailureInstallationContractFailedDecryptPrivateKey), 31, "8495366"),
        Setter(10, OPERATION(SetFailureInstallationContractFailedInvalidContractMemoryIndex), 32, "8495366"),
        Setter(11, OPERATION(SetFailureInstallationContractFailedInvalidContractCertificateChain), 33, "8495366"),
        Setter(12, OPERATION(SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutPnCSCU), 5,
               "8495584"),
        Setter(13, OPERATION(SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedCUBusy), 6,
               "8495584"),
        Setter(14, OPERATION(SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedInvalidDataSize),
               7, "8495584"),
        Setter(15, OPERATION(SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedTimeoutCUZEP), 8,
               "8495584"),
        Setter(
            16,
            OPERATION(SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesPnCSCU),
            9, "8495584"),
        Setter(
            17,
            OPERATION(SetFailureCommunicationErrorReportingUnvalidatableRootCertificatesFailedReachedMaxRetriesCUZEP),
            10, "8495584"),
        Setter(18, OPERATION(SetFailureInstallationVehicleCertificateFailedInstallationGeneric), 11, "8495362"),
        Setter(19, OPERATION(SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReq), 12,
               "8495362"),
        Setter(
            20,
            OPERATION(SetFailureInstallationVehicleCertificateFailedCreateVehicleCertCreationReqReachedMaxRetriesPnCS),
            13, "8495362"),
        Setter(21, OPERATION(SetFailureInstallationVehicleCertificateFailedInvalidAuthCode), 14, "8495362"),
        Setter(22, OPERATION(SetFailureInstallationVehicleCertificateFailedInvalidECUSerialNr), 15, "8495362"),
        Setter(23, OPERATION(SetFailureInstallationVehicleCertificateFailedInvalidPcid), 16, "8495362"),
        Setter(24, OPERATION(SetFailureInstallationVehicleCertificateFailedInvalidRootCertContId), 17, "8495362"),
        Setter(25, OPERATION(SetFailureInstallationVehicleCertificateFailedInvalidVehCertSignReq), 18, "8495362"),
        Setter(26, OPERATION(SetFailureInstallationVehicleCertificateFailedInvalidReq), 19, "8495362"),
        Setter(27, OPERATION(SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutPnCSCU), 20,
               "8495361"),
        Setter(28, OPERATION(SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesPnCS), 21,
               "8495361"),
        Setter(29, OPERATION(SetFailureCommunicationErrorInstallationVehicleCertificateFailedCUBusy), 22, "8495361"),
        Setter(30, OPERATION(SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPREQ),
               23, "8495361"),
        Setter(31, OPERATION(SetFailureCommunicationErrorInstallationVehicleCertificateFailedReachedMaxRetriesCUZEPRES),
               24, "8495361"),
        Setter(32, OPERATION(SetFailureCommunicationErrorInstallationVehicleCertificateFailedSessionCounterParity), 25,
               "8495361"),
        Setter(33, OPERATION(SetFailureCommunicationErrorInstallationVehicleCertificateFailedTimeoutZEPOEMCA), 26,
               "8495361")
            .QueuedSilently(),
        Setter(34, OPERATION(SetFailureCommunicationErrorRevocationContractInvalidContractMemoryIndex), 34, "8495368"),
        Setter(35, OPERATION(SetFailureCommunicationErrorDiagnosticPushFailedTimeoutPnCSCU), 35, nullptr),
        Setter(36, OPERATION(SetFailureCommunicationErrorDiagnosticPushFailedReachedMaxRetriesPnCS), 36, nullptr),
        Setter(37, OPERATION(SetFailureCommunicationErrorDiagnosticPushFailedCUbusy), 37, nullptr),
        Setter(38, OPERATION(SetFailureCommunicationErrorDiagnosticPushFailedInvalidData), 38, nullptr),
        Resetter(39, OPERATION(ResetPncCauseFailureInstallationRootCertificateContainerErrors), 0, 5, "8495360"),
        Resetter(40, OPERATION(ResetPncCauseFailureInstallationVehicleCertificateErrors), 18, 9, "8495362"),
        Resetter(41, OPERATION(ResetPncCauseFailureCommunicationErrorInstallationVehicleCertificateErrors), 27, 7,
                 "8495361"),
        Resetter(42, OPERATION(ResetPncCauseFailureCommunicationErrorRevocationVehicleCertificate), 5, 1, nullptr),
        Resetter(43, OPERATION(ResetPncCauseFailureInstallationContract), 6, 6, "8495366"),
        Resetter(44, OPERATION(ResetPncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates), 12, 6,
                 "8495584"),
        Setter(45, OPERATION(SetFailureRootCertificateContainerOutdated), -1, "8495363"),
        Resetter(46, OPERATION(ResetPncCauseFailureAdaptiveDatabusServiceImplausible), 0, 0, "8495588"),
        Resetter(47, OPERATION(ResetPncCauseFailureAdaptiveDatabusServiceNotAvailable), 0, 0, "8495587"),
        Unassigned(48),
        Resetter(49, OPERATION(ResetPncCauseFailureAdaptiveServiceRegistryNotReached), 0, 0, "8495586"),
        Resetter(50, OPERATION(ResetPncCauseFailureGenericCommunicationErrorDiagnosticPush), 35, 4, "8495585"),
        Resetter(51, OPERATION(ResetPncCauseFailureGenericCommunicationErrorRevokeContract), 0, 0, "8495367"),
        Resetter(52, OPERATION(ResetPncCauseFailureGenericCommunicationErrorRevokeVehicleCertificate), 0, 0, "8495364"),
        Resetter(53, OPERATION(ResetPncCauseFailureDeletionOfRequestedContract), 34, 1, "8495368"),
        Resetter(54, OPERATION(ResetPncCauseFailureRootCertifContaineOutdated), 0, 0, "8495363")
            .QueuedAs("ResetterPncCauseFailureRootCertifContaineOutdated"),
        Resetter(55, OPERATION(ResetPncCauseFailureDeletionVehicleKeyPair), 0, 0, "8495365"),
    };
    return rows;
}

#undef OPERATION

// Works on a copy and returns it by value, so it can be chained onto a temporary row inside the
// table. The cleared text makes the tests expect that no queue line appears at all, not merely a
// different one.
CommandRow CommandRow::QueuedSilently() const {
    CommandRow row = *this;
    row.queuedLog.clear();
    return row;
}

// Replaces the name that OPERATION supplied, for a command whose queue line does not match its
// method. Command 54 needs it: the method starts with "Reset" but its line starts with "Resetter".
CommandRow CommandRow::QueuedAs(const std::string& text) const {
    CommandRow row = *this;
    row.queuedLog = text;
    return row;
}

}  // namespace pnc::diag::test

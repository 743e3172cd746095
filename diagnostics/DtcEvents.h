/*
 * Declares one class per DTC event and numbers the classes at compile time. Each class derives
 * from DtcSingleton of itself, which gives it an instance pointer of its own, and adds a public
 * constructor and a public name for the protected DetectedTest. DtcEventsInCreationOrder is the
 * one list behind the event count, the slots and the release, so a class left out of it has no
 * slot and is not released.
 */
#pragma once

#include <cstddef>
#include <type_traits>

#include "diagnostics/DtcEvent.h"

namespace pnc::diag::dtc {

// The fourteen DTC events, one class per DTC; their names, instances and
// texts are the rows of DtcEvents.cpp. Each test operation runs the shared
// test of DtcEvent.

class CommErrInstallVehCertif : public DtcSingleton<CommErrInstallVehCertif> {
public:
    // Public because std::make_shared in getInstance builds the object from outside the class.
    // Other code goes through getInstance, since a direct construction makes a further event for
    // the same instance specifier.
    CommErrInstallVehCertif();
    // The result is about sending, not about the DTC: a stored DTC_FAILED does not by itself make
    // it false.
    bool CommErrInstallVehCertifDetectedTest() { return DetectedTest(); }
};

class CommErrReportingUnvalidatableRootCertificate : public DtcSingleton<CommErrReportingUnvalidatableRootCertificate> {
public:
    CommErrReportingUnvalidatableRootCertificate();
    bool CommErrReportingUnvalidatableRootCertifTest() { return DetectedTest(); }
};

class DeletionOfRequestedContract : public DtcSingleton<DeletionOfRequestedContract> {
public:
    DeletionOfRequestedContract();
    bool DeletionOfRequestedContractDetectedTest() { return DetectedTest(); }
};

class DeletionVehKeyPair : public DtcSingleton<DeletionVehKeyPair> {
public:
    DeletionVehKeyPair();
    bool DeletionVehKeyPairDetectedTest() { return DetectedTest(); }
};

class InstallContract : public DtcSingleton<InstallContract> {
public:
    InstallContract();
    bool InstallContractDetectedTest() { return DetectedTest(); }
};

class InstallRootCertifContainer : public DtcSingleton<InstallRootCertifContainer> {
public:
    InstallRootCertifContainer();
    bool InstallRootCertifContainerDetectedTest() { return DetectedTest(); }
};

class ErrorInstallVehCertif : public DtcSingleton<ErrorInstallVehCertif> {
public:
    ErrorInstallVehCertif();
    bool ErrInstallVehCertifDetectedTest() { return DetectedTest(); }
};

class RootCertifContainerOutdatedTimeoutRCC : public DtcSingleton<RootCertifContainerOutdatedTimeoutRCC> {
public:
    RootCertifContainerOutdatedTimeoutRCC();
    bool RootCertifContainerOutdatedTimeoutRCCDetectedTest() { return DetectedTest(); }
};

class AdaptiveDatabusServiceImplausible : public DtcSingleton<AdaptiveDatabusServiceImplausible> {
public:
    AdaptiveDatabusServiceImplausible();
    bool AdaptiveDatabusServiceImplausibleDetectedTest() { return DetectedTest(); }
};

class AdaptiveDatabusServiceNotAvailable : public DtcSingleton<AdaptiveDatabusServiceNotAvailable> {
public:
    AdaptiveDatabusServiceNotAvailable();
    bool AdaptiveDatabusServiceNotAvailableDetectedTest() { return DetectedTest(); }
};

class AdaptiveServRegNotReached : public DtcSingleton<AdaptiveServRegNotReached> {
public:
    AdaptiveServRegNotReached();
    bool AdaptiveServRegNotReachedDetectedTest() { return DetectedTest(); }
};

class GenericCommErrDiagPush : public DtcSingleton<GenericCommErrDiagPush> {
public:
    GenericCommErrDiagPush();
    bool GenericCommErrDiagPushDetectedTest() { return DetectedTest(); }
};

class GenericCommErrRevokeContract : public DtcSingleton<GenericCommErrRevokeContract> {
public:
    GenericCommErrRevokeContract();
    bool GenericCommErrRevokeContractDetectedTest() { return DetectedTest(); }
};

class GenricCommErrRevokeVehCertif : public DtcSingleton<GenricCommErrRevokeVehCertif> {
public:
    GenricCommErrRevokeVehCertif();
    bool GenericCommErrRevokeVehCertifDetectedTest() { return DetectedTest(); }
};

// A list of DTC event classes, as a type.
template <typename... Events>
struct DtcEventList {
    // Counts entries, not distinct classes, so a class listed twice would count twice.
    static constexpr std::size_t kCount = sizeof...(Events);
};

// Every DTC event class, in the order in which the diagnostics take them.
using DtcEventsInCreationOrder = DtcEventList<CommErrInstallVehCertif, CommErrReportingUnvalidatableRootCertificate,
                                              DeletionOfRequestedContract, DeletionVehKeyPair, InstallContract,
                                              InstallRootCertifContainer, ErrorInstallVehCertif,
                                              RootCertifContainerOutdatedTimeoutRCC, AdaptiveDatabusServiceImplausible,
                                              AdaptiveDatabusServiceNotAvailable, AdaptiveServRegNotReached,
                                              GenericCommErrDiagPush, GenericCommErrRevokeContract,
                                              GenricCommErrRevokeVehCertif>;
constexpr std::size_t kDtcEventCount = DtcEventsInCreationOrder::kCount;

// The position of a DTC event class in DtcEventsInCreationOrder.
template <typename Event, typename List = DtcEventsInCreationOrder>
struct DtcSlotOf;
// Event is the head of the list, so its position is 0. The general form below matches such a list
// too; this one is more specialised and wins, which ends the recursion.
template <typename Event, typename... Events>
struct DtcSlotOf<Event, DtcEventList<Event, Events...>> : std::integral_constant<std::size_t, 0> {};
// Drops the head and counts one for it. Four classes stand before InstallContract, so its value is
// 1 + 1 + 1 + 1 + 0 = 4. A class that is not listed ends at the empty list, which has only the
// undefined primary template, and the build fails.
template <typename Event, typename First, typename... Events>
struct DtcSlotOf<Event, DtcEventList<First, Events...>>
    : std::integral_constant<std::size_t, 1 + DtcSlotOf<Event, DtcEventList<Events...>>::value> {};
// Runs from 0 for CommErrInstallVehCertif to 13 for GenricCommErrRevokeVehCertif, one below
// kDtcEventCount, so it can index an array with one element per event. Moving a class in the list
// changes the slots of others.
template <typename Event>
constexpr std::size_t kDtcSlot = DtcSlotOf<Event>::value;

// Drops the class-wide pointer of every DTC event, so that each goes with its last holder.
void ReleaseDtcInstances();

}  // namespace pnc::diag::dtc

/*
 * Ties each generated skeleton to one getter of DiagInterfaceImpl. Both are template arguments of
 * ErrorsDiagSkeletonImpl, so the tie is made at compile time and each provider has a base type of
 * its own. A class adds only the constructor that takes the instance; its behaviour comes from the
 * base and is used through the ErrorsDiagImpl interface. The classes stand in the order of
 * kErrorsDiagInCreationOrder, whereas the includes go by the number in their path.
 */
#pragma once

// The providers of the sixteen data identifiers, one class per DID over the
// DID's generated skeleton; ErrorsDiagSkeletonImpl is their one mechanism.

#include "diagnostics/ErrorsDiagSkeletonImpl.h"
#include "generated/diag/d_0801/DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetime.h"
#include "generated/diag/d_0802/DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetime.h"
#include "generated/diag/d_0803/DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetime.h"
#include "generated/diag/d_0804/DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetime.h"
#include "generated/diag/d_0805/DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetime.h"
#include "generated/diag/d_0806/DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetime.h"
#include "generated/diag/d_0807/DataIdentifier_PncCauseFailureCommunicationErrorRevocationContract.h"
#include "generated/diag/d_0808/DataIdentifier_PncCauseFailureInstallationContract.h"
#include "generated/diag/d_0809/DataIdentifier_PncCauseFailureInstallationRootCertificateContainer.h"
#include "generated/diag/d_080a/DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificates.h"
#include "generated/diag/d_080b/DataIdentifier_PncCauseFailureInstallationVehicleCertificate.h"
#include "generated/diag/d_080c/DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificate.h"
#include "generated/diag/d_080d/DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificate.h"
#include "generated/diag/d_080e/DataIdentifier_PncCauseFailureInstallationContractLifetime.h"
#include "generated/diag/d_15f0/DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPush.h"
#include "generated/diag/d_15f1/DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetime.h"

namespace pnc::diag::error {

// The getter is passed as a pointer to member, so renaming or removing it in DiagInterfaceImpl
// stops the build here instead of failing at run time.
class DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<orvel::services::diag::d_15f1::skeleton::
                                        DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeleton,
                                    &DiagInterfaceImpl::GetFailureCommunicationErrordiagnosticPushLifetime> {
public:
    // Being explicit, the constructor keeps an Instance_id from turning into a provider unasked.
    // The value parameter gives each provider its own copy.
    explicit DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// Plain counterpart of the class above. These two, d_15f0 and d_15f1, are the only ones outside
// the run from d_0801 to d_080e.
class DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<orvel::services::diag::d_15f0::skeleton::
                                        DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushSkeleton,
                                    &DiagInterfaceImpl::GetFailureCommunicationErrordiagnosticPush> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// The class name says Installation and the getter says Install. The template arguments make the
// link, not the names, so a search for one spelling does not find both.
class DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetimeSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_0803::skeleton::
              DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetimeSkeleton,
          &DiagInterfaceImpl::GetFailureCommunicationErrorInstallVehicleCertificateLifetime> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// Counterparts are not numbered side by side: this is d_080c, and its Lifetime class is d_0803.
// The number has to come from the include of the same name, not from counting.
class DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_080c::skeleton::
              DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateSkeleton,
          &DiagInterfaceImpl::GetFailureCommunicationErrorInstallVehicleCertificate> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// The Lifetime counterpart of this d_080a class is d_0805, declared further down after the
// revocation classes.
class DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_080a::skeleton::
              DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesSkeleton,
          &DiagInterfaceImpl::GetFailureCommunicationErrorUnvalidatableRootCertificates> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// The getter's name differs from that of the plain class below only by the word Lifetime in its
// middle, which is easy to miss when either is edited.
class DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetimeSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_0801::skeleton::
              DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetimeSkeleton,
          &DiagInterfaceImpl::
              GetFailureCommunicationErrorRevocationContractLifetimeFailedInvalidContractMemoryIndexCounter> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// Here d_0807 goes with the getter without Lifetime; d_0801 above has the other one.
class DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_0807::skeleton::
              DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractSkeleton,
          &DiagInterfaceImpl::GetFailureCommunicationErrorRevocationContractFailedInvalidContractMemoryIndexCounter> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// The double t in Certtificate belongs to the getter's name in DiagInterfaceImpl, so it must be
// written the same way here or the name is not found.
class DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetimeSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_0802::skeleton::
              DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetimeSkeleton,
          &DiagInterfaceImpl::
              GetFailureCommunicationErrorRevocationVehicleCerttificateLifetimeFailedInvalidActionIdCounter> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// Plain counterpart of d_0802, with the same spelling of Certtificate in its getter.
class DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_080d::skeleton::
              DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateSkeleton,
          &DiagInterfaceImpl::GetFailureCommunicationErrorRevocationVehicleCerttificateFailedInvalidActionIdCounter> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// This getter's name has no Error after Communication, unlike the getter of the plain d_080a
// class, so it cannot be formed from that one by adding Lifetime.
class DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetimeSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_0805::skeleton::
              DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetimeSkeleton,
          &DiagInterfaceImpl::GetFailureCommunicationUnvalidatableRootCertificatesLifetime> {
public:
    explicit DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// The plain getter ends in Errors and the one of the Lifetime class below in LifetimeCounters; the
// numbers are d_0808 and d_080e.
class DataIdentifier_PncCauseFailureInstallationContractSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_0808::skeleton::DataIdentifier_PncCauseFailureInstallationContractSkeleton,
          &DiagInterfaceImpl::GetFailureInstallationContractErrors> {
public:
    explicit DataIdentifier_PncCauseFailureInstallationContractSkeletonImpl(nuva::com::runtime::Instance_id instance);
};

class DataIdentifier_PncCauseFailureInstallationContractLifetimeSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_080e::skeleton::DataIdentifier_PncCauseFailureInstallationContractLifetimeSkeleton,
          &DiagInterfaceImpl::GetFailureInstallationContractLifetimeCounters> {
public:
    explicit DataIdentifier_PncCauseFailureInstallationContractLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// Here the getter ends in the singular LifetimeCounter, where the contract class above has the
// plural.
class DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetimeSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_0806::skeleton::
              DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetimeSkeleton,
          &DiagInterfaceImpl::GetFailureInstallationRootCertificateContainerLifetimeCounter> {
public:
    explicit DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// Goes with d_0806 above; as with the contract pair, the getter without Lifetime ends in Errors.
class DataIdentifier_PncCauseFailureInstallationRootCertificateContainerSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<orvel::services::diag::d_0809::skeleton::
                                        DataIdentifier_PncCauseFailureInstallationRootCertificateContainerSkeleton,
                                    &DiagInterfaceImpl::GetFailureInstallationRootCertificateContainerErrors> {
public:
    explicit DataIdentifier_PncCauseFailureInstallationRootCertificateContainerSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// In this pair the word Failed stands before the ending of both getters: LifetimeFailedCounter
// here for d_0804 and FailedErrors below for d_080b.
class DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetimeSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<orvel::services::diag::d_0804::skeleton::
                                        DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetimeSkeleton,
                                    &DiagInterfaceImpl::GetFailureInstallationVehicleCertificateLifetimeFailedCounter> {
public:
    explicit DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

// A further data identifier needs the include of its generated header and a class here, and a
// constructor and a factory entry in ErrorsDiagProviders.cpp. Without the entry it compiles but is
// not created with the others.
class DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeletonImpl final
    : public ErrorsDiagSkeletonImpl<
          orvel::services::diag::d_080b::skeleton::DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeleton,
          &DiagInterfaceImpl::GetFailureInstallationVehicleCertificateFailedErrors> {
public:
    explicit DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeletonImpl(
        nuva::com::runtime::Instance_id instance);
};

}  // namespace pnc::diag::error

/*
 * Builds the data-identifier providers and lists their factories in creation order. A caller takes
 * a function pointer from the vector and passes an instance; Make constructs the provider class
 * behind that pointer, whose constructor hands the instance and its own class name to
 * ErrorsDiagSkeletonImpl. The caller owns the result as an ErrorsDiagImpl and does not need the
 * concrete type. The constructors add no state and no work of their own.
 */
#include "diagnostics/ErrorsDiagProviders.h"

#include <memory>

namespace pnc::diag::error {

namespace {

// Each provider class gets its own function, all with the signature of ErrorsDiagFactory, which is
// what lets different types stand in one vector.
template <typename Provider>
std::unique_ptr<ErrorsDiagImpl> Make(const nuva::com::runtime::Instance_id& instance) {
    // The constructor takes its instance by value, so the caller's is copied and stays usable. An
    // exception from the constructor passes through and leaves no object behind. The virtual
    // destructor of ErrorsDiagImpl makes deletion through the returned pointer correct.
    return std::make_unique<Provider>(instance);
}

}  // namespace

// The parameter is this constructor's own copy, so moving from it does not touch the caller's
// instance. The base needs no template arguments here, because the skeleton and the getter were
// fixed in the class declaration.
DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeletonImpl") {}

// The text is the class name written by hand. Renaming the class does not change it, so the two
// have to be edited together.
DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushSkeletonImpl(nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushSkeletonImpl") {}

DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetimeSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(
          std::move(instance),
          "DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetimeSkeletonImpl") {}

// This class and the one before it differ only in the word Lifetime. The compiler does not compare
// the text with the class, so a copied constructor with the wrong text would build.
DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(
          std::move(instance),
          "DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateSkeletonImpl") {}

// The Lifetime counterpart does not follow directly: in the vector this class is at index 4 and
// its counterpart at index 9.
DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(
          std::move(instance),
          "DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesSkeletonImpl") {}

// Building a provider and offering it are separate steps; the owner calls
// ErrorsDiagImpl_OfferService on the finished object.
DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetimeSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetimeSkeletonImpl") {
}

DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractSkeletonImpl") {}

DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetimeSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(
          std::move(instance),
          "DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetimeSkeletonImpl") {}

DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(
          std::move(instance),
          "DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateSkeletonImpl") {}

// The two adjacent literals are joined without a gap, so the text equals the class name as in the
// other constructors.
DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetimeSkeletonImpl::
    DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(
          std::move(instance),
          "DataIdentifier_"
          "PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetimeSkeletonImpl") {}

// Here the plain class comes before its Lifetime counterpart, while the pairs after it have
// Lifetime first. The position of a provider can therefore not be told from its name.
DataIdentifier_PncCauseFailureInstallationContractSkeletonImpl::
    DataIdentifier_PncCauseFailureInstallationContractSkeletonImpl(nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance), "DataIdentifier_PncCauseFailureInstallationContractSkeletonImpl") {}

DataIdentifier_PncCauseFailureInstallationContractLifetimeSkeletonImpl::
    DataIdentifier_PncCauseFailureInstallationContractLifetimeSkeletonImpl(nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureInstallationContractLifetimeSkeletonImpl") {}

DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetimeSkeletonImpl::
    DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetimeSkeletonImpl") {
}

DataIdentifier_PncCauseFailureInstallationRootCertificateContainerSkeletonImpl::
    DataIdentifier_PncCauseFailureInstallationRootCertificateContainerSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureInstallationRootCertificateContainerSkeletonImpl") {}

DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetimeSkeletonImpl::
    DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetimeSkeletonImpl(
        nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetimeSkeletonImpl") {}

DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeletonImpl::
    DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeletonImpl(nuva::com::runtime::Instance_id instance)
    : ErrorsDiagSkeletonImpl(std::move(instance),
                             "DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeletonImpl") {}

// The extern declaration in ErrorsDiagImpl.h gives this const vector external linkage; without it
// the vector would be local to this file. It is filled during static initialisation, so static
// initialisers in other files must not rely on it. Index 0 is the DiagnosticPushLifetime provider
// and index 15 the InstallationVehicleCertificate one. A class that is missing here still compiles
// but is not built through this list, and a repeated entry would build a second provider for the
// same data identifier.
const std::vector<ErrorsDiagFactory> kErrorsDiagInCreationOrder{
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushLifetimeSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorDiagnosticPushSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateLifetimeSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorInstallationVehicleCertificateSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractLifetimeSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorRevocationContractSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateLifetimeSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorRevocationVehicleCertificateSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureCommunicationErrorReportingUnvalidatableRootCertificatesLifetimeSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureInstallationContractSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureInstallationContractLifetimeSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureInstallationRootCertificateContainerLifetimeSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureInstallationRootCertificateContainerSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureInstallationVehicleCertificateLifetimeSkeletonImpl>,
    &Make<DataIdentifier_PncCauseFailureInstallationVehicleCertificateSkeletonImpl>,
};

}  // namespace pnc::diag::error

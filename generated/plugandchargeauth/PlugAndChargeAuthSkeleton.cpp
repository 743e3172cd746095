/*
 * Builds the skeleton by moving the instance id into the base class together with the call
 * processing mode, then giving the base's provider to all ten fields.
 */
#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"

#include <utility>

namespace orvel::services::plugandchargeauth::skeleton {

// The instance is taken by value and moved on, so it must not be read in the later initializers.
PlugAndChargeAuthSkeleton::PlugAndChargeAuthSkeleton(nuva::com::runtime::Instance_id instance,
                                                     rin::com::cpp_binding::Method_call_processing_mode mode)
    : Skeleton(std::move(instance), mode),
      availabilities(Provider()),
      contractCertificates(Provider()),
      moSub1CaCertificates(Provider()),
      moSub2CaCertificates(Provider()),
      reportUnknownRootCertificates(Provider()),
      signChallenges(Provider()),
      tlsRootCaCertificateInformations(Provider()),
      tlsRootCaCertificates(Provider()),
      udpDataLinkAcknowledgments(Provider()),
      vehicleCertificates(Provider()) {}

}  // namespace orvel::services::plugandchargeauth::skeleton

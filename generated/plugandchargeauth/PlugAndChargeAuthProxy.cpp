/*
 * Builds the proxy by passing the handle to the base class and then giving the same base's
 * consumer to all ten fields.
 */
#include "generated/plugandchargeauth/PlugAndChargeAuthProxy.h"

namespace orvel::services::plugandchargeauth::proxy {

// The initializers follow the declaration order, which is the order in which members are really
// built.
PlugAndChargeAuthProxy::PlugAndChargeAuthProxy(const Handle_type& handle)
    : Proxy(handle),
      availabilities(Consumer()),
      contractCertificates(Consumer()),
      moSub1CaCertificates(Consumer()),
      moSub2CaCertificates(Consumer()),
      reportUnknownRootCertificates(Consumer()),
      signChallenges(Consumer()),
      tlsRootCaCertificateInformations(Consumer()),
      tlsRootCaCertificates(Consumer()),
      udpDataLinkAcknowledgments(Consumer()),
      vehicleCertificates(Consumer()) {}

}  // namespace orvel::services::plugandchargeauth::proxy

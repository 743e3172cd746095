/*
 * Declares a proxy with one public Proxy_field for each field of the interface struct, so callers
 * reach the service through these members and the class adds only a constructor. The fields are
 * built from the Consumer() of the Proxy base, which ties them all to the service instance named
 * by the handle.
 */
#pragma once

#include "generated/plugandchargeauth/PlugAndChargeAuth.h"
#include "platform/com/proxy/Proxy.h"
#include "platform/com/proxy/Proxy_field.h"

namespace orvel::services::plugandchargeauth::proxy {

// The consuming side of PlugAndChargeAuth: the charging-communication side's view of the service.
class PlugAndChargeAuthProxy : public ara::com::internal::proxy::Proxy<PlugAndChargeAuth> {
public:
    // Throws std::invalid_argument for a handle of another service.
    explicit PlugAndChargeAuthProxy(const Handle_type& handle);

    // The type argument needs the PlugAndChargeAuth:: prefix, because the member bears the same
    // name as the interface's nested struct.
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::availabilities> availabilities;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::contractCertificates> contractCertificates;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::moSub1CaCertificates> moSub1CaCertificates;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::moSub2CaCertificates> moSub2CaCertificates;
    // This field, signChallenges and udpDataLinkAcknowledgments are the ones whose description has
    // a Set.
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::reportUnknownRootCertificates>
        reportUnknownRootCertificates;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::signChallenges> signChallenges;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::tlsRootCaCertificateInformations>
        tlsRootCaCertificateInformations;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::tlsRootCaCertificates> tlsRootCaCertificates;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::udpDataLinkAcknowledgments> udpDataLinkAcknowledgments;
    ara::com::internal::proxy::Proxy_field<PlugAndChargeAuth::vehicleCertificates> vehicleCertificates;
};

}  // namespace orvel::services::plugandchargeauth::proxy

/*
 * Declares the providing counterpart of the proxy from the same interface description, so both
 * sides agree on ids and record types. The aliases in the fields namespace turn each description
 * into a skeleton field type, and the class holds one public member of each. All members are built
 * from the Provider() of the Skeleton base, so they belong to one service instance and share the
 * processing mode chosen at construction.
 */
#pragma once

#include "generated/plugandchargeauth/PlugAndChargeAuth.h"
#include "platform/com/binding/Method_call_processing_mode.h"
#include "platform/com/runtime/Instance_id.h"
#include "platform/com/skeleton/Skeleton.h"
#include "platform/com/skeleton/Skeleton_field.h"

namespace orvel::services::plugandchargeauth::skeleton {

namespace fields {
using availabilities = ara::com::internal::skeleton::Field<PlugAndChargeAuth::availabilities>;
using contractCertificates = ara::com::internal::skeleton::Field<PlugAndChargeAuth::contractCertificates>;
using moSub1CaCertificates = ara::com::internal::skeleton::Field<PlugAndChargeAuth::moSub1CaCertificates>;
using moSub2CaCertificates = ara::com::internal::skeleton::Field<PlugAndChargeAuth::moSub2CaCertificates>;
using reportUnknownRootCertificates =
    ara::com::internal::skeleton::Field<PlugAndChargeAuth::reportUnknownRootCertificates>;
using signChallenges = ara::com::internal::skeleton::Field<PlugAndChargeAuth::signChallenges>;
using tlsRootCaCertificateInformations =
    ara::com::internal::skeleton::Field<PlugAndChargeAuth::tlsRootCaCertificateInformations>;
using tlsRootCaCertificates = ara::com::internal::skeleton::Field<PlugAndChargeAuth::tlsRootCaCertificates>;
using udpDataLinkAcknowledgments = ara::com::internal::skeleton::Field<PlugAndChargeAuth::udpDataLinkAcknowledgments>;
using vehicleCertificates = ara::com::internal::skeleton::Field<PlugAndChargeAuth::vehicleCertificates>;
}  // namespace fields

// The provided side of PlugAndChargeAuth. Offering needs a value in every field (an Update) and a set
// handler for reportUnknownRootCertificates, signChallenges and udpDataLinkAcknowledgments.
class PlugAndChargeAuthSkeleton : public ara::com::internal::skeleton::Skeleton<PlugAndChargeAuth> {
public:
    // Throws std::invalid_argument (after the layer has logged it) when the instance is not deployed.
    PlugAndChargeAuthSkeleton(nuva::com::runtime::Instance_id instance,
                              rin::com::cpp_binding::Method_call_processing_mode mode);

    // The fields:: prefix keeps the alias apart from the member of the same name; without it the
    // type name would clash with the member being declared.
    fields::availabilities availabilities;
    fields::contractCertificates contractCertificates;
    fields::moSub1CaCertificates moSub1CaCertificates;
    fields::moSub2CaCertificates moSub2CaCertificates;
    // A set handler is needed here because the description has a Set beside its Get. The fields
    // without a Set, such as availabilities, need only their value before the service is offered.
    fields::reportUnknownRootCertificates reportUnknownRootCertificates;
    fields::signChallenges signChallenges;
    fields::tlsRootCaCertificateInformations tlsRootCaCertificateInformations;
    fields::tlsRootCaCertificates tlsRootCaCertificates;
    fields::udpDataLinkAcknowledgments udpDataLinkAcknowledgments;
    fields::vehicleCertificates vehicleCertificates;
};

}  // namespace orvel::services::plugandchargeauth::skeleton

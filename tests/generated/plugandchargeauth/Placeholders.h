#pragma once

#include <type_traits>

#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"
#include "tests/platform/com/TestSkeleton.h"

namespace pnc::test {

// Gives every field one element without members and the three setters a handler that answers with the
// request, so that the offer checks pass; a test then puts what it exercises on top.
inline void GivePlaceholders(orvel::services::plugandchargeauth::skeleton::PlugAndChargeAuthSkeleton& skeleton) {
    const auto placeholder = [](auto& field) {
        using FieldType = typename std::decay_t<decltype(field)>::FieldType;
        field.Update(FieldType(1));
    };
    const auto echo = [](auto& field) {
        using FieldType = typename std::decay_t<decltype(field)>::FieldType;
        field.RegisterSetHandler([](const FieldType& request) { return test_service::Ready(request); });
    };
    placeholder(skeleton.availabilities);
    placeholder(skeleton.contractCertificates);
    placeholder(skeleton.moSub1CaCertificates);
    placeholder(skeleton.moSub2CaCertificates);
    placeholder(skeleton.reportUnknownRootCertificates);
    placeholder(skeleton.signChallenges);
    placeholder(skeleton.tlsRootCaCertificateInformations);
    placeholder(skeleton.tlsRootCaCertificates);
    placeholder(skeleton.udpDataLinkAcknowledgments);
    placeholder(skeleton.vehicleCertificates);
    echo(skeleton.reportUnknownRootCertificates);
    echo(skeleton.signChallenges);
    echo(skeleton.udpDataLinkAcknowledgments);
}

}  // namespace pnc::test

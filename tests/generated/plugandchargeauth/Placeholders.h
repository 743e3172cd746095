#pragma once

#include <utility>

#include "generated/plugandchargeauth/PlugAndChargeAuthSkeleton.h"
#include "platform/com/future/Promise.h"

namespace pnc::test {

template <typename T>
nuva::com::Future<T> ReadyFuture(T value) {
    nuva::com::Promise<T> promise;
    auto future = promise.get_future();
    promise.set_value(std::move(value));
    return future;
}

// Gives every field one element without members and the three setters a handler that answers with the
// request, so that the offer checks pass; a test then puts what it exercises on top.
inline void GivePlaceholders(orvel::services::plugandchargeauth::skeleton::PlugAndChargeAuthSkeleton& skeleton) {
    const auto placeholder = [](auto& field) {
        using FieldType = typename std::decay_t<decltype(field)>::FieldType;
        field.Update(FieldType(1));
    };
    const auto echo = [](auto& field) {
        using FieldType = typename std::decay_t<decltype(field)>::FieldType;
        field.RegisterSetHandler([](const FieldType& request) { return ReadyFuture(request); });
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

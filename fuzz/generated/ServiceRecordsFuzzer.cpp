// Feeds the payload of a get, set or notification to the generated
// deserialiser of one field: the first byte picks the field (the ten of
// PlugAndChargeAuth, whose set and get payloads share one type, then the
// answers of AuthenticTime, Immobilizer and PlugAndChargeTrelAdapter), the
// rest is the payload. Every input must end in a value or a clean refusal,
// and a value must come back unchanged through the serialiser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "generated/authentictime/AuthenticTime.h"
#include "generated/immobilizer/Immobilizer.h"
#include "generated/plugandchargeauth/PlugAndChargeAuth.h"
#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapter.h"
#include "platform/com/serialization/Deserializer.h"
#include "platform/com/serialization/Serializer.h"

namespace {

using rin::com::someip::serialization::Deserializer;
using rin::com::someip::serialization::Serializer;
using Auth = orvel::services::plugandchargeauth::PlugAndChargeAuth;
using Adapter = orvel::services::plugandchargetreladapter::PlugAndChargeTrelAdapter;
using orvel::services::authentictime::AuthenticTime;
using orvel::services::immobilizer::Immobilizer;

template <typename Field>
void Decode(const std::uint8_t* data, std::size_t size) {
    typename Field::FieldType value{};
    try {
        Deserializer(data, size).Read(value);
    } catch (const std::exception&) {
        return;  // A refusal is a fine outcome.
    }
    Serializer writer;
    writer.Write(value);
    const auto bytes = writer.TakeBytes();
    typename Field::FieldType again{};
    Deserializer(bytes).Read(again);
    if (!(again == value)) {
        std::abort();  // What was read does not survive its own encoding.
    }
}

using Decoder = void (*)(const std::uint8_t*, std::size_t);

constexpr Decoder kDecoders[] = {
    Decode<Auth::availabilities>,
    Decode<Auth::contractCertificates>,
    Decode<Auth::moSub1CaCertificates>,
    Decode<Auth::moSub2CaCertificates>,
    Decode<Auth::reportUnknownRootCertificates>,
    Decode<Auth::signChallenges>,
    Decode<Auth::tlsRootCaCertificateInformations>,
    Decode<Auth::tlsRootCaCertificates>,
    Decode<Auth::udpDataLinkAcknowledgments>,
    Decode<Auth::vehicleCertificates>,
    Decode<AuthenticTime::times>,
    Decode<Immobilizer::info>,
    Decode<Immobilizer::notifications>,
    Decode<Adapter::provideEvseids>,
    Decode<Adapter::reportUnknownRootCertificates>,
    Decode<Adapter::signChallenges>,
};
constexpr std::size_t kFields = sizeof(kDecoders) / sizeof(kDecoders[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    kDecoders[data[0] % kFields](data + 1, size - 1);
    return 0;
}

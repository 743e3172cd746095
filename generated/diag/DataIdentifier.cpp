/*
 * Moves the UDS response code into and out of the error payload. The payload constructor reads
 * back the single byte that serialize writes, so the two must change together.
 */
#include "generated/diag/DataIdentifier.h"

#include "platform/com/serialization/Deserializer.h"
#include "platform/com/serialization/Serializer.h"

namespace orvel::services::diag {

UDSServiceFailedBase::UDSServiceFailedBase(rin::dm::types::UDSResponseCodeType responseCode)
    : m_responseCode(responseCode) {}

// Only one byte is read; later payload bytes are ignored.
UDSServiceFailedBase::UDSServiceFailedBase(const std::vector<std::uint8_t>& payload)
    : m_responseCode(rin::com::someip::serialization::Deserializer(payload).ReadUint8()) {}

std::uint8_t UDSServiceFailedBase::error() const { return kErrorCode; }

void UDSServiceFailedBase::serialize(rin::com::someip::serialization::Serializer& serializer) const {
    serializer.WriteUint8(m_responseCode);
}

}  // namespace orvel::services::diag

/*
 * Holds the wire tag tables of the record types, one get_tlv_tags() per record, each in the order
 * of that record's Members(). The tables are function-local statics: they are built on the first
 * call and outlive it, as a range that refers to them requires.
 */
#include "generated/plugandchargeauth/datatypes.h"

namespace orvel::services::plugandchargeauth::datatypes {

// Tag bytes: the wire type times 16 plus the high bits of the data id, then its low bits.

Tlv_tag_range DT_availabilities_struct::get_tlv_tags() {
    static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}};
    return RangeOf(tags);
}

template <typename ErrorCode>
Tlv_tag_range DT_certificate_struct<ErrorCode>::get_tlv_tags() {
    static const std::array<Tlv_tag, 3> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x70, 0x01}, Tlv_tag{0x20, 0x02}};
    return RangeOf(tags);
}

// The template's function body is visible only in this file, so its four instantiations must be
// made here, after the definition. An error type left out would fail at link time.
template struct DT_certificate_struct<DT_PlugAndChargeAuth_contractCertificates_errorCode>;
template struct DT_certificate_struct<DT_PlugAndChargeAuth_moSub1CaCertificates_errorCode>;
template struct DT_certificate_struct<DT_PlugAndChargeAuth_moSub2CaCertificates_errorCode>;
template struct DT_certificate_struct<DT_PlugAndChargeAuth_vehicleCertificates_errorCode>;

Tlv_tag_range DT_reportUnknownRootCertificates_struct::get_tlv_tags() {
    static const std::array<Tlv_tag, 3> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x70, 0x01}, Tlv_tag{0x70, 0x02}};
    return RangeOf(tags);
}

Tlv_tag_range DT_signChallenges_struct::get_tlv_tags() {
    static const std::array<Tlv_tag, 3> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x20, 0x01}, Tlv_tag{0x70, 0x02}};
    return RangeOf(tags);
}

Tlv_tag_range DT_tlsRootCaCertificateInformations_struct::get_tlv_tags() {
    // Data ids run from 0 to 12 without a gap. The two uint8_t members have first byte 0x00, while
    // the id and the ten hashes have 0x70; the last PE hash is 12, written 0x0C.
    static const std::array<Tlv_tag, 13> tags{
        Tlv_tag{0x70, 0x00}, Tlv_tag{0x00, 0x01}, Tlv_tag{0x00, 0x02}, Tlv_tag{0x70, 0x03}, Tlv_tag{0x70, 0x04},
        Tlv_tag{0x70, 0x05}, Tlv_tag{0x70, 0x06}, Tlv_tag{0x70, 0x07}, Tlv_tag{0x70, 0x08}, Tlv_tag{0x70, 0x09},
        Tlv_tag{0x70, 0x0A}, Tlv_tag{0x70, 0x0B}, Tlv_tag{0x70, 0x0C}};
    return RangeOf(tags);
}

Tlv_tag_range DT_tlsRootCaCertificates_struct::get_tlv_tags() {
    static const std::array<Tlv_tag, 3> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}, Tlv_tag{0x70, 0x02}};
    return RangeOf(tags);
}

Tlv_tag_range DT_udpDataLinkAcknowledgments_struct::get_tlv_tags() {
    static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x70, 0x01}};
    return RangeOf(tags);
}

}  // namespace orvel::services::plugandchargeauth::datatypes

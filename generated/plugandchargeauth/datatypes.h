/*
 * Defines the records that the ten PlugAndChargeAuth fields carry, and the enumerations inside
 * them. Each record is a set of optional members with two matching lists: the tags from
 * get_tlv_tags(), defined in datatypes.cpp, and the member references from Members(). Adding,
 * removing or moving a member means changing both lists alike. One template covers the four
 * certificate fields, and the other records are written out singly.
 */
#pragma once

#include <array>
#include <cstdint>
#include <tuple>
#include <vector>

#include "generated/Tlv_record.h"
#include "platform/com/binding/Optional.h"

namespace orvel::services::plugandchargeauth::datatypes {

// The fixed 32-bit underlying type can hold any received number, not just 0 to 2, so code that
// switches on it needs a path for other values.
enum class DT_PlugAndChargeAuth_availabilities_pncAvailability : std::uint32_t {
    avail_none = 0,
    avail_private = 1,
    avail_publicAndPrivate = 2,
};

enum class DT_PlugAndChargeAuth_availabilities_pncActivationType : std::uint32_t {
    active = 0,
    inactive = 1,
    inactivePrivacy = 2,
};

// The values equal those of the three other certificate enumerations, but the separate type is
// what makes each certificate record a distinct type.
enum class DT_PlugAndChargeAuth_contractCertificates_errorCode : std::uint32_t {
    ok = 0,
    notAvailable = 1,
    sequenceError = 2,
};

enum class DT_PlugAndChargeAuth_moSub1CaCertificates_errorCode : std::uint32_t {
    ok = 0,
    notAvailable = 1,
    sequenceError = 2,
};

enum class DT_PlugAndChargeAuth_moSub2CaCertificates_errorCode : std::uint32_t {
    ok = 0,
    notAvailable = 1,
    sequenceError = 2,
};

enum class DT_PlugAndChargeAuth_vehicleCertificates_errorCode : std::uint32_t {
    ok = 0,
    notAvailable = 1,
    sequenceError = 2,
};

// Any value other than privateSignature selects the contract key.
enum class DT_PlugAndChargeAuth_signChallenges_signatureType : std::uint32_t {
    privateSignature = 0,
    publicSignature = 1,
};

enum class DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered : std::uint32_t {
    notAllTransfered = 0,
    allTransfered = 1,
};

// The root CA slot position: 1 to 5 V2G, 6 to 10 PE.
enum class DT_PlugAndChargeAuth_tlsRootCaCertificates_indexOfRootCaSlot : std::uint32_t {};

// Each record lists its members once, in Members(); visit and comparison walk that list (Tlv_record).

struct DT_availabilities_struct : Tlv_record<DT_availabilities_struct> {
    // An empty optional is not the same as avail_none: the first has no value at all, the second
    // is a present 0.
    nuva::com::optional<DT_PlugAndChargeAuth_availabilities_pncAvailability> pncAvailability;
    nuva::com::optional<DT_PlugAndChargeAuth_availabilities_pncActivationType> pncActivationType;

    static Tlv_tag_range get_tlv_tags();
    // Self is deduced as const or non-const, so one list gives read-only references for a const
    // record and writable ones otherwise.
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.pncAvailability, self.pncActivationType);
    }
};

// The shape of the four certificate fields; each has its own errorCode enumeration.
template <typename ErrorCode>
struct DT_certificate_struct : Tlv_record<DT_certificate_struct<ErrorCode>> {
    // The length is fixed by the type, yet its tag starts with 0x70 like that of the
    // variable-length certificate.
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::vector<std::uint8_t>> certificate;
    nuva::com::optional<ErrorCode> errorCode;

    static Tlv_tag_range get_tlv_tags();
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.certificate, self.errorCode);
    }
};

using DT_contractCertificates_struct = DT_certificate_struct<DT_PlugAndChargeAuth_contractCertificates_errorCode>;
using DT_moSub1CaCertificates_struct = DT_certificate_struct<DT_PlugAndChargeAuth_moSub1CaCertificates_errorCode>;
using DT_moSub2CaCertificates_struct = DT_certificate_struct<DT_PlugAndChargeAuth_moSub2CaCertificates_errorCode>;
using DT_vehicleCertificates_struct = DT_certificate_struct<DT_PlugAndChargeAuth_vehicleCertificates_errorCode>;

// These declarations stop including files from instantiating the template's non-inline members
// themselves; they use the instantiations in datatypes.cpp. A further error type needs one there
// too.
extern template struct DT_certificate_struct<DT_PlugAndChargeAuth_contractCertificates_errorCode>;
extern template struct DT_certificate_struct<DT_PlugAndChargeAuth_moSub1CaCertificates_errorCode>;
extern template struct DT_certificate_struct<DT_PlugAndChargeAuth_moSub2CaCertificates_errorCode>;
extern template struct DT_certificate_struct<DT_PlugAndChargeAuth_vehicleCertificates_errorCode>;

// The plugandchargetreladapter namespace has a struct of the same name with other members: a
// response code there, a certificate and an EVSE id here. Keep the namespace explicit where both
// are in use.
struct DT_reportUnknownRootCertificates_struct : Tlv_record<DT_reportUnknownRootCertificates_struct> {
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::vector<std::uint8_t>> certificate;
    nuva::com::optional<std::vector<std::uint8_t>> evseId;

    static Tlv_tag_range get_tlv_tags();
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.certificate, self.evseId);
    }
};

struct DT_signChallenges_struct : Tlv_record<DT_signChallenges_struct> {
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<DT_PlugAndChargeAuth_signChallenges_signatureType> signatureType;
    nuva::com::optional<std::vector<std::uint8_t>> data;

    static Tlv_tag_range get_tlv_tags();
    template <typename Self>
    static auto Members(Self& self) {
        // signatureType stands in the middle, so it pairs with {0x20, 0x01} and data with {0x70,
        // 0x02}.
        return std::tie(self.id, self.signatureType, self.data);
    }
};

// Hashes 3 to 7 are the V2G root CA slots 1 to 5, 8 to 12 the PE slots 1 to 5. The first two V2G
// names are spelt with a lower-case v, as the peer knows them.
struct DT_tlsRootCaCertificateInformations_struct : Tlv_record<DT_tlsRootCaCertificateInformations_struct> {
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::uint8_t> bitIndexOfValidV2gRootCaCertificates;
    nuva::com::optional<std::uint8_t> bitIndexOfValidPeRootCaCertificates;
    // The data id of a V2G hash is its slot plus 2, so slot 1 has 3.
    nuva::com::optional<std::vector<std::uint8_t>> tlsv2gRootCaCertificateHash01;
    nuva::com::optional<std::vector<std::uint8_t>> tlsv2gRootCaCertificateHash02;
    nuva::com::optional<std::vector<std::uint8_t>> tlsV2gRootCaCertificateHash03;
    nuva::com::optional<std::vector<std::uint8_t>> tlsV2gRootCaCertificateHash04;
    nuva::com::optional<std::vector<std::uint8_t>> tlsV2gRootCaCertificateHash05;
    // The data id of a PE hash is its slot plus 7, so slot 1 has 8.
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash01;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash02;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash03;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash04;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash05;

    static Tlv_tag_range get_tlv_tags();
    template <typename Self>
    static auto Members(Self& self) {
        // The ten hashes share one type and one first tag byte, so swapping two of them here would
        // still compile but would put each hash under the other slot's data id.
        return std::tie(self.id, self.bitIndexOfValidV2gRootCaCertificates, self.bitIndexOfValidPeRootCaCertificates,
                        self.tlsv2gRootCaCertificateHash01, self.tlsv2gRootCaCertificateHash02,
                        self.tlsV2gRootCaCertificateHash03, self.tlsV2gRootCaCertificateHash04,
                        self.tlsV2gRootCaCertificateHash05, self.tlsPeRootCaCertificateHash01,
                        self.tlsPeRootCaCertificateHash02, self.tlsPeRootCaCertificateHash03,
                        self.tlsPeRootCaCertificateHash04, self.tlsPeRootCaCertificateHash05);
    }
};

struct DT_tlsRootCaCertificates_struct : Tlv_record<DT_tlsRootCaCertificates_struct> {
    // Position 7 means PE slot 2, since the PE positions start at 6. The matching hash in
    // DT_tlsRootCaCertificateInformations_struct has data id 9, the position plus 2.
    nuva::com::optional<DT_PlugAndChargeAuth_tlsRootCaCertificates_indexOfRootCaSlot> indexOfRootCaSlot;
    nuva::com::optional<DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered>
        allTlsRootCaCertificatesTransfered;
    nuva::com::optional<std::vector<std::uint8_t>> certificate;

    static Tlv_tag_range get_tlv_tags();
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.indexOfRootCaSlot, self.allTlsRootCaCertificatesTransfered, self.certificate);
    }
};

// The acknowledgment can be absent or present with no bytes, so check both before reading byte 0.
struct DT_udpDataLinkAcknowledgments_struct : Tlv_record<DT_udpDataLinkAcknowledgments_struct> {
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    // Byte 0 names the acknowledged root CA slot position.
    nuva::com::optional<std::vector<std::uint8_t>> acknowledgment;

    static Tlv_tag_range get_tlv_tags();
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.acknowledgment);
    }
};

}  // namespace orvel::services::plugandchargeauth::datatypes

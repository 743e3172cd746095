#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/com/binding/Optional.h"
#include "platform/com/serialization/Tlv_tag.h"

namespace orvel::services::plugandchargeauth::datatypes {

using Tlv_tag = rin::com::someip::serialization::Tlv_tag;
// A type's tags, one per member in member order: (first tag, end).
using Tlv_tag_range = std::pair<const Tlv_tag*, const Tlv_tag*>;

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

namespace detail {

// Hands each member of `members` (a tuple of references) with its tag to the visitor, in member order.
template <typename Members, typename Visitor, std::size_t... Index>
void VisitTlvMembers(const Members& members, Tlv_tag_range tags, Visitor& visitor, std::index_sequence<Index...>) {
    (visitor(std::get<Index>(members), tags.first[Index]), ...);
}

template <typename Members, typename Visitor>
void VisitTlvMembers(const Members& members, Tlv_tag_range tags, Visitor& visitor) {
    VisitTlvMembers(members, tags, visitor, std::make_index_sequence<std::tuple_size_v<Members>>{});
}

}  // namespace detail

// Each record lists its members once, in Members(); visit and comparison walk that list.

struct DT_availabilities_struct {
private:
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.pncAvailability, self.pncActivationType);
    }

public:
    nuva::com::optional<DT_PlugAndChargeAuth_availabilities_pncAvailability> pncAvailability;
    nuva::com::optional<DT_PlugAndChargeAuth_availabilities_pncActivationType> pncActivationType;

    static Tlv_tag_range get_tlv_tags();
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    bool operator==(const DT_availabilities_struct& other) const { return Members(*this) == Members(other); }
    bool operator!=(const DT_availabilities_struct& other) const { return !(*this == other); }
};

// The shape of the four certificate fields; each has its own errorCode enumeration.
template <typename ErrorCode>
struct DT_certificate_struct {
private:
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.certificate, self.errorCode);
    }

public:
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::vector<std::uint8_t>> certificate;
    nuva::com::optional<ErrorCode> errorCode;

    static Tlv_tag_range get_tlv_tags();
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    bool operator==(const DT_certificate_struct& other) const { return Members(*this) == Members(other); }
    bool operator!=(const DT_certificate_struct& other) const { return !(*this == other); }
};

using DT_contractCertificates_struct = DT_certificate_struct<DT_PlugAndChargeAuth_contractCertificates_errorCode>;
using DT_moSub1CaCertificates_struct = DT_certificate_struct<DT_PlugAndChargeAuth_moSub1CaCertificates_errorCode>;
using DT_moSub2CaCertificates_struct = DT_certificate_struct<DT_PlugAndChargeAuth_moSub2CaCertificates_errorCode>;
using DT_vehicleCertificates_struct = DT_certificate_struct<DT_PlugAndChargeAuth_vehicleCertificates_errorCode>;

extern template struct DT_certificate_struct<DT_PlugAndChargeAuth_contractCertificates_errorCode>;
extern template struct DT_certificate_struct<DT_PlugAndChargeAuth_moSub1CaCertificates_errorCode>;
extern template struct DT_certificate_struct<DT_PlugAndChargeAuth_moSub2CaCertificates_errorCode>;
extern template struct DT_certificate_struct<DT_PlugAndChargeAuth_vehicleCertificates_errorCode>;

struct DT_reportUnknownRootCertificates_struct {
private:
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.certificate, self.evseId);
    }

public:
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::vector<std::uint8_t>> certificate;
    nuva::com::optional<std::vector<std::uint8_t>> evseId;

    static Tlv_tag_range get_tlv_tags();
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    bool operator==(const DT_reportUnknownRootCertificates_struct& other) const {
        return Members(*this) == Members(other);
    }
    bool operator!=(const DT_reportUnknownRootCertificates_struct& other) const { return !(*this == other); }
};

struct DT_signChallenges_struct {
private:
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.signatureType, self.data);
    }

public:
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<DT_PlugAndChargeAuth_signChallenges_signatureType> signatureType;
    nuva::com::optional<std::vector<std::uint8_t>> data;

    static Tlv_tag_range get_tlv_tags();
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    bool operator==(const DT_signChallenges_struct& other) const { return Members(*this) == Members(other); }
    bool operator!=(const DT_signChallenges_struct& other) const { return !(*this == other); }
};

// Hashes 3 to 7 are the V2G root CA slots 1 to 5, 8 to 12 the PE slots 1 to 5. The first two V2G
// names are spelt with a lower-case v, as the peer knows them.
struct DT_tlsRootCaCertificateInformations_struct {
private:
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.bitIndexOfValidV2gRootCaCertificates, self.bitIndexOfValidPeRootCaCertificates,
                        self.tlsv2gRootCaCertificateHash01, self.tlsv2gRootCaCertificateHash02,
                        self.tlsV2gRootCaCertificateHash03, self.tlsV2gRootCaCertificateHash04,
                        self.tlsV2gRootCaCertificateHash05, self.tlsPeRootCaCertificateHash01,
                        self.tlsPeRootCaCertificateHash02, self.tlsPeRootCaCertificateHash03,
                        self.tlsPeRootCaCertificateHash04, self.tlsPeRootCaCertificateHash05);
    }

public:
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::uint8_t> bitIndexOfValidV2gRootCaCertificates;
    nuva::com::optional<std::uint8_t> bitIndexOfValidPeRootCaCertificates;
    nuva::com::optional<std::vector<std::uint8_t>> tlsv2gRootCaCertificateHash01;
    nuva::com::optional<std::vector<std::uint8_t>> tlsv2gRootCaCertificateHash02;
    nuva::com::optional<std::vector<std::uint8_t>> tlsV2gRootCaCertificateHash03;
    nuva::com::optional<std::vector<std::uint8_t>> tlsV2gRootCaCertificateHash04;
    nuva::com::optional<std::vector<std::uint8_t>> tlsV2gRootCaCertificateHash05;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash01;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash02;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash03;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash04;
    nuva::com::optional<std::vector<std::uint8_t>> tlsPeRootCaCertificateHash05;

    static Tlv_tag_range get_tlv_tags();
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    bool operator==(const DT_tlsRootCaCertificateInformations_struct& other) const {
        return Members(*this) == Members(other);
    }
    bool operator!=(const DT_tlsRootCaCertificateInformations_struct& other) const { return !(*this == other); }
};

struct DT_tlsRootCaCertificates_struct {
private:
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.indexOfRootCaSlot, self.allTlsRootCaCertificatesTransfered, self.certificate);
    }

public:
    nuva::com::optional<DT_PlugAndChargeAuth_tlsRootCaCertificates_indexOfRootCaSlot> indexOfRootCaSlot;
    nuva::com::optional<DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered>
        allTlsRootCaCertificatesTransfered;
    nuva::com::optional<std::vector<std::uint8_t>> certificate;

    static Tlv_tag_range get_tlv_tags();
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    bool operator==(const DT_tlsRootCaCertificates_struct& other) const { return Members(*this) == Members(other); }
    bool operator!=(const DT_tlsRootCaCertificates_struct& other) const { return !(*this == other); }
};

struct DT_udpDataLinkAcknowledgments_struct {
private:
    template <typename Self>
    static auto Members(Self& self) {
        return std::tie(self.id, self.acknowledgment);
    }

public:
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    // Byte 0 names the acknowledged root CA slot position.
    nuva::com::optional<std::vector<std::uint8_t>> acknowledgment;

    static Tlv_tag_range get_tlv_tags();
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        detail::VisitTlvMembers(Members(*this), get_tlv_tags(), visitor);
    }
    bool operator==(const DT_udpDataLinkAcknowledgments_struct& other) const {
        return Members(*this) == Members(other);
    }
    bool operator!=(const DT_udpDataLinkAcknowledgments_struct& other) const { return !(*this == other); }
};

}  // namespace orvel::services::plugandchargeauth::datatypes

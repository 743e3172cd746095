/*
 * Pins the service's wire format against fixed bytes. A table pairs values with hex strings; one
 * test encodes each value, compares the bytes, and decodes the expected bytes back to an equal
 * value. Two further tests only decode: an enum number outside the named values, members whose
 * wire type or size does not fit, and a shorter length field. The last test checks that the
 * methods turn no return code and payload into an application error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "generated/plugandchargeauth/PlugAndChargeAuth.h"
#include "tests/generated/RecordId.h"
#include "tests/platform/com/Bytes.h"
#include "tests/platform/com/Codec.h"

namespace {

using namespace orvel::services::plugandchargeauth;
using namespace orvel::services::plugandchargeauth::datatypes;
using pnc::test_service::Decode;
using pnc::test_service::Encode;
using pnc::test_service::Hex;
using pnc::test_service::ToHex;
using Bytes = std::vector<std::uint8_t>;
using pnc::generated_test::IdOf;

// One vector: the value's encoding and whether the expected bytes decode back to the value.
struct Wire_case {
    std::string name;
    std::function<Bytes()> encode;
    std::function<bool(const Bytes&)> decodesBack;
    std::string bytes;
};

// Captures value by copy in both closures, so a case stays usable after the locals of Vectors()
// are gone. FieldType is deduced from value, and the same type is then used for decoding.
template <typename FieldType>
Wire_case WireCase(std::string name, FieldType value, std::string bytes) {
    return {std::move(name), [value] { return Encode(value); },
            [value](const Bytes& encoded) { return Decode<FieldType>(encoded) == value; }, std::move(bytes)};
}

std::vector<Wire_case> Vectors() {
    DT_availabilities_struct availabilities;
    availabilities.pncAvailability = DT_PlugAndChargeAuth_availabilities_pncAvailability::avail_publicAndPrivate;
    availabilities.pncActivationType = DT_PlugAndChargeAuth_availabilities_pncActivationType::active;

    DT_tlsRootCaCertificateInformations_struct information;
    information.id = IdOf(6);
    information.bitIndexOfValidV2gRootCaCertificates = 5;
    information.bitIndexOfValidPeRootCaCertificates = 2;

    // Present but empty, which differs from unset: vector D still writes tag 7001 and a length of
    // 0, while vector C, with no member set, writes a struct of length 0.
    DT_udpDataLinkAcknowledgments_struct acknowledgment;
    acknowledgment.acknowledgment = Bytes{};

    DT_tlsRootCaCertificates_struct rootCa;
    rootCa.indexOfRootCaSlot = DT_PlugAndChargeAuth_tlsRootCaCertificates_indexOfRootCaSlot{0};
    rootCa.allTlsRootCaCertificatesTransfered =
        DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered::allTransfered;

    // No member with id 1 is set, so vector F goes from tag 7000 straight to 2002: members are
    // told apart by id, not by position.
    DT_contractCertificates_struct contract;
    contract.id = IdOf(9);
    contract.errorCode = DT_PlugAndChargeAuth_contractCertificates_errorCode::notAvailable;

    DT_signChallenges_struct challenge;
    challenge.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType::privateSignature;
    challenge.data = Bytes(32);
    for (std::size_t i = 0; i < 32; ++i) {
        (*challenge.data)[i] = static_cast<std::uint8_t>(i);
    }

    // Two elements in one list: the first struct takes 13 bytes (6 for signatureType, 7 for one
    // data byte) and the second 6, so the list's length is 4+13+4+6 = 27, or 0x1b.
    DT_signChallenges_struct typeFive;
    typeFive.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType{5};
    typeFive.data = Bytes{0x01};
    DT_signChallenges_struct typeZero;
    typeZero.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType::privateSignature;

    // Reading vector B: 00000020 is the list's length, 32 bytes, and 0000001c the struct's, 28
    // bytes. In tag 7000 the top digit is the wire type and the rest the member id; type 7 has a
    // four-byte length, here 16, before the data. Tags 0001 and 0002 have wire type 0, with one
    // byte of value each. So 2+4+16 plus 2+1 plus 2+1 gives 28, and 4 more for the struct's length
    // gives 32.
    return {
        WireCase("A availabilities", PlugAndChargeAuth::availabilities::FieldType{availabilities},
             "00000010 0000000c 2000 00000002 2001 00000000"),
        WireCase("B information", PlugAndChargeAuth::tlsRootCaCertificateInformations::FieldType{information},
             "00000020 0000001c 7000 00000010 06 000000000000000000000000000000 0001 05 0002 02"),
        WireCase("C no member", PlugAndChargeAuth::vehicleCertificates::FieldType{DT_vehicleCertificates_struct{}},
             "00000004 00000000"),
        WireCase("D empty acknowledgment", PlugAndChargeAuth::udpDataLinkAcknowledgments::FieldType{acknowledgment},
             "0000000a 00000006 7001 00000000"),
        WireCase("E root CA without certificate", PlugAndChargeAuth::tlsRootCaCertificates::FieldType{rootCa},
             "00000010 0000000c 2000 00000000 2001 00000001"),
        WireCase("F contract", PlugAndChargeAuth::contractCertificates::FieldType{contract},
             "00000020 0000001c 7000 00000010 09 000000000000000000000000000000 2002 00000001"),
        WireCase("G challenge", PlugAndChargeAuth::signChallenges::FieldType{challenge},
             "00000030 0000002c 2001 00000000 7002 00000020 "
             "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
        WireCase("H two challenges", PlugAndChargeAuth::signChallenges::FieldType{typeFive, typeZero},
             "0000001b 0000000d 2001 00000005 7002 00000001 01 00000006 2001 00000000"),
    };
}

TEST(PlugAndChargeAuthWire, VectorsEncodeByteForByteAndDecodeBack) {
    for (const auto& vector : Vectors()) {
        SCOPED_TRACE(vector.name);
        // Passing the expected text through Hex and ToHex evens out its spacing, so only bytes are
        // compared and a failure prints both sides as hex.
        EXPECT_EQ(ToHex(vector.encode()), ToHex(Hex(vector.bytes)));
        EXPECT_TRUE(vector.decodesBack(Hex(vector.bytes)));
    }
}

TEST(PlugAndChargeAuthWire, UnnamedSignatureTypeIsKept) {
    const auto request = Decode<PlugAndChargeAuth::signChallenges::FieldType>(Hex("0000000a 00000006 2001 00000005"));
    ASSERT_EQ(request.size(), 1u);
    EXPECT_EQ(static_cast<std::uint32_t>(*request.front().signatureType), 5u);
}

TEST(PlugAndChargeAuthWire, MembersOfAnotherShapeAreRefused) {
    // The lengths in these entries agree with their content, so the member itself is what gets
    // refused: in the first, 2+4+15 gives 0x15, and 4 more gives 0x19.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"id of 15 bytes", "00000019 00000015 7000 0000000f 000000000000000000000000000000"},
        {"signatureType with wire type 0", "00000007 00000003 0001 05"},
        {"signatureType with wire type 7", "0000000e 0000000a 7001 00000004 00000005"},
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_ANY_THROW(Decode<PlugAndChargeAuth::signChallenges::FieldType>(Hex(bytes)));
    }
    // Any complex wire type carries a byte vector: here a length field of one byte (wire type 5).
    const auto shortLength = Decode<PlugAndChargeAuth::signChallenges::FieldType>(Hex("00000008 00000004 5002 01 ab"));
    // Tag 5002 is wire type 5 for member 2; the struct's 4 bytes are 2 of tag, 1 of length and 1
    // of data.
    ASSERT_EQ(shortLength.size(), 1u);
    EXPECT_EQ(shortLength.front().data, Bytes{0xab});
}

// Nothing about the service is an application error.
TEST(PlugAndChargeAuthWire, NoMethodHasApplicationErrors) {
    const std::vector<std::function<std::exception_ptr(std::uint8_t, const Bytes&)>> methods{
        PlugAndChargeAuth::availabilities::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::contractCertificates::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::moSub1CaCertificates::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::moSub2CaCertificates::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::reportUnknownRootCertificates::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::reportUnknownRootCertificates::Set::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::signChallenges::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::signChallenges::Set::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::tlsRootCaCertificateInformations::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::tlsRootCaCertificates::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::udpDataLinkAcknowledgments::Get::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::udpDataLinkAcknowledgments::Set::GetApplicationErrorExceptionPtr,
        PlugAndChargeAuth::vehicleCertificates::Get::GetApplicationErrorExceptionPtr,
    };
    const std::vector<Bytes> payloads{{}, {0x00}, Hex("ff 01 02 03")};
    for (const auto& method : methods) {
        // An int counter is needed: a std::uint8_t would wrap from 255 to 0 and the loop would
        // never end. With 13 hooks and 3 payloads this makes 13*256*3 = 9984 checks.
        for (int code = 0; code <= 255; ++code) {
            for (const auto& payload : payloads) {
                EXPECT_EQ(method(static_cast<std::uint8_t>(code), payload), nullptr) << "code " << code;
            }
        }
    }
}

}  // namespace

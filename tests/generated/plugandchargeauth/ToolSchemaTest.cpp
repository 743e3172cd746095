// The generated interface and the schema that pnc-someip has built in describe
// one service twice; these tests catch the two drifting apart.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated/plugandchargeauth/PlugAndChargeAuth.h"
#include "tests/generated/ToolSchemaCheck.h"

namespace {

using namespace orvel::services::plugandchargeauth;
using namespace orvel::services::plugandchargeauth::datatypes;
using namespace pnc::generated_test;

// The qualified name is required: this function hides the helper of the same name that the using
// directive brings in.
const pnc::someip_tool::Service_description& ToolDescription() {
    return pnc::generated_test::ToolDescription("PlugAndChargeAuth", PlugAndChargeAuth::service_name);
}

// Pairs a generated struct with the text from which the tool must produce the same bytes. There
// are two cases per struct, and the second sets fewer members, which checks that both sides treat
// left-out members alike. A member unset in the struct has to be absent from the text as well.
// Each pair has its own block so that the names full and some can be reused.
std::vector<Value_case> Cases() {
    std::vector<Value_case> cases;
    {
        DT_availabilities_struct full;
        // The text takes numbers where the struct takes enumerators, so these cases also pin the
        // values: avail_private must be 1 and inactivePrivacy 2.
        full.pncAvailability = DT_PlugAndChargeAuth_availabilities_pncAvailability::avail_private;
        full.pncActivationType = DT_PlugAndChargeAuth_availabilities_pncActivationType::inactivePrivacy;
        DT_availabilities_struct some;
        // active has the value 0, so this checks that a member set to zero is still written.
        some.pncActivationType = DT_PlugAndChargeAuth_availabilities_pncActivationType::active;
        cases.push_back(Case("DT_availabilities_struct", "pncAvailability=1,pncActivationType=2", full));
        cases.push_back(Case("DT_availabilities_struct", "pncActivationType=0", some));
    }
    {
        DT_contractCertificates_struct full;
        // IdOf(9) is the byte 09 followed by fifteen zero bytes. The text says just "id=09", so
        // the encodings agree only if the tool fills a short id up with zeros.
        full.id = IdOf(9);
        full.certificate = Bytes{0x30, 0x82, 0xaa};
        full.errorCode = DT_PlugAndChargeAuth_contractCertificates_errorCode::ok;
        DT_contractCertificates_struct some;
        some.errorCode = DT_PlugAndChargeAuth_contractCertificates_errorCode::sequenceError;
        cases.push_back(Case("DT_contractCertificates_struct", "id=09,certificate=3082aa,errorCode=0", full));
        cases.push_back(Case("DT_contractCertificates_struct", "errorCode=2", some));
    }
    {
        DT_moSub1CaCertificates_struct full;
        full.id = IdOf(7);
        full.certificate = Bytes{0x01};
        full.errorCode = DT_PlugAndChargeAuth_moSub1CaCertificates_errorCode::notAvailable;
        DT_moSub1CaCertificates_struct some;
        // An id on its own, with neither certificate nor errorCode after it.
        some.id = IdOf(7);
        cases.push_back(Case("DT_moSub1CaCertificates_struct", "id=07,certificate=01,errorCode=1", full));
        cases.push_back(Case("DT_moSub1CaCertificates_struct", "id=07", some));
    }
    {
        DT_moSub2CaCertificates_struct full;
        full.id = IdOf(8);
        // An empty certificate is not the same as none: it must be encoded with length zero, which
        // the text expresses as "certificate=" with no digits.
        full.certificate = Bytes{};
        full.errorCode = DT_PlugAndChargeAuth_moSub2CaCertificates_errorCode::ok;
        DT_moSub2CaCertificates_struct some;
        some.certificate = Bytes{0x01, 0x02};
        cases.push_back(Case("DT_moSub2CaCertificates_struct", "id=08,certificate=,errorCode=0", full));
        cases.push_back(Case("DT_moSub2CaCertificates_struct", "certificate=0102", some));
    }
    {
        DT_vehicleCertificates_struct full;
        // Ids and byte members are written in hex in the text, so 10 appears there as 0a.
        full.id = IdOf(10);
        full.certificate = Bytes{0xde, 0xad};
        full.errorCode = DT_PlugAndChargeAuth_vehicleCertificates_errorCode::sequenceError;
        DT_vehicleCertificates_struct some;
        // Leaves out the middle member, so errorCode has to follow id directly in both encodings.
        some.id = IdOf(10);
        some.errorCode = DT_PlugAndChargeAuth_vehicleCertificates_errorCode::notAvailable;
        cases.push_back(Case("DT_vehicleCertificates_struct", "id=0a,certificate=dead,errorCode=2", full));
        cases.push_back(Case("DT_vehicleCertificates_struct", "id=0a,errorCode=1", some));
    }
    {
        DT_reportUnknownRootCertificates_struct full;
        full.id = IdOf(11);
        full.certificate = Bytes{0x30, 0x82};
        full.evseId = Bytes{0x44, 0x45};
        DT_reportUnknownRootCertificates_struct some;
        // Sets just the last of the three members, with one byte where the full case has two.
        some.evseId = Bytes{0x44};
        cases.push_back(Case("DT_reportUnknownRootCertificates_struct", "id=0b,certificate=3082,evseId=4445", full));
        cases.push_back(Case("DT_reportUnknownRootCertificates_struct", "evseId=44", some));
    }
    {
        DT_signChallenges_struct full;
        full.id = IdOf(12);
        full.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType::publicSignature;
        full.data = Bytes{0x01, 0x02};
        DT_signChallenges_struct some;
        // Built from a number instead of a named enumerator; the tool gets the same 5 in its text.
        some.signatureType = DT_PlugAndChargeAuth_signChallenges_signatureType{5};
        cases.push_back(Case("DT_signChallenges_struct", "id=0c,signatureType=1,data=0102", full));
        cases.push_back(Case("DT_signChallenges_struct", "signatureType=5", some));
    }
    {
        DT_tlsRootCaCertificateInformations_struct full;
        full.id = IdOf(6);
        // Integers are given in decimal in the text, so 0x1f is written there as 31.
        full.bitIndexOfValidV2gRootCaCertificates = 0x1f;
        full.bitIndexOfValidPeRootCaCertificates = 0x01;
        // The member names have a small v in 01 and 02 and a capital V from 03 to 05, and the text
        // repeats that spelling. The hashes hold different bytes, so two swapped members change
        // the encoding.
        full.tlsv2gRootCaCertificateHash01 = Bytes{0x01};
        full.tlsv2gRootCaCertificateHash02 = Bytes{0x02};
        full.tlsV2gRootCaCertificateHash03 = Bytes{0x03};
        full.tlsV2gRootCaCertificateHash04 = Bytes{0x04};
        full.tlsV2gRootCaCertificateHash05 = Bytes{0x05};
        full.tlsPeRootCaCertificateHash01 = Bytes{0x06};
        // An empty hash in the middle of the list: the members after it must still line up with
        // the tool's encoding.
        full.tlsPeRootCaCertificateHash02 = Bytes{};
        full.tlsPeRootCaCertificateHash03 = Bytes{0x08};
        full.tlsPeRootCaCertificateHash04 = Bytes{0x09};
        full.tlsPeRootCaCertificateHash05 = Bytes{0x0a};
        // Sets the id and both integers but none of the ten hashes.
        DT_tlsRootCaCertificateInformations_struct some;
        some.id = IdOf(6);
        some.bitIndexOfValidV2gRootCaCertificates = 5;
        some.bitIndexOfValidPeRootCaCertificates = 2;
        cases.push_back(Case("DT_tlsRootCaCertificateInformations_struct",
                             "id=06,bitIndexOfValidV2gRootCaCertificates=31,bitIndexOfValidPeRootCaCertificates=1,"
                             "tlsv2gRootCaCertificateHash01=01,tlsv2gRootCaCertificateHash02=02,"
                             "tlsV2gRootCaCertificateHash03=03,tlsV2gRootCaCertificateHash04=04,"
                             "tlsV2gRootCaCertificateHash05=05,tlsPeRootCaCertificateHash01=06,"
                             "tlsPeRootCaCertificateHash02=,tlsPeRootCaCertificateHash03=08,"
                             "tlsPeRootCaCertificateHash04=09,tlsPeRootCaCertificateHash05=0a",
                             full));
        cases.push_back(Case("DT_tlsRootCaCertificateInformations_struct",
                             "id=06,bitIndexOfValidV2gRootCaCertificates=5,bitIndexOfValidPeRootCaCertificates=2", some));
    }
    {
        DT_tlsRootCaCertificates_struct full;
        // The slot is built from a number, whereas allTransfered below is a named enumerator whose
        // value the text pins to 1.
        full.indexOfRootCaSlot = DT_PlugAndChargeAuth_tlsRootCaCertificates_indexOfRootCaSlot{7};
        full.allTlsRootCaCertificatesTransfered =
            DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered::allTransfered;
        full.certificate = Bytes{0x30};
        DT_tlsRootCaCertificates_struct some;
        // The sole member set has the value 0, so it must be written even though it is zero.
        some.allTlsRootCaCertificatesTransfered =
            DT_PlugAndChargeAuth_tlsRootCaCertificates_allTlsRootCaCertificatesTransfered::notAllTransfered;
        cases.push_back(Case("DT_tlsRootCaCertificates_struct",
                             "indexOfRootCaSlot=7,allTlsRootCaCertificatesTransfered=1,certificate=30", full));
        cases.push_back(Case("DT_tlsRootCaCertificates_struct", "allTlsRootCaCertificatesTransfered=0", some));
    }
    {
        DT_udpDataLinkAcknowledgments_struct full;
        full.id = IdOf(1);
        full.acknowledgment = Bytes{0x03};
        DT_udpDataLinkAcknowledgments_struct some;
        // The sole member is set but empty. The encoding must still contain it with length zero
        // and so differ from a struct with no members set.
        some.acknowledgment = Bytes{};
        cases.push_back(Case("DT_udpDataLinkAcknowledgments_struct", "id=01,acknowledgment=03", full));
        cases.push_back(Case("DT_udpDataLinkAcknowledgments_struct", "acknowledgment=", some));
    }
    return cases;
}

TEST(PlugAndChargeAuthAgainstTool, EveryTypeEncodesAsTheToolEncodesIt) {
    ExpectEncodesAsTool(ToolDescription(), Cases());
}

TEST(PlugAndChargeAuthAgainstTool, EveryFieldHasTheToolsIds) {
    // The tool's list is compared as a whole, so order counts, and a field that exists on one side
    // only fails the test too. A new field belongs at the position where ToolFieldIds returns it.
    const std::vector<Field_ids> generated{
        IdsOf<PlugAndChargeAuth::availabilities>("availabilities", "DT_availabilities_struct"),
        IdsOf<PlugAndChargeAuth::contractCertificates>("contractCertificates", "DT_contractCertificates_struct"),
        IdsOf<PlugAndChargeAuth::moSub1CaCertificates>("moSub1CaCertificates", "DT_moSub1CaCertificates_struct"),
        IdsOf<PlugAndChargeAuth::moSub2CaCertificates>("moSub2CaCertificates", "DT_moSub2CaCertificates_struct"),
        IdsOf<PlugAndChargeAuth::reportUnknownRootCertificates>("reportUnknownRootCertificates",
                                                                "DT_reportUnknownRootCertificates_struct"),
        IdsOf<PlugAndChargeAuth::signChallenges>("signChallenges", "DT_signChallenges_struct"),
        IdsOf<PlugAndChargeAuth::tlsRootCaCertificateInformations>("tlsRootCaCertificateInformations",
                                                                   "DT_tlsRootCaCertificateInformations_struct"),
        IdsOf<PlugAndChargeAuth::tlsRootCaCertificates>("tlsRootCaCertificates", "DT_tlsRootCaCertificates_struct"),
        IdsOf<PlugAndChargeAuth::udpDataLinkAcknowledgments>("udpDataLinkAcknowledgments",
                                                             "DT_udpDataLinkAcknowledgments_struct"),
        IdsOf<PlugAndChargeAuth::vehicleCertificates>("vehicleCertificates", "DT_vehicleCertificates_struct"),
    };
    EXPECT_EQ(generated, ToolFieldIds(ToolDescription()));
}

}  // namespace

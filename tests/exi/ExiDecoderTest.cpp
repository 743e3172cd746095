/*
 * Runs EXI byte streams through the decoder and checks the resulting property tree or the text of
 * the exception. A MessageStream holds the fields of one message with usable defaults; a test
 * changes the few fields it is about, calls bytes() and passes the result to decode() or, when a
 * refusal is expected, mostly to decode_error(). Successful decodes are read back through tree
 * paths, with keys() checking which children exist and in what order. No message is shared between
 * tests.
 */
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "exi/BitReaderException.h"
#include "exi/ExiDecoderException.h"
#include "exi/ExiEncoderException.h"
#include "exi/RestrictionsException.h"
#include "exi/ValueReaderException.h"
#include "platform/log/CaptureSink.h"
#include "tests/exi/CodecFixture.h"
#include "tests/exi/MessageStream.h"

namespace pnc::pnc_common {
namespace {

using boost::property_tree::ptree;
using test::MessageStream;

const char* const kResponse = test::kResponsePath;

ptree decode(const std::vector<std::uint8_t>& bytes) { return test::decode_message(bytes); }

// Returns the exception text, or "decoded" when nothing was thrown, so that a missing refusal
// shows up as a plain text mismatch. It catches std::exception because a failure need not be a
// codec exception: the cut stream further down ends in std::invalid_argument.
std::string decode_error(const std::vector<std::uint8_t>& bytes) {
    try {
        decode(bytes);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "decoded";
}

// Lists the direct child names in stored order, repeats included. A node's own text is its data
// and not a child, so it does not show up here.
std::vector<std::string> keys(const ptree& node) {
    std::vector<std::string> result;
    for (const auto& child : node) {
        result.push_back(child.first);
    }
    return result;
}

TEST(ExiDecoder, RefusesEmptyInputForeignHeaderAndOtherRootElements) {
    EXPECT_EQ(decode_error({}), "BitReader:Unexpected number of bits to read: 8. Remaining bits count: 0");
    EXPECT_EQ(decode_error({0x81, 0x98}), "ExiDecoderException::Unsupported EXI header");
    // The root code takes the seven bits after the header byte, so 75 << 1 puts it at the top of
    // the second byte: 75 becomes 0x96, with one spare bit below.
    EXPECT_EQ(decode_error({0x80, 75 << 1}),
              "ExiDecoderException::Unsupported root element. V2G_Message(76) expected, got:75");
}

TEST(ExiDecoder, DecodesAHandWrittenMessageIntoTheTreeShape) {
    MessageStream message;
    // The explicit length 8 is needed: the third octet is zero and would otherwise end the string
    // after two. The octets come back as upper-case hex, two digits each.
    message.session_id = std::string("\x01\xAB\x00\xFF\x10\x20\x30\x40", 8);
    message.response_code = 0;
    message.sa_leaf = "Man";
    const ptree tree = decode(message.bytes());
    ASSERT_EQ(keys(tree), std::vector<std::string>{"ns7:V2G_Message"});
    EXPECT_EQ(keys(tree.get_child("ns7:V2G_Message")),
              (std::vector<std::string>{"ns7:Header", "ns7:Body", "<xmlattr>"}));
    EXPECT_EQ(tree.get<std::string>("ns7:V2G_Message.ns7:Header.ns8:SessionID"), "01AB00FF10203040");
    const ptree& response = tree.get_child(kResponse);
    EXPECT_EQ(keys(response),
              (std::vector<std::string>{"ns5:ResponseCode", "ns5:SAProvisioningCertificateChain",
                                        "ns5:ContractSignatureCertChain", "ns5:ContractSignatureEncryptedPrivateKey",
                                        "ns5:DHpublickey", "ns5:eMAID"}));
    EXPECT_EQ(response.get<std::string>("ns5:ResponseCode"), "OK");
    // Binary values are base64 in the tree: the three octets of "Man" become "TWFu".
    EXPECT_EQ(response.get<std::string>("ns5:SAProvisioningCertificateChain.ns6:Certificate"), "TWFu");
    EXPECT_EQ(keys(response.get_child("ns5:ContractSignatureCertChain")),
              (std::vector<std::string>{"<xmlattr>", "ns6:Certificate"}));
    EXPECT_EQ(response.get<std::string>("ns5:ContractSignatureCertChain.<xmlattr>.ns6:Id"), "id1");
    EXPECT_EQ(keys(response.get_child("ns5:eMAID")), std::vector<std::string>{"<xmlattr>"});
    EXPECT_EQ(response.get<std::string>("ns5:eMAID"), "UKSWI123456789A");
    EXPECT_EQ(response.get<std::string>("ns5:eMAID.<xmlattr>.ns6:Id"), "id4");
    EXPECT_EQ(response.get<std::string>("ns5:DHpublickey.<xmlattr>.ns6:Id"), "id3");
    EXPECT_EQ(keys(tree.get_child("ns7:V2G_Message.<xmlattr>")),
              (std::vector<std::string>{"xmlns:xsi", "xmlns:ns3", "xmlns:ns4", "xmlns:ns5", "xmlns:ns6", "xmlns:ns7",
                                        "xmlns:ns8"}));
    EXPECT_EQ(tree.get<std::string>("ns7:V2G_Message.<xmlattr>.xmlns:ns6"), "urn:iso:15118:2:2013:MsgDataTypes");
}

TEST(ExiDecoder, SignatureElementsCarryTheirAttributes) {
    MessageStream message;
    message.with_signature = true;
    message.signature_value_id = "sig";
    message.signature_value = "Man";
    message.digest_value = "Ma";
    const ptree tree = decode(message.bytes());
    const ptree& signature = tree.get_child("ns7:V2G_Message.ns7:Header.ns4:Signature");
    EXPECT_EQ(keys(signature), (std::vector<std::string>{"ns4:SignedInfo", "ns4:SignatureValue"}));
    EXPECT_EQ(signature.get<std::string>("ns4:SignedInfo.ns4:CanonicalizationMethod.<xmlattr>.Algorithm"),
              "http://www.w3.org/TR/canonical-exi/");
    EXPECT_EQ(signature.get<std::string>("ns4:SignedInfo.ns4:Reference.<xmlattr>.URI"), "#id1");
    EXPECT_EQ(signature.get<std::string>("ns4:SignedInfo.ns4:Reference.ns4:DigestValue"), "TWE=");
    EXPECT_EQ(
        signature.get<std::string>("ns4:SignedInfo.ns4:Reference.ns4:Transforms.ns4:Transform.<xmlattr>.Algorithm"),
        "http://www.w3.org/TR/canonical-exi/");
    // An optional Id on a simple type still leaves its content to come.
    EXPECT_EQ(keys(signature.get_child("ns4:SignatureValue")), std::vector<std::string>{"<xmlattr>"});
    EXPECT_EQ(signature.get<std::string>("ns4:SignatureValue.<xmlattr>.Id"), "sig");
    EXPECT_EQ(signature.get<std::string>("ns4:SignatureValue"), "TWFu");
}

TEST(ExiDecoder, RepeatedCertificatesKeepStreamOrder) {
    MessageStream message;
    message.contract_sub_certificates = {"A", "B", "C"};
    message.sa_sub_certificates = {"1", "2", "3", "4"};
    // The subtree is copied, since get_child returns a reference into the tree that decode
    // returned, and that temporary is gone at the end of the statement.
    const ptree response = decode(message.bytes()).get_child(kResponse);
    const ptree& chain = response.get_child("ns5:ContractSignatureCertChain");
    // The chain has one Certificate of its own; the sub-certificates hang one level deeper, under
    // SubCertificates, and are not counted here.
    EXPECT_EQ(chain.count("ns6:Certificate"), 1u);
    std::vector<std::string> subs;
    for (const auto& certificate : chain.get_child("ns6:SubCertificates")) {
        EXPECT_EQ(certificate.first, "ns6:Certificate");
        subs.push_back(certificate.second.data());
    }
    EXPECT_EQ(subs, (std::vector<std::string>{"QQ==", "Qg==", "Qw=="}));
    EXPECT_EQ(response.get_child("ns5:SAProvisioningCertificateChain.ns6:SubCertificates").size(), 4u);
}

struct ValueCase {
    const char* what;
    std::function<void(MessageStream&)> change;
    bool decodes;
};

TEST(ExiDecoder, TypeRestrictionsDecideWhichValuesDecode) {
    // Apart from the encrypted key, the cases probe a limit: 8 octets for SessionID, 800 for a
    // certificate, 65 for DHpublickey, 14 to 15 characters for eMAID, and index 25 for the
    // response code. Indexes 0 to 25 need five bits, so 26 to 31 fit the field without naming a
    // value.
    const std::vector<ValueCase> cases = {
        {"SessionID of 8 octets", [](MessageStream& m) { m.session_id = std::string(8, '\1'); }, true},
        {"SessionID of 9 octets", [](MessageStream& m) { m.session_id = std::string(9, '\1'); }, false},
        {"Certificate of 800 octets", [](MessageStream& m) { m.sa_leaf = std::string(800, 'c'); }, true},
        {"Certificate of 801 octets", [](MessageStream& m) { m.sa_leaf = std::string(801, 'c'); }, false},
        {"sub-CA of 801 octets", [](MessageStream& m) { m.contract_sub_certificates = {std::string(801, 'c')}; },
         false},
        {"DHpublickey of 65 octets", [](MessageStream& m) { m.dh_public_key = std::string(65, 'd'); }, true},
        {"DHpublickey of 66 octets", [](MessageStream& m) { m.dh_public_key = std::string(66, 'd'); }, false},
        {"encrypted key of 49 octets", [](MessageStream& m) { m.encrypted_key = std::string(49, 'k'); }, true},
        {"encrypted key of 300 octets", [](MessageStream& m) { m.encrypted_key = std::string(300, 'k'); }, true},
        {"eMAID of 13", [](MessageStream& m) { m.emaid = std::string(13, 'E'); }, false},
        {"eMAID of 14", [](MessageStream& m) { m.emaid = std::string(14, 'E'); }, true},
        {"eMAID of 15", [](MessageStream& m) { m.emaid = std::string(15, 'E'); }, true},
        {"eMAID of 16", [](MessageStream& m) { m.emaid = std::string(16, 'E'); }, false},
        {"response code 25", [](MessageStream& m) { m.response_code = 25; }, true},
        {"response code 26", [](MessageStream& m) { m.response_code = 26; }, false},
        {"response code 31", [](MessageStream& m) { m.response_code = 31; }, false},
    };
    for (const ValueCase& test_case : cases) {
        MessageStream message;
        test_case.change(message);
        if (test_case.decodes) {
            EXPECT_NO_THROW(decode(message.bytes())) << test_case.what;
        } else {
            // The refused values share one exception text, so the case name is what tells them
            // apart in the output.
            EXPECT_EQ(decode_error(message.bytes()), "RestrictionsException::Invalid value") << test_case.what;
        }
    }
}

TEST(ExiDecoder, ResponseCodesDecodeByTheirPublishedIndex) {
    const std::vector<std::pair<std::uint32_t, std::string>> codes = {{0, "OK"},
                                                                      {21, "FAILED_NoChargeServiceSelected"},
                                                                      {22, "FAILED_WrongEnergyTransferMode"},
                                                                      {23, "FAILED_ContactorError"},
                                                                      {25, "FAILED_CertificateRevoked"}};
    for (const auto& [index, name] : codes) {
        MessageStream message;
        message.response_code = index;
        EXPECT_EQ(decode(message.bytes()).get_child(kResponse).get<std::string>("ns5:ResponseCode"), name);
    }
}

TEST(ExiDecoder, RequiredAttributesMayHitTheStringTable) {
    // In these Ids the second and third values are the table index and its width in bits. The
    // width follows from the entries present: one entry takes 0 bits, two take 1. The eMAID hit
    // still uses 0 bits because the hit on DHpublickey left the table at one entry.
    MessageStream one_entry;
    one_entry.dh_public_key_id = {"", 0, 0};  // the table holds id2 alone: no index bits
    one_entry.emaid_id = {"", 0, 0};          // a hit adds nothing to the table
    const ptree response = decode(one_entry.bytes()).get_child(kResponse);
    EXPECT_EQ(response.get<std::string>("ns5:DHpublickey.<xmlattr>.ns6:Id"), "id2");
    EXPECT_EQ(response.get<std::string>("ns5:eMAID.<xmlattr>.ns6:Id"), "id2");

    MessageStream two_entries;
    two_entries.emaid_id = {"", 1, 1};  // id2, id3: one index bit
    EXPECT_EQ(decode(two_entries.bytes()).get_child(kResponse).get<std::string>("ns5:eMAID.<xmlattr>.ns6:Id"), "id3");
}

TEST(ExiDecoder, StringTableHitsOutsideTheTableAreRefused) {
    MessageStream empty;
    // The contract chain's Id comes earlier in the stream but is not in this table, so a hit at
    // the encrypted key finds it empty.
    empty.encrypted_key_id = {"", 0, 0};
    EXPECT_EQ(decode_error(empty.bytes()),
              "ValueReaderException::ValueReader::typeStringWithLookup FAILED - string table hit on an empty table");
    MessageStream beyond;
    beyond.with_signature = true;  // four algorithm texts, then id2 and id3: six entries, 3 index bits
    // Three bits can carry 0 to 7. Index 7 is therefore readable but past the last of six entries;
    // index 5, tried next, is the last one, id3.
    beyond.emaid_id = {"", 7, 3};
    EXPECT_EQ(decode_error(beyond.bytes()),
              "ValueReaderException::ValueReader::typeStringWithLookup FAILED - string table index 7 beyond table "
              "size 6");
    beyond.emaid_id = {"", 5, 3};
    EXPECT_EQ(decode(beyond.bytes()).get_child(kResponse).get<std::string>("ns5:eMAID.<xmlattr>.ns6:Id"), "id3");
}

// Three body codes fail at three stages. Code 5 is a valid production, but its element is not
// found in the lookup; code 40 is past the last of the 36 productions, numbered 0 to 35; code 35
// is in range but of a type that the decoder has no transition for.
TEST(ExiDecoder, BodyCodesOtherThanTheMessageFailInTheElementLookup) {
    MessageStream message;
    message.body_code = 5;
    // The sink must exist before the decode, because the element reference appears in the log line
    // and not in the exception text.
    ara::log::CaptureSink capture;
    EXPECT_EQ(decode_error(message.bytes()), "ExiEncoderException::Grammar conversion operator[] -> invalid Element");
    EXPECT_TRUE(capture.Contains("Grammar conversion operator[] -> invalid Element for ref = 4294967295"));
    message.body_code = 40;  // beyond the 36 productions
    EXPECT_EQ(decode_error(message.bytes()),
              "GrammarNodeException::Event code out of range. Event less than 36 expected, but got 40");
    message.body_code = 35;  // UNDECL
    EXPECT_EQ(decode_error(message.bytes()),
              "ExiDecoderException::ExiDecoder::make_transition - not supported ProductionType");
}

TEST(ExiDecoder, BytesAfterTheMessageChangeNothing) {
    MessageStream message;
    const ptree plain = decode(message.bytes());
    message.trailing = {0xFF, 0x00, 0x12};
    EXPECT_EQ(decode(message.bytes()), plain);
}

TEST(ExiDecoder, StreamCutInsideAValueFailsInTheBitReader) {
    MessageStream message;
    // 500 octets stay below the certificate limit of 800, so the restriction check does not fail
    // first. The length promises 500 octets while the cut stream holds 300 bytes in total, so the
    // reader must run out.
    message.sa_leaf = std::string(500, 'c');
    std::vector<std::uint8_t> bytes = message.bytes();
    bytes.resize(300);
    EXPECT_THROW(decode(bytes), std::invalid_argument);
}

TEST(ExiDecoder, UnprintableCharactersInAStringAreRefused) {
    MessageStream message;
    // The tab is one of 15 characters, a length that the eMAID limit allows, so the character
    // itself is what causes the refusal.
    message.emaid = "UKSWI12345678\t9";
    EXPECT_THROW(decode(message.bytes()), BitReaderException);
}

}  // namespace
}  // namespace pnc::pnc_common

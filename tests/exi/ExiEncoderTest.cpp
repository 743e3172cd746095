/*
 * Checks the encoder on input taken from a captured message. SetUp decodes the capture into
 * m_message, and the tests take subtrees of it, alter copies where a fault is needed, and encode
 * them as a SignedInfo, as a fragment or as a whole message. Results are read bit by bit with
 * BitReader, compared with another encoding, or decoded again; refusals are compared by exception
 * text. Since the input comes from the decoder, a decoding failure makes these tests fail too.
 */
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exi/BitReader.h"
#include "exi/ExiEncoder.h"
#include "exi/ExiEncoderException.h"
#include "exi/GrammarNodeException.h"
#include "exi/V2GFragmentGrammar.h"
#include "exi/V2GXmldsigGrammar.h"
#include "exi/ValueWriterException.h"
#include "tests/exi/CodecFixture.h"
#include "tests/exi/TestFiles.h"

namespace pnc::pnc_common {
namespace {

using boost::property_tree::ptree;

// Holds a newly decoded message for each test. signed_info() and response() return const
// references into m_message, so a test that wants to change something copies first.
class ExiEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_message = test::decode_message(test::read_vector("everest-capture/CertificateInstallationRes.exi"));
    }

    const ptree& signed_info() const { return m_message.get_child(test::kSignedInfoPath); }
    const ptree& response() const { return m_message.get_child(test::kResponsePath); }

    // Only the named exception type is caught; another type leaves the helper and fails the test,
    // so the class is checked along with the text.
    template <typename Error>
    static std::string error_of(const std::function<void()>& action) {
        try {
            action();
        } catch (const Error& error) {
            return error.what();
        }
        return "not thrown";
    }

    ptree m_message;
};

// Passes the root on unchanged, so that trees with no element or two reach the encoder's own
// check. The grammar is initialized before the encoder gets it.
std::vector<std::uint8_t> encode_tree(const ptree& root) {
    V2GXmldsigGrammar grammar;
    grammar.initialize();
    return ExiEncoder().encode(root, grammar);
}

TEST_F(ExiEncoderTest, RootMustHoldExactlyOneElement) {
    EXPECT_EQ(error_of<ExiEncoderException>([] { encode_tree(ptree()); }),
              "ExiEncoderException::Invalid tree. No child in root");
    ptree two;
    two.add_child("ns4:SignedInfo", signed_info());
    two.add_child("ns4:SignedInfo", signed_info());
    EXPECT_EQ(error_of<ExiEncoderException>([&] { encode_tree(two); }),
              "ExiEncoderException::Invalid tree. Too much children in root: tree.size() = 2");
    ptree unknown;
    unknown.add_child("ns4:Foo", ptree());
    EXPECT_EQ(error_of<ExiEncoderException>([&] { encode_tree(unknown); }),
              "ExiEncoderException::Element Foo not found in grammar");
}

TEST_F(ExiEncoderTest, SignedInfoStartsWithItsSignatureGrammarCode) {
    const std::vector<std::uint8_t> bytes = test::encode_signed_info(signed_info());
    BitReader reader(bytes);
    EXPECT_EQ(reader.read_bits(8), 0x80u);
    EXPECT_EQ(reader.read_bits(6), 32u);  // SignedInfo
    // The node offers Id, CanonicalizationMethod and UNDECL: three productions, hence two bits,
    // and code 1 for the second.
    EXPECT_EQ(reader.read_bits(2), 1u);   // CanonicalizationMethod, behind the optional Id
}

TEST_F(ExiEncoderTest, FragmentEndsWithTheEndDocumentCodeAndZeroBits) {
    const std::vector<std::uint8_t> bytes =
        test::encode_fragment("ns5:DHpublickey", response().get_child("ns5:DHpublickey"));
    BitReader reader(bytes);
    EXPECT_EQ(reader.read_bits(8), 0x80u);
    EXPECT_EQ(reader.read_bits(8), 45u);  // root DHpublickey
    EXPECT_EQ(reader.read_bits(1), 0u);   // AT(ns6:Id)
    // A new string is sent with its length plus 2, as 0 and 1 are kept for table hits: 3 + 2 = 5.
    EXPECT_EQ(reader.read_bits(8), 5u);   // "id3" as a new string
    reader.read_bytes(3, true);
    EXPECT_EQ(reader.read_bits(1), 0u);   // CH
    EXPECT_EQ(reader.read_bits(8), 65u);  // 65 octets
    reader.read_bytes(65, false);
    EXPECT_EQ(reader.read_bits(1), 0u);    // EE
    EXPECT_EQ(reader.read_bits(8), 244u);  // end of document
    // Up to here 587 bits have been read, so five zero bits fill the last byte: 592 bits are 74
    // bytes.
    EXPECT_EQ(reader.read_bits(5), 0u);
    EXPECT_EQ(reader.get_pos(), bytes.size() * 8);
}

TEST_F(ExiEncoderTest, NamespaceDeclarationsAreNotAttributes) {
    ptree declared;
    // The declaration sits in <xmlattr> beside real attributes; an encoder that took it for one
    // would look up a name the SignedInfo grammar does not offer.
    declared.put("<xmlattr>.xmlns:ns4", "http://www.w3.org/2000/09/xmldsig#");
    for (const auto& child : signed_info()) {
        declared.push_back(child);
    }
    EXPECT_EQ(test::encode_signed_info(declared), test::encode_signed_info(signed_info()));
}

// An encoding must leave nothing behind that the next one picks up, such as used-up occurrences or
// filled tables.
TEST_F(ExiEncoderTest, SameTreeTwiceGivesTheSameBytes) {
    const ptree& chain = response().get_child("ns5:ContractSignatureCertChain");
    EXPECT_EQ(test::encode_fragment("ns5:ContractSignatureCertChain", chain),
              test::encode_fragment("ns5:ContractSignatureCertChain", chain));
}

TEST_F(ExiEncoderTest, EventsOutOfPlaceAreRefused) {
    ptree swapped;  // SignatureMethod before CanonicalizationMethod
    // SignedInfo's first list holds three productions, and SignatureMethod is not among them. Its
    // lookup gives 4294967295, the largest 32-bit value, which the range check then refuses.
    swapped.add_child("ns4:SignatureMethod", signed_info().get_child("ns4:SignatureMethod"));
    swapped.add_child("ns4:CanonicalizationMethod", signed_info().get_child("ns4:CanonicalizationMethod"));
    EXPECT_EQ(error_of<GrammarNodeException>([&] { test::encode_signed_info(swapped); }),
              "GrammarNodeException::Event code out of range. Event less than 3 expected, but got 4294967295");

    ptree without_algorithm = signed_info();
    // Algorithm is required, so without it the end of the element is requested while the grammar
    // does not offer an end yet.
    without_algorithm.get_child("ns4:CanonicalizationMethod").erase("<xmlattr>");
    EXPECT_EQ(error_of<GrammarNodeException>([&] { test::encode_signed_info(without_algorithm); }),
              "GrammarNodeException::Production type 3 not found in productions");

    ptree unknown_attribute = signed_info();
    unknown_attribute.put("ns4:CanonicalizationMethod.<xmlattr>.Other", "x");
    EXPECT_EQ(error_of<GrammarNodeException>([&] { test::encode_signed_info(unknown_attribute); }),
              "GrammarNodeException::Event code out of range. Event less than 3 expected, but got 4294967295");
}

TEST_F(ExiEncoderTest, CharactersComeAfterTheLastChild) {
    ptree mixed = signed_info();
    mixed.get_child("ns4:SignatureMethod").put_value("text");
    // SignatureMethod is mixed: its characters are offered, but complex content has no value coding.
    EXPECT_EQ(error_of<ValueWriterException>([&] { test::encode_signed_info(mixed); }),
              "ValueWriterException::ValueWriter::write_length Error: Not handled ChType: 0");
    ptree complex = signed_info();
    // Reference is not mixed, so here the grammar node refuses the characters, before the value
    // writer sees the text.
    complex.get_child("ns4:Reference").put_value("text");
    EXPECT_EQ(error_of<GrammarNodeException>([&] { test::encode_signed_info(complex); }),
              "GrammarNodeException::Production type 1 not found in productions");
}

TEST_F(ExiEncoderTest, AnEnumerationValueIsWrittenAsItsIndex) {
    ptree message = m_message;
    // A reference into the copied message, so put_value below changes what encode_message sees
    // while m_message stays as decoded.
    ptree& code = message.get_child(std::string(test::kResponsePath) + ".ns5:ResponseCode");
    for (const std::string value : {"OK_NewSessionEstablished", "FAILED_NoCertificateAvailable", "FAILED_ContractCanceled"}) {
        code.put_value(value);
        const std::vector<std::uint8_t> bytes = test::encode_message(message);
        EXPECT_EQ(test::decode_message(bytes).get<std::string>(std::string(test::kResponsePath) + ".ns5:ResponseCode"),
                  value);
    }
    code.put_value("FAILED_Elsewhere");
    EXPECT_EQ(error_of<ValueWriterException>([&] { test::encode_message(message); }),
              "ValueWriterException::ValueWriter::enumeration_code Error: \"FAILED_Elsewhere\" is no value of "
              "responseCodeType");
}

TEST_F(ExiEncoderTest, AMessageIsAV2gMessageDocument) {
    const std::vector<std::uint8_t> bytes = test::encode_message(m_message);
    BitReader reader(bytes);
    EXPECT_EQ(reader.read_bits(8), 0x80u);
    // The width of the root code depends on the grammar: seven bits here, eight for a fragment and
    // six for the signature grammar.
    EXPECT_EQ(reader.read_bits(7), 76u);  // V2G_Message among the schema's global elements
    ptree other;
    other.add_child("ns4:SignedInfo", signed_info());
    EXPECT_EQ(error_of<ExiEncoderException>([&] { test::encode_message(other); }),
              "ExiEncoderException::Invalid tree. V2G_Message expected as the root, got SignedInfo");
    EXPECT_EQ(error_of<ExiEncoderException>([&] { test::encode_message(ptree()); }),
              "ExiEncoderException::Invalid tree. No child in root");
}

}  // namespace
}  // namespace pnc::pnc_common

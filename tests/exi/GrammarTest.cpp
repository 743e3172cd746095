/*
 * Checks the tables of three EXI grammars against literal expected values: elements, types,
 * attributes, namespaces, production counts and error texts. Apart from the test of the building
 * steps, each test gets a filled grammar from initialized() and reads entries by position or name.
 * The Inspectable wrapper comes in where the type table, the namespace list or the building steps
 * must be reached directly. Elements point into the type table of their own grammar, so some
 * checks compare addresses and not just contents. Where log text matters, the capture sink is
 * created before the call that should fail.
 */
#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "exi/ExiEncoderException.h"
#include "exi/FragGrammarNode.h"
#include "exi/V2GFragmentGrammar.h"
#include "exi/V2GGrammar.h"
#include "exi/V2GXmldsigGrammar.h"
#include "platform/log/CaptureSink.h"

namespace pnc::pnc_common {
namespace {

// Opens the tables and the guarded building steps to the tests.
template <typename Base>
class Inspectable : public Base {
public:
    using Base::generate_types;
    using Base::generate_types_misra_split_part_1;
    using Base::generate_types_misra_split_part_2;
    using Base::m_types;
    using Base::namespaces;
};

// Construction alone leaves the types unnamed; initialize() fills the tables. Handing the grammar
// back by pointer keeps the object at one address, which matters because its elements hold
// pointers to types.
template <typename G>
std::unique_ptr<G> initialized() {
    auto grammar = std::make_unique<G>();
    grammar->initialize();
    return grammar;
}

// Turns the expected failure into a comparable string. If the action returns normally, the fixed
// text makes the comparison fail readably; an exception of another type is not caught here and
// fails the test by itself.
std::string encoder_error(const std::function<void()>& action) {
    try {
        action();
    } catch (const ExiEncoderException& error) {
        return error.what();
    }
    return "not thrown";
}

// An empty type text means that the element points to a type without a name, which differs from
// having no type at all.
struct ElementRow {
    std::uint32_t index;
    const char* name;
    std::uint32_t min;
    std::uint32_t max;
    const char* type;
};

TEST(V2GGrammar, ElementTableHoldsTheMessageElementsAtTheirIndexes) {
    const auto grammar = initialized<V2GGrammar>();
    // The rows at 26 and 27 share the name Certificate and its type but differ in how often they
    // may occur, so the position and not the name identifies an element in this table.
    const std::vector<ElementRow> rows = {
        {0, "V2G_Message", 1, 1, "V2G_MessageType"},
        {3, "SessionID", 1, 1, "sessionIDType"},
        {4, "Notification", 0, 1, ""},
        {12, "Reference", 1, 0xFFFFFFFF, "ReferenceType"},
        {21, "ResponseCode", 1, 1, "responseCodeType"},
        {24, "DHpublickey", 1, 1, "DiffieHellmanPublickeyType"},
        {26, "Certificate", 1, 1, "certificateType"},
        {27, "Certificate", 1, 4, "certificateType"},
        {35, "CertificateInstallationRes", 0, 1, "CertificateInstallationResType"},
        {60, "ContractSignatureCertChain", 1, 1, "CertificateChainType"},
    };
    for (const ElementRow& row : rows) {
        const Element& element = (*grammar)[row.index];
        EXPECT_EQ(element.index, row.index);
        EXPECT_EQ(element.name, row.name);
        EXPECT_EQ(element.min_occurs, row.min);
        EXPECT_EQ(element.max_occurs, row.max) << row.name;
        // Has to be an ASSERT, since the next line dereferences the pointer.
        ASSERT_NE(element.type, nullptr);
        EXPECT_EQ(element.type->get_name(), row.type);
    }
    // A slot counts as a placeholder only if it has both the 0xFFFFFFFF index and no type. With 36
    // of them among 64 slots, 28 remain for real elements.
    int placeholders = 0;
    for (std::uint32_t i = 0; i < 64; ++i) {
        placeholders += (*grammar)[i].index == 0xFFFFFFFF && (*grammar)[i].type == nullptr ? 1 : 0;
    }
    EXPECT_EQ(placeholders, 36);
    EXPECT_EQ(grammar->get_elements_size(), 64u);
    // This grammar reports 0xFFFFFFFF here, while the two fragment grammars report their last
    // index, for example 244 with 245 elements.
    EXPECT_EQ(grammar->get_ed_idx(), 0xFFFFFFFFu);
}

TEST(V2GGrammar, ElementLookupPastTheTableLogsAndThrows) {
    const auto grammar = initialized<V2GGrammar>();
    // Position 63 is the last valid one. It holds a placeholder, yet reading it must not throw;
    // only 64, the first position past the table, does.
    EXPECT_EQ((*grammar)[63].index, 0xFFFFFFFFu);
    ara::log::CaptureSink capture;
    EXPECT_EQ(encoder_error([&] { (*grammar)[64]; }),
              "ExiEncoderException::Grammar conversion operator[] -> invalid Element");
    // The rejected position appears in the log line but not in the exception text, so both are
    // checked.
    EXPECT_TRUE(capture.Contains("Grammar conversion operator[] -> invalid Element for ref = 64"));
}

TEST(V2GGrammar, TypeTableFillsExactlyTheThirtyTwoSchemaTypes) {
    const auto grammar = initialized<Inspectable<V2GGrammar>>();
    ASSERT_EQ(grammar->m_types.size(), 71u);
    // Collecting the positions that have a name pins the gaps as well: 32 of 71 entries are named,
    // and a type that moved by one place would show up in the list.
    std::vector<std::size_t> filled;
    for (std::size_t i = 0; i < grammar->m_types.size(); ++i) {
        if (!grammar->m_types[i].get_name().empty()) {
            filled.push_back(i);
        }
    }
    EXPECT_EQ(filled, (std::vector<std::size_t>{0,  1,  2,  3,  5,  6,  7,  10, 11, 12, 15, 16, 17, 18, 19, 20,
                                                26, 27, 56, 57, 58, 59, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70}));
}

TEST(V2GGrammar, TypesCarryTheirKindNamespaceFlagsAndAttributes) {
    const auto grammar = initialized<Inspectable<V2GGrammar>>();
    const auto& types = grammar->m_types;
    EXPECT_EQ(types[3].get_CH(), ChType::CH_HEX_BINARY);
    EXPECT_EQ(types[3].get_namespace_ref(), 4);
    EXPECT_EQ(types[56].get_CH(), ChType::CH_ENUMERATION);
    EXPECT_EQ(types[56].get_namespace_ref(), 1);
    EXPECT_TRUE(types[2].get_is_abstract());
    EXPECT_TRUE(types[11].get_is_mixed());
    EXPECT_TRUE(types[16].get_is_mixed());
    EXPECT_TRUE(types[18].get_is_mixed());
    EXPECT_FALSE(types[10].get_is_mixed());
    EXPECT_EQ(types[66].get_CH(), ChType::CH_STRING_LOOKUP);
    EXPECT_EQ(types[58].get_namespace_ref(), 2);
    const auto& reference = types[12].get_attributes();
    // Guards the access to entry 2 below; with fewer attributes the test stops here.
    ASSERT_EQ(reference.size(), 3u);
    EXPECT_EQ(reference[2].get_name(), "URI");
    EXPECT_FALSE(reference[2].is_required());
    // Compares addresses: the attribute must refer to the entry in this grammar's own table, not
    // to an equal copy of it.
    EXPECT_EQ(reference[2].get_type(), &types[69]);
    EXPECT_TRUE(types[10].get_attributes().at(0).is_required());
    EXPECT_FALSE(types[57].get_attributes().at(0).is_required());
    EXPECT_EQ(types[65].get_attributes().size(), 1u);
    EXPECT_EQ(types[65].get_attributes()[0].get_name(), "ns6:Id");
    EXPECT_TRUE(types[65].get_attributes()[0].is_required());
    EXPECT_EQ(types[65].get_attributes()[0].get_type(), &types[68]);
    // A sample of positions missing from the filled list above. They must keep the namespace
    // reference -1 and have no child elements.
    for (const std::size_t unfilled : {4, 8, 9, 13, 14, 21, 25, 28, 55, 60}) {
        EXPECT_EQ(types[unfilled].get_namespace_ref(), -1);
        EXPECT_TRUE(types[unfilled].get_elements_copy().empty());
    }
}

TEST(V2GGrammar, ResponseCodesFollowThePublishedEnumeration) {
    const auto grammar = initialized<Inspectable<V2GGrammar>>();
    const auto& names = grammar->m_types[56].get_enumeration();
    // The position in this list is the value carried in the message, so the order matters as much
    // as the names. The size check also protects the reads up to entry 25.
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names[0], "OK");
    EXPECT_EQ(names[21], "FAILED_NoChargeServiceSelected");
    EXPECT_EQ(names[22], "FAILED_WrongEnergyTransferMode");
    EXPECT_EQ(names[23], "FAILED_ContactorError");
    EXPECT_EQ(names[25], "FAILED_CertificateRevoked");
    // With 26 names, 25 is the last valid value. The hand-written message stream gives the code 5
    // bits, enough for 0 to 31, so 26 to 31 can arrive without having a name and must be refused.
    EXPECT_NO_THROW(grammar->m_types[56].validate_value(25u));
    EXPECT_ANY_THROW(grammar->m_types[56].validate_value(26u));
}

TEST(V2GGrammar, NodesOfTheGrammarHaveTheExpectedCodeWidths) {
    const auto grammar = initialized<V2GGrammar>();
    // Pairs a table position with the number of productions in the first state of its node. That
    // number sets the width of the event code: 36 needs 6 bits, 6 needs 3, and 3 needs 2.
    struct Width {
        std::uint32_t element;
        std::uint32_t productions;
    };
    // Body: 34 message slots, EE and UNDECL (6 bits); Header: SessionID first.
    for (const Width& row : std::vector<Width>{{2, 36}, {1, 2}, {0, 2}, {22, 3}, {5, 3}, {6, 3}, {12, 6}}) {
        EXPECT_EQ(GrammarNode((*grammar)[row.element]).get_expected_productions_count(), row.productions)
            << (*grammar)[row.element].name;
    }
    // Event code 6 selects the element at table position 35, CertificateInstallationRes, the same
    // body code that the hand-written message stream uses. Code 5 leads to a placeholder. Each
    // extraction has its own node, so the second result cannot depend on the first.
    GrammarNode body((*grammar)[2]);
    EXPECT_EQ(body.extract_production(6).get_index(), 35u);
    GrammarNode placeholder_body((*grammar)[2]);
    EXPECT_EQ(placeholder_body.extract_production(5).get_index(), 0xFFFFFFFFu);
}

TEST(V2GGrammar, NamespacesAreDeclarationTextsInTableOrder) {
    const auto grammar = initialized<V2GGrammar>();
    // An entry is the complete declaration, prefix and quotes included, whereas add_all_namespaces
    // puts the name and the bare address into the tree separately.
    EXPECT_EQ(grammar->get_namespace(1), "xmlns:ns5=\"urn:iso:15118:2:2013:MsgBody\"");
    EXPECT_EQ(grammar->get_namespace(6), "xmlns:ns3=\"http://www.w3.org/2001/XMLSchema\"");
    ara::log::CaptureSink capture;
    EXPECT_EQ(encoder_error([&] { grammar->get_namespace(7); }),
              "ExiEncoderException::Grammar::get_namespace FAILED - vectors size are not match");
    EXPECT_TRUE(capture.Contains("Grammar::get_namespace FAILED - vectors size are not match, size1 = 7 size2 = 7"));
    // The highest 32-bit index has to fail too. A bounds check that added one to the index would
    // wrap to 0 and let it through.
    EXPECT_THROW(grammar->get_namespace(0xFFFFFFFF), ExiEncoderException);
}

TEST(V2GGrammar, AddAllNamespacesReplacesAndAppendsInOrder) {
    const auto grammar = initialized<V2GGrammar>();
    boost::property_tree::ptree tree;
    // Puts one declaration in place beforehand. It must get the new value but keep its first
    // position, with the other six appended behind it.
    tree.put("m.<xmlattr>.xmlns:ns5", "old");
    grammar->add_all_namespaces(tree, "m");
    // A property tree keeps its children in insertion order, so comparing lists also checks the
    // order. It is not the table order: ns3 is last in the table, at index 6, but third here.
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : tree.get_child("m.<xmlattr>")) {
        entries.emplace_back(entry.first, entry.second.data());
    }
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                           {"xmlns:ns5", "urn:iso:15118:2:2013:MsgBody"},
                           {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
                           {"xmlns:ns3", "http://www.w3.org/2001/XMLSchema"},
                           {"xmlns:ns4", "http://www.w3.org/2000/09/xmldsig#"},
                           {"xmlns:ns6", "urn:iso:15118:2:2013:MsgDataTypes"},
                           {"xmlns:ns7", "urn:iso:15118:2:2013:MsgDef"},
                           {"xmlns:ns8", "urn:iso:15118:2:2013:MsgHeader"},
                       }));
}

TEST(V2GGrammar, FindElementTakesTheFirstEntryOfThatName) {
    const auto grammar = initialized<V2GGrammar>();
    const auto certificate = grammar->find_element("Certificate");
    // Positions 26 and 27 both carry this name; the limit of 1 instead of 4 confirms that the
    // earlier one was taken.
    EXPECT_EQ(certificate->index, 26u);
    EXPECT_EQ(certificate->max_occurs, 1u);
    EXPECT_TRUE(grammar->find_element("Notification")->get_element_type()->get_name().empty());
    const auto signed_info = grammar->find_element("SignedInfo");
    // A null cast result shows that this grammar hands out a plain node here, not the fragment
    // variant.
    EXPECT_EQ(dynamic_cast<FragGrammarNode*>(signed_info.get()), nullptr);
    EXPECT_EQ(encoder_error([&] { grammar->find_element("CertificateInstallationReq"); }),
              "ExiEncoderException::Element CertificateInstallationReq not found in grammar");
    // The empty name of a placeholder is not an element name.
    EXPECT_EQ(encoder_error([&] { grammar->find_element(""); }), "ExiEncoderException::Element  not found in grammar");
}

TEST(V2GGrammar, TypeBuildingStepsRunOnlyFromGenerateTypesInOrder) {
    Inspectable<V2GGrammar> grammar;
    ara::log::CaptureSink capture;
    // Even the correct caller name is refused while generate_types is not running, so the name
    // alone does not open the step.
    EXPECT_FALSE(grammar.generate_types_misra_split_part_1("V2GGrammar::generate_types"));
    EXPECT_FALSE(grammar.generate_types_misra_split_part_2("anyone"));
    EXPECT_TRUE(capture.Contains(
        "Caller of generate_types_misra_split_part_1 not authorized or the order of calls are wrong! "));
    EXPECT_TRUE(capture.Contains(
        "Caller of generate_types_misra_split_part_2 not authorized or the order of calls are wrong! "));
    // The refused calls must not have written anything: the last type is still unnamed.
    EXPECT_TRUE(grammar.m_types[70].get_name().empty());

    grammar.initialize();
    EXPECT_EQ(capture.Count("V2GGrammar::generate_types SUCCESSFULLY! "), 1u);
    // After a complete build the step is closed again, so the correct name still does not help.
    EXPECT_FALSE(grammar.generate_types_misra_split_part_2("V2GGrammar::generate_types"));
    // A whole rebuild is allowed at any time after that. The enumeration must stay at 26 names;
    // appending to the old list would give 52.
    grammar.generate_types();
    EXPECT_EQ(capture.Count("V2GGrammar::generate_types SUCCESSFULLY! "), 2u);
    EXPECT_EQ(grammar.m_types[56].get_enumeration().size(), 26u);
}

TEST(V2GGrammar, SecondInitializeAppendsNamespacesAndRebuildsInPlace) {
    auto grammar = initialized<Inspectable<V2GGrammar>>();
    // Taken before the second initialize to show that types are refilled where they stand. If the
    // table were reallocated, this pointer would dangle.
    const ElementType* responses = &grammar->m_types[56];
    grammar->initialize();
    // Namespaces are appended, not replaced: 7 and 7 make 14. Lookups by the old indexes still
    // reach the first set.
    EXPECT_EQ(grammar->namespaces.size(), 14u);
    EXPECT_EQ(grammar->get_namespace(6), "xmlns:ns3=\"http://www.w3.org/2001/XMLSchema\"");
    EXPECT_EQ((*grammar)[21].type, responses);
    EXPECT_EQ(responses->get_enumeration().size(), 26u);
}

TEST(FragmentGrammars, CodeWidthsAndRootCodes) {
    const auto fragment = initialized<V2GFragmentGrammar>();
    const auto xmldsig = initialized<V2GXmldsigGrammar>();
    // The end-of-document code follows the last element code, so it equals the size minus one in
    // both grammars. 245 codes need 8 bits and 47 need 6.
    EXPECT_EQ(fragment->get_elements_size(), 245u);
    EXPECT_EQ(fragment->get_ed_idx(), 244u);
    EXPECT_EQ(xmldsig->get_elements_size(), 47u);
    EXPECT_EQ(xmldsig->get_ed_idx(), 46u);
    EXPECT_EQ(fragment->find_element("ContractSignatureCertChain")->index, 33u);
    EXPECT_EQ(fragment->find_element("ContractSignatureEncryptedPrivateKey")->index, 34u);
    EXPECT_EQ(fragment->find_element("DHpublickey")->index, 45u);
    EXPECT_EQ(fragment->find_element("eMAID")->index, 236u);
    // The same name has different codes in different grammars, 6 here and 32 in the next line, so
    // a code is meaningful only with the grammar it came from.
    EXPECT_EQ(fragment->find_element("SignedInfo")->index, 6u);
    EXPECT_EQ(xmldsig->find_element("SignedInfo")->index, 32u);
    EXPECT_EQ(xmldsig->find_element("eMAID")->index, 25u);
    // Changed indexes are codes, not table positions.
    EXPECT_EQ((*fragment)[33].index, 0xFFFFFFFFu);
}

TEST(FragmentGrammars, OnlyTheFragmentGrammarsEmaidIsAmbiguous) {
    const auto fragment = initialized<V2GFragmentGrammar>();
    const auto message = initialized<V2GGrammar>();
    EXPECT_NE(dynamic_cast<FragGrammarNode*>(fragment->find_element("eMAID").get()), nullptr);
    EXPECT_EQ(dynamic_cast<FragGrammarNode*>(message->find_element("eMAID").get()), nullptr);
    EXPECT_EQ(dynamic_cast<FragGrammarNode*>(fragment->find_element("ContractSignatureCertChain").get()), nullptr);
    const ElementType& emaid = *fragment->find_element("eMAID")->get_element_type();
    EXPECT_EQ(emaid.get_name(), "EMAIDType");
    ASSERT_EQ(emaid.get_attributes().size(), 11u);
    EXPECT_EQ(emaid.get_attributes()[4].get_name(), "ns6:Id");
    // Optional here, although the message grammar requires the same attribute; the fragment form
    // accepts every attribute slot without demanding one.
    EXPECT_FALSE(emaid.get_attributes()[4].is_required());
    EXPECT_EQ(emaid.get_attributes()[0].get_id(), 0xFFFFFFFFu);
    EXPECT_EQ(emaid.get_elements_copy().size(), 244u);
    // Brackets the minimum length: 13 characters are refused and 14 are accepted.
    EXPECT_ANY_THROW(emaid.validate_value(std::string(13, 'E')));
    EXPECT_NO_THROW(emaid.validate_value(std::string(14, 'E')));
    // 11 attribute slots, 244 child slots, CH and UNDECL: 9-bit codes.
    EXPECT_EQ(fragment->find_element("eMAID")->get_expected_productions_count(), 257u);
}

}  // namespace
}  // namespace pnc::pnc_common

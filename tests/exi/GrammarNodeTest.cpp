/*
 * Drives grammar nodes by hand and checks which productions they offer after an event and how many
 * bits a code takes. Types builds small graphs of types and elements, and a node is made from one
 * Element. An event is consumed in one of two ways: extract_event_code goes from kind and name to
 * a code, extract_production from a code to the production. Both move the node on, so the call
 * order in a test is the event order in the element. Types must outlive the nodes, since elements
 * refer to their types by pointer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "exi/ElementType.h"
#include "exi/FragGrammarNode.h"
#include "exi/GrammarNode.h"
#include "exi/GrammarNodeException.h"

namespace pnc::pnc_common {
namespace {

using P = ProductionType;

// Types and elements for hand-made grammars; entries point at one another, so
// they live in deques that never move them.
class Types {
public:
    // Only kSimple gives the type string characters; other flags leave CH_NONE. Children are
    // passed as pointers, so they have to be created before their parent.
    const ElementType* type(unsigned long flags, std::vector<const Element*> children = {},
                            std::vector<Attribute> attributes = {}, std::string name = "T") {
        ElementType::configElement config;
        config.name = std::move(name);
        config.CH = (flags & ElementType::kSimple) != 0 ? ChType::CH_STRING : ChType::CH_NONE;
        config.flags = flags;
        config.elements = std::move(children);
        config.attributes = std::move(attributes);
        return &m_types.emplace_back(std::move(config));
    }
    const Element* element(std::uint32_t min, std::uint32_t max, std::uint32_t index, const ElementType* of,
                           std::string name) {
        return &m_elements.emplace_back(min, max, index, of, std::move(name));
    }
    const ElementType* simple() { return type(ElementType::kSimple); }

private:
    std::deque<ElementType> m_types;
    std::deque<Element> m_elements;
};

// Reading a production consumes it, so each code is tried on its own copy and node stays where it
// is. Through this base reference a FragGrammarNode is copied as a plain GrammarNode, which is
// enough: the probe gives one entry of the current list and is then dropped.
std::vector<P> kinds(GrammarNode& node) {
    // Read the list through the public surface: try each code on a copy.
    std::vector<P> result;
    for (std::uint32_t code = 0; code < node.get_expected_productions_count(); ++code) {
        GrammarNode probe = node;
        result.push_back(probe.extract_production(code).get_type());
    }
    return result;
}

// Returns the text of a GrammarNodeException, or a fixed text if the action succeeds; other
// exception types pass through and fail the calling test.
std::string exception_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const GrammarNodeException& error) {
        return error.what();
    }
    return "no GrammarNodeException";
}

TEST(GrammarNode, RequiredChildrenComeOneAtATime) {
    Types types;
    const Element* a = types.element(1, 1, 10, types.simple(), "A");
    const Element* b = types.element(1, 1, 11, types.simple(), "B");
    GrammarNode node(Element(1, 1, 0, types.type(0, {a, b}), "P"));
    EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::UNDECL}));
    // Two entries, SE(A) and UNDECL, need one bit. The call also takes A, so the next list offers
    // B in its place.
    const EventCode first = node.extract_event_code(P::SE, "A");
    EXPECT_EQ(first.code, 0u);
    EXPECT_EQ(first.bit_count, 1u);
    EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::UNDECL}));
    EXPECT_EQ(node.extract_production(0).get_index(), 11u);
    EXPECT_EQ(kinds(node), (std::vector<P>{P::EE, P::UNDECL}));
    node.extract_production(0);
    EXPECT_EQ(node.get_expected_productions_count(), 0u);
}

TEST(GrammarNode, OptionalChildBeforeRequiredOneGivesTwoBitCodes) {
    Types types;
    const Element* optional = types.element(0, 1, 10, types.simple(), "O");
    const Element* required = types.element(1, 1, 11, types.simple(), "R");
    GrammarNode node(Element(1, 1, 0, types.type(0, {optional, required}), "P"));
    EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::SE, P::UNDECL}));
    // Three entries need two bits. Choosing R passes over the optional O, which is not offered
    // again afterwards.
    const EventCode code = node.extract_event_code(P::SE, "R");
    EXPECT_EQ(code.code, 1u);
    EXPECT_EQ(code.bit_count, 2u);
    EXPECT_EQ(kinds(node), (std::vector<P>{P::EE, P::UNDECL}));
}

TEST(GrammarNode, SimpleTypeOffersCharactersThenEnd) {
    Types types;
    GrammarNode plain(Element(1, 1, 0, types.simple(), "S"));
    EXPECT_EQ(kinds(plain), (std::vector<P>{P::CH, P::UNDECL}));
    plain.extract_production(0);
    EXPECT_EQ(kinds(plain), (std::vector<P>{P::EE, P::UNDECL}));

    const ElementType* value = types.simple();
    // A required attribute hides the characters until it has been taken; with the optional one in
    // the next test both are offered at once.
    GrammarNode attributed(
        Element(1, 1, 0, types.type(ElementType::kSimple, {}, {Attribute(0, "Id", value, true)}), "S"));
    EXPECT_EQ(kinds(attributed), (std::vector<P>{P::AT, P::UNDECL}));
    attributed.extract_event_code(P::AT, "Id");
    EXPECT_EQ(kinds(attributed), (std::vector<P>{P::CH, P::UNDECL}));
    attributed.extract_event_code(P::CH, "");
    EXPECT_EQ(kinds(attributed), (std::vector<P>{P::EE, P::UNDECL}));
}

TEST(GrammarNode, SimpleTypeStillOffersCharactersAfterAnOptionalAttribute) {
    Types types;
    const ElementType* value = types.simple();
    GrammarNode node(Element(1, 1, 0, types.type(ElementType::kSimple, {}, {Attribute(0, "Id", value, false)}), "SV"));
    EXPECT_EQ(kinds(node), (std::vector<P>{P::AT, P::CH, P::UNDECL}));
    node.extract_event_code(P::AT, "Id");
    EXPECT_EQ(kinds(node), (std::vector<P>{P::CH, P::UNDECL}));
    node.extract_event_code(P::CH, "");
    EXPECT_EQ(kinds(node), (std::vector<P>{P::EE, P::UNDECL}));
}

TEST(GrammarNode, MixedTypeOffersCharactersAgainAfterEachChild) {
    Types types;
    const Element* any = types.element(0, 0xFFFFFFFF, 13, types.type(0), "AnyOther");
    GrammarNode node(Element(1, 1, 0, types.type(ElementType::kMixed, {any}), "M"));
    EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::EE, P::CH, P::UNDECL}));
    // Characters are offered once per gap between children: after CH the entry is gone, and the
    // next child brings it back.
    node.extract_event_code(P::CH, "");
    EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::EE, P::UNDECL}));
    node.extract_event_code(P::SE, "AnyOther");
    EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::EE, P::CH, P::UNDECL}));
}

TEST(GrammarNode, BodyTakesExactlyOneMessage) {
    Types types;
    std::vector<const Element*> messages;
    for (std::uint32_t i = 0; i < 3; ++i) {
        messages.push_back(types.element(0, 1, 30 + i, types.type(0), "M" + std::to_string(i)));
    }
    // kAbstract turns the children into alternatives. Taking M1 removes M0 and M2 as well,
    // although neither has used its one occurrence.
    GrammarNode body(Element(1, 1, 2, types.type(ElementType::kAbstract, messages, {}, "BodyType"), "Body"));
    EXPECT_EQ(kinds(body), (std::vector<P>{P::SE, P::SE, P::SE, P::EE, P::UNDECL}));
    EXPECT_EQ(body.extract_production(1).get_index(), 31u);
    EXPECT_EQ(kinds(body), (std::vector<P>{P::EE, P::UNDECL}));
}

TEST(GrammarNode, OutOfRangeCodeAndMissingProductionTypeAreRefused) {
    Types types;
    GrammarNode node(Element(1, 1, 0, types.simple(), "S"));
    // The valid codes are 0 and 1, so 2 is the first one refused. The count afterwards shows that
    // a refused code does not move the node.
    EXPECT_EQ(exception_text([&] { node.extract_production(2); }),
              "GrammarNodeException::Event code out of range. Event less than 2 expected, but got 2");
    EXPECT_EQ(node.get_expected_productions_count(), 2u);

    const ElementType* value = types.simple();
    GrammarNode attribute_only(
        Element(1, 1, 0, types.type(ElementType::kSimple, {}, {Attribute(0, "Id", value, true)}), "S"));
    EXPECT_EQ(exception_text([&] { attribute_only.extract_event_code(P::EE, ""); }),
              "GrammarNodeException::Production type 3 not found in productions");
    // UNDECL is in the list and takes up a code, but it cannot be requested as an event. These
    // refusals leave attribute_only unchanged, which is why one node serves for several of them.
    EXPECT_EQ(exception_text([&] { attribute_only.extract_event_code(P::UNDECL, ""); }),
              "GrammarNodeException::GrammarNode::extract_event_code error: Unsupported UNDECL");
    EXPECT_EQ(exception_text([&] { attribute_only.extract_event_code(P::AT, "Other"); }),
              "GrammarNodeException::Event code out of range. Event less than 2 expected, but got 4294967295");
    EXPECT_EQ(exception_text([&] { attribute_only.get_attribute_type("Other"); }),
              "GrammarNodeException::Other not found in node: S");
    EXPECT_EQ(attribute_only.get_attribute_type("Id"), value);
}

TEST(GrammarNode, ChildBehindAMissingRequiredChildIsRefused) {
    Types types;
    const Element* a = types.element(1, 1, 10, types.simple(), "A");
    const Element* b = types.element(1, 1, 11, types.simple(), "B");
    GrammarNode node(Element(1, 1, 0, types.type(0, {a, b}), "P"));
    // B's position would be the UNDECL entry of [SE(A), UNDECL].
    EXPECT_EQ(exception_text([&] { node.extract_event_code(P::SE, "B"); }),
              "GrammarNodeException::Event code out of range. Event less than 2 expected, but got 4294967295");
}

TEST(GrammarNode, OptionalAttributesKeepTheirListPositions) {
    Types types;
    const ElementType* value = types.simple();
    const Element* optional = types.element(0, 1, 15, types.simple(), "Transforms");
    const Element* required = types.element(1, 1, 16, types.simple(), "DigestMethod");
    GrammarNode reference(Element(1, 1, 12,
                                  types.type(0, {optional, required},
                                             {Attribute(0, "Id", value, false), Attribute(0, "Type", value, false),
                                              Attribute(0, "URI", value, false)}),
                                  "Reference"));
    EXPECT_EQ(reference.get_expected_productions_count(), 6u);
    // Copied, because the lookups at the end ask for positions in the untouched list: Id 0, Type
    // 1, URI 2, Transforms 3, DigestMethod 4, UNDECL 5.
    GrammarNode with_id = reference;
    const EventCode id = with_id.extract_event_code(P::AT, "Id");
    EXPECT_EQ(id.code, 0u);
    EXPECT_EQ(id.bit_count, 3u);
    EXPECT_EQ(with_id.get_expected_productions_count(), 5u);
    const EventCode uri = with_id.extract_event_code(P::AT, "URI");
    // With Id gone, URI moves from 2 to 1; the five entries left still need three bits.
    EXPECT_EQ(uri.code, 1u);
    EXPECT_EQ(uri.bit_count, 3u);
    EXPECT_EQ(reference.find_attribute_index("URI"), 2u);
    EXPECT_EQ(reference.find_attribute_index("Nope"), GrammarNode::kNotFound);
    EXPECT_EQ(reference.find_element_index("DigestMethod"), 4u);
}

TEST(GrammarNode, RepeatedChildCountsDownItsOccurrences) {
    Types types;
    const Element* certificate = types.element(1, 4, 27, types.simple(), "Certificate");
    GrammarNode node(Element(0, 1, 28, types.type(0, {certificate}), "SubCertificates"));
    EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::UNDECL}));
    for (int occurrence = 1; occurrence <= 3; ++occurrence) {
        const EventCode code = node.extract_event_code(P::SE, "Certificate");
        // The code is sized by the list before the event. At first that is [SE, UNDECL], one bit;
        // once the minimum of 1 is met the end joins in, and three entries take two bits.
        EXPECT_EQ(code.bit_count, occurrence == 1 ? 1u : 2u);
        EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::EE, P::UNDECL}));
    }
    // The fourth occurrence reaches the maximum, so Certificate leaves the list.
    node.extract_event_code(P::SE, "Certificate");
    EXPECT_EQ(kinds(node), (std::vector<P>{P::EE, P::UNDECL}));
}

TEST(GrammarNode, ElementWithoutTypeIsRefused) {
    // A default Element has neither type nor name, hence the empty quotes.
    EXPECT_EQ(exception_text([] { GrammarNode node{Element{}}; }),
              "GrammarNodeException::GrammarNode: element without type: ''");
}

TEST(FragGrammarNode, OffersEveryAttributeChildEndAndCharactersAfterTheFirstEvent) {
    Types types;
    const ElementType* value = types.simple();
    const Element* first = types.element(1, 1, 40, types.simple(), "First");
    const Element* second = types.element(1, 1, 41, types.simple(), "Second");
    const ElementType* ambiguous =
        types.type(ElementType::kAmbiguousQname, {first, second}, {Attribute(0, "Id", value, false)});
    FragGrammarNode node(Element(1, 1, 0, ambiguous, "F"));
    // The first list follows the plain rule: it ends at the required child.
    EXPECT_EQ(kinds(node), (std::vector<P>{P::AT, P::SE, P::UNDECL}));
    const EventCode id = node.extract_event_code(P::AT, "Id");
    EXPECT_EQ(id.code, 0u);
    EXPECT_EQ(kinds(node), (std::vector<P>{P::AT, P::SE, P::SE, P::EE, P::CH}));
    // Five entries take three bits. Second is accepted although the required First has not been
    // seen, and taking a child removes the attribute, which had stayed on offer even after its own
    // event.
    EXPECT_EQ(node.extract_event_code(P::SE, "Second").bit_count, 3u);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(kinds(node), (std::vector<P>{P::SE, P::SE, P::EE, P::CH}));
        // First has a maximum of 1 but is taken three times: this node does not count occurrences,
        // and its four entries keep the code at two bits.
        EXPECT_EQ(node.extract_event_code(P::SE, "First").bit_count, 2u);
    }
    // The end stands behind the two children, at position 2, and this list has no UNDECL entry.
    EXPECT_EQ(node.extract_event_code(P::EE, "").code, 2u);
}

}  // namespace
}  // namespace pnc::pnc_common

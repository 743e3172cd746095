/*
 * Checks the value restrictions on their own and then through ElementType, which applies them when
 * it validates a value. Small helpers build a type from a list of restrictions and turn the
 * exception of a refused value into false, so the tests read as plain yes or no questions. The
 * later tests cover what happens to restrictions, enumerations and child elements when a type is
 * copied or made from a configuration record.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exi/ElementType.h"
#include "exi/EnumerationRestriction.h"
#include "exi/LengthRestriction.h"
#include "exi/MaxExclusiveRestriction.h"
#include "exi/MaxInclusiveRestriction.h"
#include "exi/MaxLengthRestriction.h"
#include "exi/MinExclusiveRestriction.h"
#include "exi/MinInclusiveRestriction.h"
#include "exi/MinLengthRestriction.h"
#include "exi/RestrictionsException.h"
#include "exi/TotalDigitsRestriction.h"
#include "exi/ValueReaderException.h"

namespace pnc::pnc_common {
namespace {

// Pushes the pointers one by one because unique_ptr cannot be copied, which rules out an
// initializer list. The order of the arguments is kept, and the test of the checking order depends
// on it.
template <typename... Kinds>
Restrictions::List list_of(std::unique_ptr<Kinds>... restrictions) {
    Restrictions::List list;
    (list.push_back(std::move(restrictions)), ...);
    return list;
}

// Takes over the restrictions; null means that the type has none and accepts every value.
ElementType type_with(std::unique_ptr<Restrictions> restrictions, std::vector<std::string> enumeration = {}) {
    ElementType::configElement config;
    config.name = "t";
    config.CH = ChType::CH_STRING;
    config.restrictions = std::move(restrictions);
    config.enumeration = std::move(enumeration);
    return ElementType(std::move(config));
}

// Only a RestrictionsException counts as a refusal, and its message is checked along the way.
// Another exception leaves the helper and fails the test.
bool accepts(const ElementType& type, const std::string& text) {
    try {
        type.validate_value(text);
        return true;
    } catch (const RestrictionsException& error) {
        EXPECT_EQ(std::string(error.what()), "RestrictionsException::Invalid value");
        return false;
    }
}

bool accepts(const ElementType& type, std::uint32_t number) {
    try {
        type.validate_value(number);
        return true;
    } catch (const RestrictionsException&) {
        return false;
    }
}

struct NumberCase {
    // Shared rather than unique, because the table is filled from an initializer list, which
    // copies its elements.
    std::shared_ptr<const Restriction> restriction;
    std::uint32_t number;
    bool valid;
};

TEST(Restriction, EachKindChecksItsOwnFormAndAcceptsTheOther) {
    // The cases sit on the edges: an enumeration of 25 entries accepts index 24 but not 25, and an
    // exclusive bound refuses the bound itself. Values from 0x80000000 up show that numbers are
    // compared as unsigned. The length kinds accept numbers of any size here.
    const std::vector<NumberCase> numbers = {
        {std::make_shared<EnumerationRestriction>(25), 24, true},
        {std::make_shared<EnumerationRestriction>(25), 25, false},
        {std::make_shared<MinExclusiveRestriction>(5), 5, false},
        {std::make_shared<MinExclusiveRestriction>(5), 6, true},
        {std::make_shared<MaxInclusiveRestriction>(5), 5, true},
        {std::make_shared<MaxInclusiveRestriction>(5), 6, false},
        {std::make_shared<MinInclusiveRestriction>(5), 4, false},
        {std::make_shared<MaxExclusiveRestriction>(0xFFFFFFFF), 0xFFFFFFFE, true},
        {std::make_shared<MaxExclusiveRestriction>(0xFFFFFFFF), 0xFFFFFFFF, false},
        {std::make_shared<MinInclusiveRestriction>(0x80000000), 0xFFFFFFFF, true},
        {std::make_shared<TotalDigitsRestriction>(1), 0, true},
        {std::make_shared<TotalDigitsRestriction>(1), 9, true},
        {std::make_shared<TotalDigitsRestriction>(1), 10, false},
        {std::make_shared<TotalDigitsRestriction>(0), 0, false},
        {std::make_shared<TotalDigitsRestriction>(8), 99999999, false},
        {std::make_shared<LengthRestriction>(0), 7, true},
        {std::make_shared<MaxLengthRestriction>(1), 100, true},
    };
    for (const NumberCase& test_case : numbers) {
        EXPECT_EQ(test_case.restriction->is_value_valid(test_case.number), test_case.valid) << test_case.number;
    }
    // The reverse direction: kinds made for numbers let a text pass, while the length kinds
    // measure it.
    EXPECT_TRUE(EnumerationRestriction(0).is_value_valid(std::string("anything")));
    EXPECT_TRUE(TotalDigitsRestriction(0).is_value_valid(std::string("123")));
    EXPECT_TRUE(LengthRestriction(0).is_value_valid(std::string()));
    EXPECT_FALSE(LengthRestriction(0).is_value_valid(std::string("x")));
    EXPECT_TRUE(MaxLengthRestriction(8).is_value_valid(std::string(8, 'x')));
    EXPECT_FALSE(MaxLengthRestriction(8).is_value_valid(std::string(9, 'x')));
}

TEST(ElementType, WithoutRestrictionsAcceptsEverything) {
    const ElementType type = type_with(nullptr);
    EXPECT_TRUE(accepts(type, std::string()));
    EXPECT_TRUE(accepts(type, std::string(5000, 'x')));
    EXPECT_TRUE(accepts(type, 0xFFFFFFFFu));
}

TEST(ElementType, BaseRestrictionsAreCheckedFirstAndTheFirstBrokenOneThrows) {
    int asked_after_minimum = 0;
    struct Counting : Restriction {
        explicit Counting(int& counter) : Restriction(0), counter(counter) {}
        // Counts how often it is asked and accepts, so the counter shows whether the check got
        // this far down the list.
        bool is_value_valid(const std::string&) const override { return ++counter, true; }
        bool is_value_valid(std::uint32_t) const override { return true; }
        int& counter;
    };
    const ElementType base =
        type_with(std::make_unique<Restrictions>(list_of(std::make_unique<MaxLengthRestriction>(4))));
    // The type refers to `base`, which is declared earlier and so is destroyed later.
    const ElementType type = type_with(std::make_unique<Restrictions>(
        &base, list_of(std::make_unique<MinLengthRestriction>(2), std::make_unique<Counting>(asked_after_minimum))));
    // Three characters pass the base maximum of 4 and the own minimum of 2, so the counting
    // restriction is asked once. Both refusals below happen before its turn, which leaves the
    // counter at 1.
    EXPECT_TRUE(accepts(type, std::string("abc")));
    EXPECT_EQ(asked_after_minimum, 1);
    EXPECT_FALSE(accepts(type, std::string("abcde")));  // base maximum
    EXPECT_FALSE(accepts(type, std::string("a")));      // own minimum
    EXPECT_EQ(asked_after_minimum, 1);

    // An empty list of its own does not switch off the restrictions of the base.
    const ElementType only_base = type_with(std::make_unique<Restrictions>(&base, Restrictions::List{}));
    EXPECT_TRUE(accepts(only_base, std::string("abcd")));
    EXPECT_FALSE(accepts(only_base, std::string("abcde")));
}

TEST(ElementType, MinimumAndMaximumLengthTogetherAcceptOnlyTheRange) {
    const ElementType emaid = type_with(std::make_unique<Restrictions>(
        list_of(std::make_unique<MinLengthRestriction>(14), std::make_unique<MaxLengthRestriction>(15))));
    for (std::size_t length = 12; length <= 17; ++length) {
        EXPECT_EQ(accepts(emaid, std::string(length, 'E')), length == 14 || length == 15) << length;
    }
}

TEST(ElementType, EveryCopyKeepsValidating) {
    const ElementType source =
        type_with(std::make_unique<Restrictions>(list_of(std::make_unique<MaxLengthRestriction>(3))));
    const ElementType first = source;
    const ElementType second = source;
    // Covers assignment to a default-made type as well, from a source that is itself a copy.
    ElementType assigned;
    assigned = first;
    for (const ElementType* copy : std::vector<const ElementType*>{&source, &first, &second, &assigned}) {
        EXPECT_TRUE(accepts(*copy, std::string("abc")));
        EXPECT_FALSE(accepts(*copy, std::string("abcd")));
    }
}

TEST(ElementType, MadeFromARecordTakesItOver) {
    ElementType::configElement config;
    config.flags = ElementType::kSimple | ElementType::kAmbiguousQname;
    config.restrictions = std::make_unique<Restrictions>(list_of(std::make_unique<LengthRestriction>(0)));
    const ElementType type(std::move(config));
    // A moved-from unique_ptr is null, so this shows that the restrictions changed owner instead
    // of being copied.
    EXPECT_EQ(config.restrictions, nullptr);
    EXPECT_TRUE(type.get_is_simple());
    EXPECT_FALSE(type.get_is_mixed());
    EXPECT_FALSE(type.get_is_abstract());
    EXPECT_TRUE(type.get_is_ambiguous_qname());
    EXPECT_FALSE(accepts(type, std::string("x")));
}

TEST(ElementType, EnumerationValuesByIndex) {
    const ElementType codes = type_with(nullptr, {"OK", "FAILED"});
    EXPECT_EQ(codes.get_enum_value(1), "FAILED");
    // Two entries make 0 and 1 the valid indexes; 2 is the first one past the end.
    EXPECT_THROW(codes.get_enum_value(2), ValueReaderException);
    try {
        type_with(nullptr).get_enum_value(0);
        FAIL() << "no enumeration, no value";
    } catch (const ValueReaderException& error) {
        EXPECT_EQ(std::string(error.what()), "ValueReaderException::ElementType::get_enum_value FAILED");
    }
}

TEST(ElementType, ElementsCopyKeepsEveryPositionWithPlaceholders) {
    const Element child(1, 4, 27, nullptr, "Certificate");
    ElementType::configElement config;
    // Thirty-four empty slots with one child at 6. Each null slot becomes a placeholder in the
    // copy, so the child keeps its index.
    config.elements.assign(34, nullptr);
    config.elements[6] = &child;
    const std::vector<Element> copies = ElementType(std::move(config)).get_elements_copy();
    ASSERT_EQ(copies.size(), 34u);
    EXPECT_EQ(copies[6].name, "Certificate");
    EXPECT_EQ(copies[6].max_occurs, 4u);
    // A placeholder is recognised by the largest 32-bit index, a null type and an empty name.
    EXPECT_EQ(copies[5].index, 0xFFFFFFFFu);
    EXPECT_EQ(copies[5].min_occurs, 0u);
    EXPECT_EQ(copies[5].type, nullptr);
    EXPECT_TRUE(copies[33].name.empty());
}

}  // namespace
}  // namespace pnc::pnc_common

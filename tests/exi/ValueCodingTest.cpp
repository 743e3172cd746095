/*
 * Pins how single EXI values are coded, from both ends: ValueReader is fed hand-built octets,
 * ValueWriter must produce them, and a last test sends BitWriter output back through a reader.
 * Tests build an ElementType with make_type, wrap the input in a BitReader and compare the text,
 * the bit position or the exact error message. A ValueReader keeps its string table between reads,
 * so in the lookup tests the order of reads decides the outcome.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exi/BitWriter.h"
#include "exi/ElementType.h"
#include "exi/EnumerationRestriction.h"
#include "exi/MaxLengthRestriction.h"
#include "exi/RestrictionsException.h"
#include "exi/ValueReader.h"
#include "exi/ValueReaderException.h"
#include "exi/ValueWriter.h"
#include "exi/ValueWriterException.h"

namespace pnc::pnc_common {
namespace {

using namespace std::string_literals;

using Bytes = std::vector<std::uint8_t>;

// Builds a simple type of the given kind. The restrictions move through the config into the type,
// so each call needs its own; left null, no restriction is checked, which the unrestricted
// enumeration below relies on.
ElementType make_type(ChType kind, std::vector<std::string> enumeration = {},
                      std::unique_ptr<Restrictions> restrictions = nullptr) {
    ElementType::configElement config;
    config.CH = kind;
    config.flags = ElementType::kSimple;
    config.enumeration = std::move(enumeration);
    config.restrictions = std::move(restrictions);
    return ElementType(std::move(config));
}

// Copies by size, so zero octets survive if the argument is already a std::string; a plain literal
// would end at its first zero.
Bytes octets(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Gives the message of the expected Error for an exact comparison. Another exception type passes
// through and fails the test, and a normal return gives a text that matches no expected message.
template <typename Error>
std::string error_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "not thrown";
}

TEST(ValueReader, ReadsUnsignedIntegersOfUpToFiveOctets) {
    const ValueReader values;
    // Each octet carries seven bits, lowest group first, and its top bit says that another
    // follows: 0xAC 0x02 is 44 + 2 * 128 = 300.
    const std::vector<std::pair<Bytes, std::uint32_t>> cases = {
        {{0x00}, 0},         {{0x7F}, 127},
        {{0x80, 0x01}, 128}, {{0x80, 0x80, 0x01}, 16384},
        {{0xAC, 0x02}, 300}, {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFF},
    };
    for (const auto& [stream, number] : cases) {
        BitReader reader(stream);
        EXPECT_EQ(values.readLength(reader), number);
    }
}

TEST(ValueReader, UnsignedIntegerBeyondThirtyTwoBitsOrFiveOctetsIsRefused) {
    const ValueReader values;
    // Four octets supply 28 bits, so the fifth may add only four: 0x0F fills bits 28 to 31, while
    // 0x10 would set bit 32.
    BitReader overflow(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x10});
    EXPECT_EQ(error_text<ValueReaderException>([&] { values.readLength(overflow); }),
              "ValueReaderException::ValueReader::readLength FAILED - unsigned integer beyond 32 bits");
    // The seven-bit groups are all zero, so it is the number of octets and not the value that is
    // refused.
    BitReader too_long(Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x00});
    EXPECT_EQ(error_text<ValueReaderException>([&] { values.readLength(too_long); }),
              "ValueReaderException::ValueReader::readLength FAILED - unsigned integer of more than 5 octets");
    BitReader endless(Bytes(1000, 0xFF));
    EXPECT_THROW(values.readLength(endless), ValueReaderException);
    // The reader gives up after 5 * 8 = 40 bits, however long the run of continuation bits is.
    EXPECT_EQ(endless.get_pos(), 40u);
}

TEST(ValueReader, BinaryValuesBecomeHexadecimalOrBase64Text) {
    ValueReader values;
    const ElementType hex = make_type(ChType::CH_HEX_BINARY);
    const ElementType base64 = make_type(ChType::CH_BASE64_BINARY);
    // A binary length counts octets with nothing added: 0x03 covers 00 0F AB, and the leading zero
    // octet stays in the text.
    BitReader hex_stream(Bytes{0x03, 0x00, 0x0F, 0xAB});
    EXPECT_EQ(values.read(hex_stream, &hex), "000FAB");
    // These cover zero, one and two padding characters. The octets FB FF split into the six-bit
    // values 62, 63 and 60, which are '+', '/' and '8'.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Man", "TWFu"}, {"Ma", "TWE="}, {"M", "TQ=="}, {"\xFB\xFF", "+/8="}};
    for (const auto& [raw, text] : cases) {
        BitReader reader(concat(Bytes{static_cast<std::uint8_t>(raw.size())}, octets(raw)));
        EXPECT_EQ(values.read(reader, &base64), text);
    }
}

TEST(ValueReader, RestrictionsApplyToTheRawOctets) {
    ValueReader values;
    // A lambda fills the list because unique_ptr elements cannot be copied out of a braced
    // initializer. The limit of 3 counts octets: "Man" passes although its text has four
    // characters.
    const ElementType certificate = make_type(ChType::CH_BASE64_BINARY, {}, [] {
        Restrictions::List list;
        list.push_back(std::make_unique<MaxLengthRestriction>(3));
        return std::make_unique<Restrictions>(std::move(list));
    }());
    BitReader fits(Bytes{0x03, 'M', 'a', 'n'});
    EXPECT_EQ(values.read(fits, &certificate), "TWFu");
    BitReader too_long(Bytes{0x04, 'M', 'a', 'n', 'y'});
    EXPECT_THROW(values.read(too_long, &certificate), RestrictionsException);
}

TEST(ValueReader, StringsCarryTheirLengthPlusTwoAndMustBePrintable) {
    ValueReader values;
    const ElementType text = make_type(ChType::CH_STRING);
    BitReader reader(Bytes{0x05, 'a', 'b', 'c'});
    EXPECT_EQ(values.read(reader, &text), "abc");
    // Prefixes 0 and 1 are too small to hold the added two, and 2, which would mean an empty
    // string, is refused as well.
    for (const std::uint8_t prefix : {0, 1, 2}) {
        BitReader refused(Bytes{prefix, 'a', 'b'});
        EXPECT_THROW(values.read(refused, &text), std::invalid_argument) << int{prefix};
    }
}

TEST(ValueReader, LookupStringsFillOneTableThatHitsIndex) {
    ValueReader values;
    const ElementType lookup = make_type(ChType::CH_STRING_LOOKUP);
    // The literals are split so that a hex escape does not swallow the letters after it, and the s
    // suffix keeps the zero octets. A 0x00 prefix stands for a string already in the table.
    BitReader reader(concat(octets("\x05"
                                   "abc"
                                   "\x00"
                                   "\x05"
                                   "xyz"
                                   "\x00"s),
                            Bytes{0x80}));
    EXPECT_EQ(values.read(reader, &lookup), "abc");
    EXPECT_EQ(values.read(reader, &lookup), "abc");  // one entry: no index bits
    EXPECT_EQ(values.read(reader, &lookup), "xyz");
    EXPECT_EQ(values.read(reader, &lookup), "xyz");  // two entries: one index bit, 1
    // Two strings of four octets each and two hit prefixes make 10 octets; the single index bit
    // comes on top.
    EXPECT_EQ(reader.get_pos(), 8u * 10 + 1);
    // Zero is taken by the table hit in this form, so 1 and 2 are the prefixes left that carry no
    // string.
    for (const std::uint8_t prefix : {1, 2}) {
        BitReader refused(Bytes{prefix, 'a'});
        EXPECT_EQ(error_text<ValueReaderException>([&] { values.read(refused, &lookup); }),
                  "ValueReaderException::Unexpected length of string");
    }
}

TEST(ValueReader, TableHitOnAnEmptyTableOrBeyondItIsRefused) {
    ValueReader empty;
    const ElementType lookup = make_type(ChType::CH_STRING_LOOKUP);
    BitReader hit(Bytes{0x00, 0x00});
    EXPECT_EQ(error_text<ValueReaderException>([&] { empty.read(hit, &lookup); }),
              "ValueReaderException::ValueReader::typeStringWithLookup FAILED - string table hit on an empty table");

    ValueReader three;
    // Three entries need two index bits, and two bits can also say 3, one past the last index 2.
    BitReader reader(concat(octets("\x03"
                                   "a"
                                   "\x03"
                                   "b"
                                   "\x03"
                                   "c"
                                   "\x00"s),
                            Bytes{0xC0}));  // index 3 in 2 bits
    for (int i = 0; i < 3; ++i) {
        three.read(reader, &lookup);
    }
    EXPECT_EQ(error_text<ValueReaderException>([&] { three.read(reader, &lookup); }),
              "ValueReaderException::ValueReader::typeStringWithLookup FAILED - string table index 3 beyond table "
              "size 3");
}

TEST(ValueReader, RequiredAttributesAreReadInTheLookupForm) {
    ValueReader values;
    const ElementType id = make_type(ChType::CH_STRING);
    const Attribute required(0, "ns6:Id", &id, true);
    const Attribute optional(0, "ns6:Id", &id, false);
    // Both attributes have a CH_STRING type, whose plain form refuses a 0x00 prefix. The second
    // read returning "id1" shows that the required flag switches to the table form.
    BitReader reader(
        octets("\x05"
               "id1"
               "\x00"
               "\x05"
               "id2"s));
    EXPECT_EQ(values.read(reader, required), "id1");
    EXPECT_EQ(values.read(reader, required), "id1");
    EXPECT_EQ(values.read(reader, optional), "id2");
}

TEST(ValueReader, EnumerationIndexTakesCeilLog2Bits) {
    ValueReader values;
    std::vector<std::string> names;
    for (int i = 0; i < 25; ++i) {
        names.push_back("v" + std::to_string(i));
    }
    const ElementType codes = make_type(ChType::CH_ENUMERATION, names, [] {
        Restrictions::List list;
        list.push_back(std::make_unique<EnumerationRestriction>(25));
        return std::make_unique<Restrictions>(std::move(list));
    }());
    // 25 names need five bits, since 2^4 = 16 is too few. The shift by 3 puts the index in the top
    // bits of the octet, so 24 becomes 0xC0.
    BitReader last(Bytes{24 << 3});
    EXPECT_EQ(values.read(last, &codes), "v24");
    EXPECT_EQ(last.get_pos(), 5u);
    BitReader beyond(Bytes{25 << 3});
    EXPECT_THROW(values.read(beyond, &codes), RestrictionsException);
    // Without a restriction the bad index gets as far as the name lookup, which fails with a
    // different exception; 31 is the largest index five bits can hold.
    const ElementType unrestricted = make_type(ChType::CH_ENUMERATION, names);
    BitReader beyond_values(Bytes{31 << 3});
    EXPECT_EQ(error_text<ValueReaderException>([&] { values.read(beyond_values, &unrestricted); }),
              "ValueReaderException::ElementType::get_enum_value FAILED");
    const ElementType single = make_type(ChType::CH_ENUMERATION, {"only"});
    // A single name takes zero bits, so even an empty stream yields it.
    BitReader nothing(Bytes{});
    EXPECT_EQ(values.read(nothing, &single), "only");
}

TEST(ValueReader, NullTypeAndUnhandledKindAreRefusedBeforeReading) {
    ValueReader values;
    BitReader reader(Bytes{0x05, 'a', 'b', 'c'});
    EXPECT_EQ(error_text<ValueReaderException>([&] { values.read(reader, static_cast<const ElementType*>(nullptr)); }),
              "ValueReaderException::ValueReader::getValue warning - pointer to type is a null pointer!");
    EXPECT_EQ(error_text<ValueReaderException>([&] { values.read(reader, Attribute(0xFFFFFFFF, "", nullptr, false)); }),
              "ValueReaderException::ValueReader::getValue warning - pointer to type is a null pointer!");
    EXPECT_EQ(error_text<ValueReaderException>([&] { values.typeEnumLookup(reader, nullptr); }),
              "ValueReaderException::Enum resolution failed. Type pointer is nullptr");
    // All three null cases share this reader, so position 0 shows that none of them consumed a
    // bit.
    EXPECT_EQ(reader.get_pos(), 0u);
    const ElementType complex = make_type(ChType::CH_NONE);
    EXPECT_EQ(error_text<ValueReaderException>([&] { values.getValue(reader, &complex, 5); }),
              "ValueReaderException::ValueReader::getValue warning - Not handled ChType: 0");
}

TEST(ValueWriter, LengthsAndContentByKind) {
    const ValueWriter writer;
    const ElementType text = make_type(ChType::CH_STRING);
    const ElementType base64 = make_type(ChType::CH_BASE64_BINARY);
    const ElementType hex = make_type(ChType::CH_HEX_BINARY);
    // Strings get two added, 5 + 2 = 7. Binary lengths count decoded octets instead: 400 base64
    // characters give 400 / 4 * 3 = 300, and six hex digits give 3.
    EXPECT_EQ(writer.write_length("abcde", &text), Bytes{0x07});
    EXPECT_EQ(writer.write("abcde", &text), octets("abcde"));
    const std::string many(400, 'A');  // 300 octets
    EXPECT_EQ(writer.write_length(many, &base64), (Bytes{0xAC, 0x02}));
    EXPECT_EQ(writer.write("TWFu", &base64), octets("Man"));
    EXPECT_EQ(writer.write_length("000FAB", &hex), Bytes{0x03});
    EXPECT_EQ(writer.write("000fab", &hex), (Bytes{0x00, 0x0F, 0xAB}));
    // An odd digit count leaves half an octet over, and a character that is no hex digit is
    // refused even when just the length is asked for.
    EXPECT_THROW(writer.write("0F0", &hex), ValueWriterException);
    EXPECT_THROW(writer.write_length("0G", &hex), ValueWriterException);
}

TEST(ValueWriter, UnsignedIntegersSevenBitsAnOctet) {
    const ValueWriter writer;
    // Works on the bare number, without the two added for strings. 127 is the largest value that
    // fits one octet, so 128 is the first to need a second.
    EXPECT_EQ(writer.write_length_to_buffer(0), Bytes{0x00});
    EXPECT_EQ(writer.write_length_to_buffer(127), Bytes{0x7F});
    EXPECT_EQ(writer.write_length_to_buffer(128), (Bytes{0x80, 0x01}));
    EXPECT_EQ(writer.write_length_to_buffer(16384), (Bytes{0x80, 0x80, 0x01}));
    EXPECT_EQ(writer.write_length_to_buffer(0xFFFFFFFF), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
}

TEST(ValueWriter, Base64DecodingStopsAtPaddingOrAForeignCharacter) {
    const ValueWriter writer;
    // Only whole octets come out: "TW" holds 12 bits, giving "M" with four bits dropped, and "T"
    // holds six, giving nothing. The space in "TW Fu" ends decoding, so "Fu" is ignored.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TWFu", "Man"}, {"TWE=", "Ma"}, {"TW", "M"}, {"T", ""}, {"TW Fu", "M"}, {"+/8=", "\xFB\xFF"}, {"", ""}};
    for (const auto& [text, raw] : cases) {
        EXPECT_EQ(writer.base64_decode(text), raw) << text;
    }
}

TEST(ValueWriter, EnumerationsNullTypesAndComplexContentCannotBeWritten) {
    const ValueWriter writer;
    const ElementType codes = make_type(ChType::CH_ENUMERATION, {"OK"});
    const ElementType complex = make_type(ChType::CH_NONE);
    // The message carries the numeric value of the kind, so renumbering ChType changes these
    // texts.
    EXPECT_EQ(error_text<ValueWriterException>([&] { writer.write("OK", &codes); }),
              "ValueWriterException::ValueWriter::write Error: Not handled ChType: 5");
    EXPECT_EQ(error_text<ValueWriterException>([&] { writer.write_length("x", &complex); }),
              "ValueWriterException::ValueWriter::write_length Error: Not handled ChType: 0");
    EXPECT_EQ(error_text<ValueWriterException>([&] { writer.write_length("x", nullptr); }),
              "ValueWriterException::ValueWriter::write_length Error: ElementType pointer is null.");
    EXPECT_EQ(error_text<ValueWriterException>([&] { writer.write("x", nullptr); }),
              "ValueWriterException::ValueWriter::write Error: ElementType pointer is null.");
}

TEST(BitWriter, CharacterValueIsLengthThenOctetsAtTheCurrentBit) {
    const ElementType text = make_type(ChType::CH_STRING);
    BitWriter writer;
    // One leading bit pushes the length and the characters off the octet boundary, so the round
    // trip fails if either side aligns before the value.
    writer.write(std::uint8_t{1}, 1);
    EXPECT_TRUE(writer.write(std::string("AB"), &text));
    ValueReader values;
    BitReader reader(writer.get_buffer());
    EXPECT_EQ(reader.read_bits(1), 1u);
    EXPECT_EQ(values.read(reader, &text), "AB");
    const ElementType codes = make_type(ChType::CH_ENUMERATION, {"OK"});
    BitWriter enumeration;
    EXPECT_THROW(enumeration.write(std::string("OK"), &codes), ValueWriterException);
    // The length of "OK" is a plain 2 here, without the string's extra two. The throw does not
    // take it back, so after a failure the buffer holds an incomplete value.
    EXPECT_EQ(enumeration.get_buffer(), Bytes{0x02});  // the length went out first
}

}  // namespace
}  // namespace pnc::pnc_common

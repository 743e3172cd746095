/*
 * Turns the bits of one value into text in two steps: the length prefix is read first, then
 * getValue picks a decoder by the type's ChType. Binary decoders fetch their octets into one
 * shared scratch buffer and format them as hexadecimal or base64, while string decoders drop the
 * offset of two that the prefix carries. Strings read in the lookup form also enter a table that
 * later values refer to by index, so values must be read in stream order with the same reader.
 */
#include "exi/ValueReader.h"

#include "exi/ChType.h"
#include "exi/CodeWidth.h"
#include "exi/ElementType.h"
#include "exi/ValueReaderException.h"

namespace pnc::pnc_common {
namespace {

constexpr unsigned kMaxLengthOctets = 5;
// The fifth octet of a 32-bit number carries its top four bits only.
constexpr unsigned kMaxLastGroup = 0x0F;

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kHexDigits[] = "0123456789ABCDEF";

// Room made once, so that a message's values rarely grow the buffers again:
// a certificate has at most 800 octets, a message's algorithm texts a few
// hundred characters.
constexpr std::size_t kOctetsRoom = 1024;
constexpr std::size_t kTableTextRoom = 512;
constexpr std::size_t kTableEntriesRoom = 16;

}  // namespace

// The type is checked before any bit is consumed. An enumeration has no prefix on the stream, so
// the 0 is only a filler that typeEnumLookup never receives.
std::string ValueReader::read(BitReader& reader, const ElementType* type) {
    const ElementType& checked = require(type);
    const std::uint32_t prefix = checked.get_CH() == ChType::CH_ENUMERATION ? 0 : readLength(reader);
    return getValue(reader, type, prefix);
}

std::string ValueReader::read(BitReader& reader, const Attribute& attribute) {
    require(attribute.get_type());
    // This path goes round getValue, so the type's own ChType does not choose the decoder; the
    // type still validates the text.
    if (attribute.is_required()) {
        const std::uint32_t prefix = readLength(reader);
        return typeStringWithLookup(reader, attribute.get_type(), prefix);
    }
    return read(reader, attribute.get_type());
}

// The meaning of the prefix depends on the kind: an octet count for binary values, the length plus
// two or a table hit for strings, and nothing for an enumeration.
std::string ValueReader::getValue(BitReader& reader, const ElementType* type, std::uint32_t prefix) {
    const ChType kind = require(type).get_CH();
    switch (kind) {
        case ChType::CH_HEX_BINARY:
            return typeBinary(reader, type, prefix);
        case ChType::CH_STRING:
            return typeString(reader, type, prefix);
        case ChType::CH_STRING_LOOKUP:
            return typeStringWithLookup(reader, type, prefix);
        case ChType::CH_BASE64_BINARY:
            return typeBase64Binary(reader, type, prefix);
        case ChType::CH_ENUMERATION:
            return typeEnumLookup(reader, type);
        default:
            throw ValueReaderException("ValueReader::getValue warning - Not handled ChType: " +
                                       std::to_string(static_cast<std::uint32_t>(kind)));
    }
}

// Each octet gives seven bits, lowest group first, and its top bit says that another follows. For
// example 0xAC 0x02 gives 0x2C + (2 << 7) = 44 + 256 = 300. The fifth group is shifted by 28,
// which leaves room for four bits, and a fifth octet that announces a sixth ends in the throw
// below the loop.
std::uint32_t ValueReader::readLength(BitReader& reader) const {
    std::uint32_t result = 0;
    for (unsigned group = 0; group < kMaxLengthOctets; ++group) {
        const std::uint32_t octet = reader.read_bits(8);
        const std::uint32_t bits = octet & 0x7Fu;
        if (group == kMaxLengthOctets - 1 && bits > kMaxLastGroup) {
            throw ValueReaderException("ValueReader::readLength FAILED - unsigned integer beyond 32 bits");
        }
        result |= bits << (7 * group);
        if ((octet & 0x80u) == 0) {
            return result;
        }
    }
    throw ValueReaderException("ValueReader::readLength FAILED - unsigned integer of more than 5 octets");
}

std::string ValueReader::typeBinary(BitReader& reader, const ElementType* type, unsigned n) const {
    const std::string& octets = read_octets(reader, require(type), n);
    std::string text;
    text.reserve(octets.size() * 2);
    for (const char octet : octets) {
        // Plain char may be signed, and an octet of 0x80 or more would then give a negative index
        // into the digits.
        const auto value = static_cast<std::uint8_t>(octet);
        text.push_back(kHexDigits[value >> 4]);
        text.push_back(kHexDigits[value & 0x0F]);
    }
    return text;
}

std::string ValueReader::typeString(BitReader& reader, const ElementType* type, std::uint32_t prefix) const {
    const ElementType& checked = require(type);
    // A prefix below 2 wraps to a count far beyond the stream, which the bit
    // reader refuses like the zero count of an empty string.
    std::string text = reader.read_bytes(prefix - 2, true);
    checked.validate_value(text);
    return text;
}

// Prefix 0 means a string seen before, and from 3 up it is a new string of prefix - 2 characters.
// A new string is validated before it is remembered, so a refused one never takes up a table
// index.
std::string ValueReader::typeStringWithLookup(BitReader& reader, const ElementType* type, std::uint32_t prefix) {
    const ElementType& checked = require(type);
    if (prefix == 1 || prefix == 2) {
        throw ValueReaderException("Unexpected length of string");
    }
    if (prefix >= 3) {
        std::string text = reader.read_bytes(prefix - 2, true);
        checked.validate_value(text);
        remember(text);
        return text;
    }
    const std::size_t size = m_table_ends.size();
    if (size == 0) {
        throw ValueReaderException("ValueReader::typeStringWithLookup FAILED - string table hit on an empty table");
    }
    // With a single entry there is nothing to choose, so no bits are read. The width can hold more
    // than the table does: three entries need two bits, which can also carry 3, hence the range
    // check.
    const std::uint32_t index = size == 1 ? 0 : reader.read_bits(code_width(size));
    if (index >= size) {
        throw ValueReaderException("ValueReader::typeStringWithLookup FAILED - string table index " +
                                   std::to_string(index) + " beyond table size " + std::to_string(size));
    }
    // A string starts where the one before it ends. After "ab" and "cde" the text is "abcde" and
    // the ends are 2 and 5, so index 1 starts at 2 and is 3 long.
    const std::size_t begin = index == 0 ? 0 : m_table_ends[index - 1];
    return m_table_text.substr(begin, m_table_ends[index] - begin);
}

// The order of calls fixes each string's index. Nothing is looked up for duplicates, so a text
// sent twice as new takes two entries and widens later indexes accordingly.
void ValueReader::remember(const std::string& text) {
    if (m_table_ends.empty()) {
        m_table_text.reserve(kTableTextRoom);
        m_table_ends.reserve(kTableEntriesRoom);
    }
    m_table_text += text;
    m_table_ends.push_back(m_table_text.size());
}

std::string ValueReader::typeBase64Binary(BitReader& reader, const ElementType* type, unsigned n) const {
    const std::string& octets = read_octets(reader, require(type), n);
    // Every started group of three octets takes four characters, so 4 octets give (4 + 2) / 3 * 4
    // = 8. Filling with "=" up front means the code below only overwrites the places that carry
    // data.
    std::string text((octets.size() + 2) / 3 * 4, '=');
    const auto octet = [&octets](std::size_t i) { return std::uint32_t{static_cast<std::uint8_t>(octets[i])}; };
    std::size_t in = 0;
    std::size_t out = 0;
    for (; in + 3 <= octets.size(); in += 3, out += 4) {
        const std::uint32_t group = (octet(in) << 16) | (octet(in + 1) << 8) | octet(in + 2);
        text[out] = kBase64Alphabet[(group >> 18) & 0x3F];
        text[out + 1] = kBase64Alphabet[(group >> 12) & 0x3F];
        text[out + 2] = kBase64Alphabet[(group >> 6) & 0x3F];
        text[out + 3] = kBase64Alphabet[group & 0x3F];
    }
    // One or two octets may remain. The single octet 0x4D gives the sextets 19 and 16, so the text
    // is "TQ==".
    const std::size_t left = octets.size() - in;
    if (left > 0) {
        // Zero bits fill the last sextet; "=" stands for each missing octet.
        const std::uint32_t group = (octet(in) << 16) | (left == 2 ? octet(in + 1) << 8 : 0);
        text[out] = kBase64Alphabet[(group >> 18) & 0x3F];
        text[out + 1] = kBase64Alphabet[(group >> 12) & 0x3F];
        if (left == 2) {
            text[out + 2] = kBase64Alphabet[(group >> 6) & 0x3F];
        }
    }
    return text;
}

std::string ValueReader::typeEnumLookup(BitReader& reader, const ElementType* type) const {
    if (type == nullptr) {
        throw ValueReaderException("Enum resolution failed. Type pointer is nullptr");
    }
    // A list of one value takes no bits and is index 0. The index goes to validate_value before it
    // is used to fetch the text.
    const std::uint32_t width = code_width(type->get_enumeration().size());
    const std::uint32_t index = width == 0 ? 0 : reader.read_bits(width);
    type->validate_value(index);
    return type->get_enum_value(index);
}

// The returned reference is to m_octets, which the next binary value overwrites, so callers must
// finish with it first. Validation sees the raw octets, not their hexadecimal or base64 text.
const std::string& ValueReader::read_octets(BitReader& reader, const ElementType& type, unsigned n) const {
    // A count above the room skips this reservation, so a length taken from the stream never sets
    // its size.
    if (m_octets.capacity() < kOctetsRoom && n <= kOctetsRoom) {
        m_octets.reserve(kOctetsRoom);
    }
    reader.read_bytes(n, false, m_octets);
    type.validate_value(m_octets);
    return m_octets;
}

const ElementType& ValueReader::require(const ElementType* type) {
    if (type == nullptr) {
        throw ValueReaderException("ValueReader::getValue warning - pointer to type is a null pointer!");
    }
    return *type;
}

}  // namespace pnc::pnc_common

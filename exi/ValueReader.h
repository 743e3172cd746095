#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "exi/Attribute.h"
#include "exi/BitReader.h"

namespace pnc::pnc_common {

class ElementType;

// Reads one character value (element text or attribute value) off the stream
// as the text the message tree holds, checked against the value's type. One
// reader serves one decode and keeps its string table for the whole stream.
// Throws ValueReaderException, RestrictionsException and whatever the bit
// reader throws.
class ValueReader {
public:
    // Element content: the length prefix (none for enumerations), then the value.
    std::string read(BitReader& reader, const ElementType* type);
    // A required attribute always comes in the string-table form; an optional
    // one as its type says.
    std::string read(BitReader& reader, const Attribute& attribute);
    std::string getValue(BitReader& reader, const ElementType* type, std::uint32_t prefix);

    // One EXI unsigned integer of at most 32 bits (five octets).
    std::uint32_t readLength(BitReader& reader) const;

    std::string typeBinary(BitReader& reader, const ElementType* type, unsigned n) const;
    std::string typeString(BitReader& reader, const ElementType* type, std::uint32_t prefix) const;
    std::string typeStringWithLookup(BitReader& reader, const ElementType* type, std::uint32_t prefix);
    std::string typeBase64Binary(BitReader& reader, const ElementType* type, unsigned n) const;
    std::string typeEnumLookup(BitReader& reader, const ElementType* type) const;

private:
    static const ElementType& require(const ElementType* type);
    // The octets of a binary value, read into m_octets and checked.
    const std::string& read_octets(BitReader& reader, const ElementType& type, unsigned n) const;
    // Adds a new string to the string table.
    void remember(const std::string& text);

    // The string table: every new string of the stream, one after another in
    // one text, and where each ends.
    std::string m_table_text;
    std::vector<std::size_t> m_table_ends;
    // Scratch storage that every binary value of the stream reuses.
    mutable std::string m_octets;
};

}  // namespace pnc::pnc_common

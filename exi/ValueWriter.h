#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exi/ChType.h"
#include "exi/EventCode.h"

namespace pnc::pnc_common {

class BitWriter;
class ElementType;

// Turns a text of the message tree into the octets of its EXI character
// value: the length prefix and the content. Values are not checked against
// their restrictions. Throws ValueWriterException for a null type, a content
// kind that cannot be written, or hexadecimal text that is not.
class ValueWriter {
public:
    std::vector<std::uint8_t> write_length(const std::string& value, const ElementType* type) const;
    std::vector<std::uint8_t> write(const std::string& value, const ElementType* type) const;
    // The length prefix and the content into `writer`, a binary value decoded
    // once; the same failures, in the same order, as write_length then write.
    void write_value(const std::string& value, const ElementType* type, BitWriter& writer) const;

    // An enumeration value is no character value: it goes out as its index
    // in the type's list, in as many bits as the list needs (none for one
    // value). Throws ValueWriterException for a value not in the list.
    EventCode enumeration_code(const std::string& value, const ElementType& type) const;

    // One EXI unsigned integer, 7 bits an octet, least significant first.
    std::vector<std::uint8_t> write_length_to_buffer(std::uint32_t number) const;
    std::vector<std::uint8_t> write_to_buffer(const std::string& octets) const;
    // Stops at the first "=" or character outside the alphabet; never fails.
    std::string base64_decode(const std::string& text) const;

private:
    // The octets of the value's content: `value` itself for a string or an
    // enumeration, otherwise its decoding, kept in `decoded`. Throws for a
    // kind without content and for hexadecimal text that is not.
    const std::string& content_of(const std::string& value, ChType kind, const char* operation,
                                  std::string& decoded) const;
    // The number the content's length prefix carries.
    static std::uint32_t prefix_length(ChType kind, const std::string& content, const char* operation);
    static std::string hex_decode(const std::string& text, const char* operation);
    static std::uint32_t checked_length(std::size_t length, const char* operation);
};

}  // namespace pnc::pnc_common

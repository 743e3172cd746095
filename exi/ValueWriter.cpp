/*
 * Converts a value's text to octets in a chain: content_of yields the text itself or its decoding,
 * prefix_length derives the number to announce, and write_length_to_buffer splits that into
 * octets. write_value runs the chain once and sends both parts to the bit writer, whereas
 * write_length and write each decode the text anew and return one part. An enumeration goes
 * through enumeration_code instead, which returns an index and its width. The class has no fields,
 * so no call depends on an earlier one.
 */
#include "exi/ValueWriter.h"

#include <array>
#include <limits>

#include "exi/BitWriter.h"
#include "exi/ChType.h"
#include "exi/CodeWidth.h"
#include "exi/ElementType.h"
#include "exi/ValueWriterException.h"

namespace pnc::pnc_common {
namespace {

// Sextets run from 0 to 63, so this mark cannot clash with a decoded value.
constexpr std::uint8_t kNotBase64 = 0xFF;

// Built on the first call and shared afterwards. It has an entry for each unsigned char value, so
// a lookup needs no range check.
const std::array<std::uint8_t, 256>& base64_table() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> values{};
        values.fill(kNotBase64);
        const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::uint8_t i = 0; i < 64; ++i) {
            values[static_cast<unsigned char>(alphabet[i])] = i;
        }
        return values;
    }();
    return table;
}

// Accepts both letter cases and returns -1 for anything else, which hex_decode tests for.
int hex_value(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

std::string not_handled(const char* operation, ChType kind) {
    return std::string(operation) + "Not handled ChType: " + std::to_string(static_cast<std::uint32_t>(kind));
}

const ElementType& require(const ElementType* type, const char* operation) {
    if (type == nullptr) {
        throw ValueWriterException(std::string(operation) + "ElementType pointer is null.");
    }
    return *type;
}

}  // namespace

// The local `decoded` owns the octets that content_of may refer to, so it has to outlive the use
// of that reference.
std::vector<std::uint8_t> ValueWriter::write_length(const std::string& value, const ElementType* type) const {
    static const char* const kOperation = "ValueWriter::write_length Error: ";
    const ChType kind = require(type, kOperation).get_CH();
    std::string decoded;
    return write_length_to_buffer(prefix_length(kind, content_of(value, kind, kOperation, decoded), kOperation));
}

std::vector<std::uint8_t> ValueWriter::write(const std::string& value, const ElementType* type) const {
    static const char* const kOperation = "ValueWriter::write Error: ";
    const ChType kind = require(type, kOperation).get_CH();
    // content_of accepts an enumeration and returns its text, so without this test the text would
    // go out as content.
    if (kind == ChType::CH_ENUMERATION) {
        throw ValueWriterException(not_handled(kOperation, kind));
    }
    // Every string goes out as a new one; no string table is kept.
    std::string decoded;
    return write_to_buffer(content_of(value, kind, kOperation, decoded));
}

void ValueWriter::write_value(const std::string& value, const ElementType* type, BitWriter& writer) const {
    static const char* const kLengthOperation = "ValueWriter::write_length Error: ";
    const ChType kind = require(type, kLengthOperation).get_CH();
    std::string decoded;
    // Decoding and the length check finish before the first octet is written, so malformed
    // hexadecimal text leaves the writer untouched.
    const std::string& content = content_of(value, kind, kLengthOperation, decoded);
    for (const std::uint8_t octet : write_length_to_buffer(prefix_length(kind, content, kLengthOperation))) {
        writer.write(octet, 8);
    }
    if (kind == ChType::CH_ENUMERATION) {
        // Its length is written, its content never is.
        throw ValueWriterException(not_handled("ValueWriter::write Error: ", kind));
    }
    writer.write_octets(content.data(), content.size());
}

// The width comes from the whole list, not from the index, and matches what
// ValueReader::typeEnumLookup reads: the third of five values gives index 2 in three bits. If a
// value is listed twice, the first one wins.
EventCode ValueWriter::enumeration_code(const std::string& value, const ElementType& type) const {
    const std::vector<std::string>& values = type.get_enumeration();
    for (std::size_t index = 0; index < values.size(); ++index) {
        if (values[index] == value) {
            return EventCode{static_cast<std::uint32_t>(index), code_width(values.size())};
        }
    }
    throw ValueWriterException("ValueWriter::enumeration_code Error: \"" + value + "\" is no value of " +
                               type.get_name());
}

// The result refers either to `value` or to `decoded`, so both must stay alive and unchanged while
// it is used. Strings are passed through without a copy.
const std::string& ValueWriter::content_of(const std::string& value, ChType kind, const char* operation,
                                           std::string& decoded) const {
    switch (kind) {
        case ChType::CH_STRING:
        case ChType::CH_STRING_LOOKUP:
        case ChType::CH_ENUMERATION:
            return value;
        case ChType::CH_HEX_BINARY:
            decoded = hex_decode(value, operation);
            return decoded;
        case ChType::CH_BASE64_BINARY:
            decoded = base64_decode(value);
            return decoded;
        default:
            throw ValueWriterException(not_handled(operation, kind));
    }
}

std::uint32_t ValueWriter::prefix_length(ChType kind, const std::string& content, const char* operation) {
    // A string's prefix counts two more: 0 and 1 stand for string-table hits.
    const bool string = kind == ChType::CH_STRING || kind == ChType::CH_STRING_LOOKUP;
    // "abc" announces 5, while the hexadecimal text "4F2A" announces 2, its decoded size. The two
    // are added before the range check, so the sum must fit in 32 bits too.
    return checked_length(content.size() + (string ? 2 : 0), operation);
}

// The continuation bit is set on an octet only once another is known to follow: 200 becomes 0xC8
// 0x01. The first push comes before the loop so that 0 still yields one octet.
std::vector<std::uint8_t> ValueWriter::write_length_to_buffer(std::uint32_t number) const {
    std::vector<std::uint8_t> octets;
    octets.push_back(static_cast<std::uint8_t>(number & 0x7Fu));
    number >>= 7;
    while (number != 0) {
        octets.back() |= 0x80u;
        octets.push_back(static_cast<std::uint8_t>(number & 0x7Fu));
        number >>= 7;
    }
    return octets;
}

std::vector<std::uint8_t> ValueWriter::write_to_buffer(const std::string& octets) const {
    return std::vector<std::uint8_t>(octets.begin(), octets.end());
}

std::string ValueWriter::base64_decode(const std::string& text) const {
    const auto& table = base64_table();
    // Room for three octets per full group of four characters, plus the two that an incomplete
    // group can add at most. The size is cut to what was written at the end.
    std::string octets(text.size() / 4 * 3 + 2, '\0');
    char* out = octets.data();
    std::uint32_t group = 0;
    unsigned sextets = 0;
    for (const char character : text) {
        const std::uint8_t value = table[static_cast<unsigned char>(character)];
        if (value == kNotBase64) {
            break;
        }
        group = (group << 6) | value;
        if (++sextets == 4) {
            *out++ = static_cast<char>((group >> 16) & 0xFF);
            *out++ = static_cast<char>((group >> 8) & 0xFF);
            *out++ = static_cast<char>(group & 0xFF);
            group = 0;
            sextets = 0;
        }
    }
    // An incomplete group drops its spare low bits: two sextets hold 12 bits and give one octet,
    // three hold 18 and give two. "TWE=" leaves the sextets 19, 22 and 4, which give 0x4D 0x61. A
    // single sextet is less than an octet and adds nothing.
    if (sextets == 2) {
        *out++ = static_cast<char>((group >> 4) & 0xFF);
    } else if (sextets == 3) {
        *out++ = static_cast<char>((group >> 10) & 0xFF);
        *out++ = static_cast<char>((group >> 2) & 0xFF);
    }
    octets.resize(static_cast<std::size_t>(out - octets.data()));
    return octets;
}

// std::size_t can be wider than 32 bits, and the cast alone would silently cut a longer length.
std::uint32_t ValueWriter::checked_length(std::size_t length, const char* operation) {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw ValueWriterException(std::string(operation) + "value too long");
    }
    return static_cast<std::uint32_t>(length);
}

std::string ValueWriter::hex_decode(const std::string& text, const char* operation) {
    // An even length keeps text[i + 1] inside the text throughout the loop. Empty text passes and
    // gives no octets.
    if (text.size() % 2 != 0) {
        throw ValueWriterException(std::string(operation) + "odd number of hexadecimal digits");
    }
    std::string octets;
    octets.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hex_value(text[i]);
        const int low = hex_value(text[i + 1]);
        if (high < 0 || low < 0) {
            throw ValueWriterException(std::string(operation) + "not a hexadecimal digit");
        }
        // The first digit is the upper half of the octet, so "4f" gives (4 << 4) | 15 = 0x4F.
        octets.push_back(static_cast<char>((high << 4) | low));
    }
    return octets;
}

}  // namespace pnc::pnc_common

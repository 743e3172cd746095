/*
 * Encodes text into payload bytes and decodes it back, driven by the type names of the schema.
 * EncodeValue and DecodeValue handle an outermost vector themselves and pass each element, or the
 * single value, to Encode and Decode. Those two switch on the kind and go through EncodeRecord and
 * DecodeRecord for records, which call them again for each member. The length field size is passed
 * down the calls because a TLV member's size comes from its wire type, while elsewhere the
 * configured size applies. Types without a length field ignore it.
 */
#include "tools/pnc-someip/Value_codec.h"

#include <array>
#include <map>
#include <optional>
#include <stdexcept>

#include "platform/com/serialization/Tlv_struct_reader.h"
#include "tools/pnc-someip/Text_form.h"
#include "tools/pnc-someip/Type_name.h"

namespace pnc::someip_tool {

using rin::com::someip::serialization::Deserializer;
using rin::com::someip::serialization::kConfiguredLengthFieldSize;
using rin::com::someip::serialization::Serializer;
using rin::com::someip::serialization::Tlv_struct_reader;
using rin::com::someip::serialization::Tlv_tag;
using rin::com::someip::serialization::WireTypeSize;

namespace {

constexpr std::size_t kIdSize = 16;

}  // namespace

// Throws std::out_of_range when the service has no record of that name.
const Record_description& Value_codec::Record(const std::string& name) const { return m_service.records.at(name); }

std::vector<std::uint8_t> Value_codec::EncodeValue(const std::string& type, const std::vector<std::string>& texts) const {
    Serializer writer;
    const Type_name name(type);
    if (name.GetKind() == Type_name::Kind::vector) {
        // The position is kept until all elements are written, since the length is known only
        // then. For vector<u16> with "1" and "2" the field covers the four bytes 00 01 00 02; with
        // no texts it covers none.
        const std::size_t position = writer.BeginLengthField(kConfiguredLengthFieldSize);
        for (const auto& text : texts) {
            Encode(name.Inner(), text, writer, kConfiguredLengthFieldSize);
        }
        writer.EndLengthField(position, kConfiguredLengthFieldSize);
    } else {
        if (texts.size() != 1) {
            throw std::invalid_argument("a value of type " + type + " is one text, not " + std::to_string(texts.size()));
        }
        Encode(type, texts.front(), writer, kConfiguredLengthFieldSize);
    }
    return writer.TakeBytes();
}

std::vector<std::uint8_t> Value_codec::EncodeArguments(const std::vector<std::string>& types,
                                                       const std::vector<std::string>& texts) const {
    // Checked up front, as the loop indexes both lists with the same counter.
    if (types.size() != texts.size()) {
        throw std::invalid_argument("expected " + std::to_string(types.size()) + " arguments, got " +
                                    std::to_string(texts.size()));
    }
    Serializer writer;
    for (std::size_t i = 0; i < types.size(); ++i) {
        Encode(types[i], texts[i], writer, kConfiguredLengthFieldSize);
    }
    return writer.TakeBytes();
}

void Value_codec::Encode(const std::string& type, const std::string& text, Serializer& writer,
                         std::size_t lengthFieldSize) const {
    const Type_name name(type);
    switch (name.GetKind()) {
        case Type_name::Kind::u8:
        case Type_name::Kind::u16:
        case Type_name::Kind::u32:
        case Type_name::Kind::u64: {
            const std::uint64_t value = Text_form::ParseNumber(text, name.Width());
            // Writes the most significant byte first. For u16 and 0x1234, shift is 1 and then 0 in
            // the body, giving 12 and 34.
            for (std::size_t shift = name.Width(); shift-- > 0;) {
                writer.WriteUint8(static_cast<std::uint8_t>(value >> (8 * shift)));
            }
            return;
        }
        case Type_name::Kind::boolean: writer.WriteUint8(Text_form::ParseBool(text) ? 1 : 0); return;
        case Type_name::Kind::bytes:
        case Type_name::Kind::id16:
        case Type_name::Kind::string: {
            // A string goes out as its own characters, while bytes and id16 are read as hex
            // digits.
            std::vector<std::uint8_t> bytes = name.GetKind() == Type_name::Kind::string
                                                  ? std::vector<std::uint8_t>(text.begin(), text.end())
                                                  : Text_form::ParseHex(text);
            if (name.GetKind() == Type_name::Kind::id16) {
                // Must come before the resize, which would cut a longer id to 16 bytes without a
                // word. A shorter one is filled up at the end: "0aff" becomes 0a ff and 14 zero
                // bytes.
                if (bytes.size() > kIdSize) {
                    throw std::invalid_argument("\"" + text + "\" is longer than 16 bytes");
                }
                bytes.resize(kIdSize, 0);
            }
            const std::size_t position = writer.BeginLengthField(lengthFieldSize);
            writer.WriteBytes(bytes.data(), bytes.size());
            writer.EndLengthField(position, lengthFieldSize);
            return;
        }
        case Type_name::Kind::map: {
            const std::size_t position = writer.BeginLengthField(lengthFieldSize);
            // The passed length field size covers the map as a whole; keys and values use the
            // writer's own string form, in the order of the text.
            for (const auto& [key, value] : Text_form::ParsePairs(text)) {
                writer.Write(key);
                writer.Write(value);
            }
            writer.EndLengthField(position, lengthFieldSize);
            return;
        }
        case Type_name::Kind::vector:
            // One text has no way to separate inner elements, so only an outermost vector can be
            // encoded, by EncodeValue.
            throw std::invalid_argument("a vector inside a value is given element by element, not as \"" + text + "\"");
        case Type_name::Kind::record: EncodeRecord(Record(name.Inner()), text, writer, lengthFieldSize); return;
    }
}

void Value_codec::EncodeRecord(const Record_description& record, const std::string& text, Serializer& writer,
                               std::size_t lengthFieldSize) const {
    std::map<std::string, std::string> given;
    for (const auto& [memberName, value] : Text_form::ParsePairs(text)) {
        // A name given twice keeps its last value.
        given[memberName] = value;
    }
    std::optional<std::size_t> position;
    if (record.tlv) {
        position = writer.BeginLengthField(lengthFieldSize);
    }
    // Follows the order of the schema, not that of the text, so "b=2,a=1" is written with a first
    // if the record lists a first.
    for (const auto& member : record.members) {
        const auto value = given.find(member.name);
        if (value == given.end()) {
            // A fixed layout has no tags to show that a member was left out, so a gap would shift
            // every later member; a TLV record simply omits it.
            if (!record.tlv) {
                throw std::invalid_argument("member " + member.name + " is missing");
            }
            continue;
        }
        if (member.tag) {
            writer.WriteUint8(member.tag->High());
            writer.WriteUint8(member.tag->Low());
        }
        const bool base = Type_name(member.type).BaseWireType().has_value();
        // A tagged member with a length field must use the size its tag's wire type announces, or
        // a reader would take the wrong number of length bytes.
        Encode(member.type, value->second, writer,
               member.tag && !base ? WireTypeSize(member.tag->WireType()) : kConfiguredLengthFieldSize);
        // Used names are removed, so what remains after the loop are names the record does not
        // have.
        given.erase(value);
    }
    if (!given.empty()) {
        throw std::invalid_argument("the record has no member " + given.begin()->first);
    }
    if (position) {
        writer.EndLengthField(*position, lengthFieldSize);
    }
}

std::vector<std::string> Value_codec::DecodeValue(const std::string& type, const std::vector<std::uint8_t>& bytes) const {
    Deserializer reader(bytes);
    const Type_name name(type);
    std::vector<std::string> texts;
    if (name.GetKind() == Type_name::Kind::vector) {
        // Elements are read until the section is used up, as the wire holds a byte length and no
        // element count. An empty section gives no texts.
        Deserializer section = reader.ReadSection(kConfiguredLengthFieldSize);
        while (!section.AtEnd()) {
            texts.push_back(Decode(name.Inner(), section, kConfiguredLengthFieldSize));
        }
    } else {
        texts.push_back(Decode(type, reader, kConfiguredLengthFieldSize));
    }
    return texts;
}

std::string Value_codec::Decode(const std::string& type, Deserializer& reader, std::size_t lengthFieldSize) const {
    const Type_name name(type);
    switch (name.GetKind()) {
        case Type_name::Kind::u8: return std::to_string(reader.ReadUint8());
        case Type_name::Kind::u16: return std::to_string(reader.ReadUint16());
        case Type_name::Kind::u32: return std::to_string(reader.ReadUint32());
        case Type_name::Kind::u64: return std::to_string(reader.ReadUint64());
        // Only the lowest bit counts, so 0x03 reads as true and 0x02 as false.
        case Type_name::Kind::boolean: return (reader.ReadUint8() & 0x01) != 0 ? "true" : "false";
        case Type_name::Kind::bytes:
        case Type_name::Kind::id16:
        case Type_name::Kind::string: {
            Deserializer section = reader.ReadSection(lengthFieldSize);
            const std::size_t size = section.Remaining();
            // Stricter than text input: a received id must have exactly 16 bytes and is not filled
            // up.
            if (name.GetKind() == Type_name::Kind::id16 && size != kIdSize) {
                throw rin::com::someip::serialization::Serialization_error("an id of " + std::to_string(size) + " bytes");
            }
            const std::uint8_t* bytes = section.ReadBytes(size);
            return name.GetKind() == Type_name::Kind::string ? std::string(bytes, bytes + size) : Text_form::Hex(bytes, size);
        }
        case Type_name::Kind::map: {
            std::map<std::string, std::string> map;
            reader.Read(map, lengthFieldSize);
            // Pairs come out sorted by key, since they pass through a std::map, and may differ
            // from the order on the wire.
            return Text_form::JoinPairs(std::vector<std::pair<std::string, std::string>>(map.begin(), map.end()));
        }
        case Type_name::Kind::vector:
            throw rin::com::someip::serialization::Serialization_error("a vector inside a value cannot be shown");
        case Type_name::Kind::record: return DecodeRecord(Record(name.Inner()), reader, lengthFieldSize);
    }
    return {};
}

std::string Value_codec::DecodeRecord(const Record_description& record, Deserializer& reader,
                                      std::size_t lengthFieldSize) const {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!record.tlv) {
        // A fixed layout has neither tags nor an outer length, so the members are read back to
        // back from the caller's reader.
        for (const auto& member : record.members) {
            pairs.emplace_back(member.name, Decode(member.type, reader, kConfiguredLengthFieldSize));
        }
        return Text_form::JoinPairs(pairs);
    }
    std::vector<Tlv_tag> tags;
    for (const auto& member : record.members) {
        // Each member of a TLV record must have a tag, as it is dereferenced unchecked. The tags
        // keep the member order, so the index in a match also selects the member and its slot in
        // values.
        tags.push_back(*member.tag);
    }
    Deserializer section = reader.ReadSection(lengthFieldSize);
    Tlv_struct_reader elements({tags.data(), tags.data() + tags.size()}, section);
    std::vector<std::optional<std::string>> values(record.members.size());
    // Next and Decode read from the same section, so each matched value has to be consumed before
    // the next tag is looked for.
    while (const auto match = elements.Next()) {
        const Member_description& member = record.members[match->member];
        const bool base = Type_name(member.type).BaseWireType().has_value();
        // The length field size comes from the wire type found in the data, not from the schema's
        // tag.
        values[match->member] = Decode(member.type, section, base ? kConfiguredLengthFieldSize : WireTypeSize(match->wireType));
    }
    // Output follows the schema order whatever the order on the wire, and members that did not
    // arrive are left out.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i]) {
            pairs.emplace_back(record.members[i].name, *values[i]);
        }
    }
    return Text_form::JoinPairs(pairs);
}

}  // namespace pnc::someip_tool

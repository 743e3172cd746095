#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/serialization/Deserializer.h"
#include "platform/com/serialization/Serializer.h"
#include "tools/pnc-someip/Service_description.h"

namespace pnc::someip_tool {

// Turns values written as text into SOME/IP payloads of a service's types and
// back. Text forms: numbers in decimal or 0x-hex; bool as true or false;
// bytes as hex digits; id16 as up to 16 bytes of hex, zero-filled; a string
// as it is; a record as name=value pairs joined by commas (absent members
// left out); a map as key=value pairs joined by commas. A vector is given and
// shown element by element.
class Value_codec {
public:
    explicit Value_codec(const Service_description& service) : m_service(service) {}

    // A vector type takes one text per element; any other type exactly one text. Throws
    // std::invalid_argument naming what does not fit.
    std::vector<std::uint8_t> EncodeValue(const std::string& type, const std::vector<std::string>& texts) const;
    // One text per argument type, written one after the other.
    std::vector<std::uint8_t> EncodeArguments(const std::vector<std::string>& types,
                                              const std::vector<std::string>& texts) const;
    // The value as text: one entry per element for a vector type, one entry otherwise. Throws when the
    // bytes do not decode.
    std::vector<std::string> DecodeValue(const std::string& type, const std::vector<std::uint8_t>& bytes) const;

private:
    void Encode(const std::string& type, const std::string& text,
                rin::com::someip::serialization::Serializer& writer, std::size_t lengthFieldSize) const;
    void EncodeRecord(const Record_description& record, const std::string& text,
                      rin::com::someip::serialization::Serializer& writer, std::size_t lengthFieldSize) const;
    std::string Decode(const std::string& type, rin::com::someip::serialization::Deserializer& reader,
                       std::size_t lengthFieldSize) const;
    std::string DecodeRecord(const Record_description& record, rin::com::someip::serialization::Deserializer& reader,
                             std::size_t lengthFieldSize) const;
    const Record_description& Record(const std::string& name) const;

    const Service_description& m_service;
};

}  // namespace pnc::someip_tool

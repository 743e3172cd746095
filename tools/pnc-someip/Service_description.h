#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/serialization/Tlv_tag.h"

namespace pnc::someip_tool {

// What the tool knows of a service interface, read from a schema file. Types
// are written as "u8", "u16", "u32", "u64", "bool", "bytes", "id16" (16
// bytes), "string", "map" (text to text), "vector<TYPE>" or the name of one
// of the service's records.
struct Member_description {
    std::string name;
    // TLV records only.
    std::optional<rin::com::someip::serialization::Tlv_tag> tag;
    std::string type;
};

struct Record_description {
    // TLV record, or fixed layout (members one after the other).
    bool tlv = true;
    std::vector<Member_description> members;
};

struct Field_description {
    std::string name;
    std::string type;
    std::uint16_t getMethod = 0;
    std::uint16_t notifyEvent = 0;
    std::optional<std::uint16_t> setMethod;
};

struct Method_description {
    std::string name;
    std::uint16_t id = 0;
    std::vector<std::string> arguments;
    // Empty: the reply carries no data.
    std::string output;
};

struct Event_description {
    std::string name;
    std::uint16_t id = 0;
    std::string type;
};

struct Service_description {
    std::string name;
    std::string alias;
    std::map<std::string, Record_description> records;
    std::vector<Field_description> fields;
    std::vector<Method_description> methods;
    std::vector<Event_description> events;

    const Field_description* Field(const std::string& fieldName) const;
    const Method_description* Method(const std::string& methodName) const;
    const Event_description* Event(const std::string& eventName) const;
};

}  // namespace pnc::someip_tool

#pragma once

// A generated interface and the schema that pnc-someip has built in describe
// one service twice; these helpers hold the two against each other: every
// record's tags and encoding, and every field's ids.

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/binding/Field_traits.h"
#include "platform/com/serialization/Serializer.h"
#include "platform/com/serialization/Tlv_tag.h"
#include "tests/generated/RecordId.h"
#include "tests/platform/com/Bytes.h"
#include "tools/pnc-someip/Builtin_schema.h"
#include "tools/pnc-someip/Schema.h"
#include "tools/pnc-someip/Service_description.h"
#include "tools/pnc-someip/Value_codec.h"

namespace pnc::generated_test {

using Bytes = std::vector<std::uint8_t>;
using rin::com::someip::serialization::Tlv_tag;

// The tool's description of the service with this alias; throws when it names another service.
inline const someip_tool::Service_description& ToolDescription(const std::string& alias,
                                                               const std::string& serviceName) {
    static const someip_tool::Schema schema = [] {
        someip_tool::Schema builtin;
        builtin.Add(someip_tool::BuiltinSchema(), "built-in");
        return builtin;
    }();
    const someip_tool::Service_description* description = schema.Find(alias);
    if (description == nullptr || description->name != serviceName) {
        throw std::logic_error("pnc-someip does not know " + serviceName);
    }
    return *description;
}

inline std::vector<std::string> TagsOf(std::pair<const Tlv_tag*, const Tlv_tag*> range) {
    std::vector<std::string> tags;
    for (const Tlv_tag* tag = range.first; tag != range.second; ++tag) {
        tags.push_back(test_service::ToHex({tag->High(), tag->Low()}));
    }
    return tags;
}

// One value of a type, written once as the generated code builds it and once in the tool's text form.
struct Value_case {
    std::string type;
    std::string text;
    std::function<Bytes()> generated;
    std::function<std::vector<std::string>()> generatedTags;
};

template <typename Record>
Value_case Case(std::string type, std::string text, Record value) {
    return {std::move(type), std::move(text),
            [value] {
                rin::com::someip::serialization::Serializer writer;
                writer.Write(std::vector<Record>{value});
                return writer.TakeBytes();
            },
            [] { return TagsOf(Record::get_tlv_tags()); }};
}

// Every case encodes as the tool encodes its text, with the tool's tags; every record of the tool has cases.
inline void ExpectEncodesAsTool(const someip_tool::Service_description& tool, const std::vector<Value_case>& cases) {
    const someip_tool::Value_codec codec(tool);
    std::set<std::string> covered;
    for (const auto& value : cases) {
        SCOPED_TRACE(value.type + " " + value.text);
        std::vector<std::string> toolTags;
        for (const auto& member : tool.records.at(value.type).members) {
            toolTags.push_back(test_service::ToHex({member.tag->High(), member.tag->Low()}));
        }
        EXPECT_EQ(value.generatedTags(), toolTags);
        EXPECT_EQ(test_service::ToHex(value.generated()),
                  test_service::ToHex(codec.EncodeValue("vector<" + value.type + ">", {value.text})));
        covered.insert(value.type);
    }
    EXPECT_EQ(covered.size(), tool.records.size()) << "every type of the tool's schema has its cases";
}

struct Field_ids {
    std::string name;
    std::string type;
    std::uint16_t get;
    std::uint16_t notify;
    std::optional<std::uint16_t> set;

    bool operator==(const Field_ids& other) const {
        return name == other.name && type == other.type && get == other.get && notify == other.notify &&
               set == other.set;
    }
};

inline void PrintTo(const Field_ids& ids, std::ostream* out) {
    *out << ids.name << " " << ids.type << " get " << ids.get << " notify " << ids.notify << " set "
         << (ids.set ? std::to_string(*ids.set) : "-");
}

template <typename Field>
Field_ids IdsOf(const std::string& name, const std::string& record) {
    std::optional<std::uint16_t> set;
    if constexpr (rin::com::cpp_binding::Has_setter<Field>::value) {
        set = Field::Set::method_id;
    }
    return {name, "vector<" + record + ">", Field::Get::method_id, Field::Notify::event_id, set};
}

// The tool's fields in its order.
inline std::vector<Field_ids> ToolFieldIds(const someip_tool::Service_description& tool) {
    std::vector<Field_ids> ids;
    for (const auto& field : tool.fields) {
        ids.push_back({field.name, field.type, field.getMethod, field.notifyEvent, field.setMethod});
    }
    return ids;
}

// A method without application errors answers every error code with no exception.
inline void ExpectNoApplicationErrors(std::exception_ptr (*hook)(std::uint8_t, const std::vector<std::uint8_t>&)) {
    for (int code = 0; code <= 0xFF; ++code) {
        EXPECT_EQ(hook(static_cast<std::uint8_t>(code), {0x01, 0x02}), nullptr) << "error code " << code;
    }
}

}  // namespace pnc::generated_test

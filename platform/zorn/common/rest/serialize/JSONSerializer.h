#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/zorn/common/rest/ogm/Value.h"
#include "platform/zorn/common/rest/serialize/Serializer.h"

namespace ara::rest::serialize {

// "application/json": compact JSON text, fields in their order. Integers fit
// in 64 signed bits (larger ones read as Real); nesting deeper than 64 levels
// is refused.
class JSONSerializer final : public Serializer {
public:
    static constexpr const char* kMimeType = "application/json";
    static constexpr std::size_t kMaxDepth = 64;

    JSONSerializer() : Serializer(kMimeType) {}

    std::shared_ptr<ogm::Object> Deserialize(const std::string& text) const override;
    std::shared_ptr<ogm::Object> Deserialize(std::istream& in) const override;
    std::string Serialize(const ogm::Object* object) const override;
    std::string Serialize(const ogm::Object& object) const override;
    void Serialize(std::ostream& out, const ogm::Object* object) const override;

    // Any value, not only objects (arrays in fields, error texts).
    std::unique_ptr<ogm::Value> DeserializeValue(const std::string& text) const;
    // The members of every object in the text (the colons outside strings),
    // counted without parsing: the parse of an object costs time that grows
    // with the square of its members.
    static std::size_t CountMembers(std::string_view text);
    std::string SerializeValue(const ogm::Value& value) const;
};

}  // namespace ara::rest::serialize

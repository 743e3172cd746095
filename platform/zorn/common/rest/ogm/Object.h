#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/zorn/common/rest/ogm/Field.h"
#include "platform/zorn/common/rest/ogm/Value.h"

namespace ara::rest::ogm {

// A JSON object: named fields in their order, each name at most once.
// Copies are deep.
class Object final : public Value {
public:
    static constexpr Kind kKind = Kind::kObject;

    Object() : Value(Kind::kObject) {}
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;
    Object(Object&&) noexcept = default;
    Object& operator=(Object&&) noexcept = default;
    ~Object() override = default;

    bool HasField(const std::string& name) const { return GetField(name) != nullptr; }
    // nullptr when there is no field of that name.
    const Field* GetField(const std::string& name) const;
    Field* GetField(const std::string& name);
    // Replaces the value of the named field, or appends the field.
    void Set(const std::string& name, const Value& value);
    void Set(const std::string& name, std::unique_ptr<Value> value);
    // False when there was no such field.
    bool Remove(const std::string& name);

    const std::vector<Field>& GetFields() const { return m_fields; }
    std::size_t Size() const { return m_fields.size(); }

    std::unique_ptr<Value> Clone() const override { return std::make_unique<Object>(*this); }
    bool Equals(const Value& other) const override;

private:
    std::vector<Field> m_fields;
};

}  // namespace ara::rest::ogm

#pragma once

#include <memory>
#include <string>

#include "platform/zorn/common/rest/ogm/Value.h"

namespace ara::rest::ogm {

// A named value of an Object. Copies are deep.
class Field {
public:
    // A null pointer stands for Null.
    Field(std::string name, std::unique_ptr<Value> value);
    Field(std::string name, const Value& value);
    Field(const Field& other);
    Field& operator=(const Field& other);
    Field(Field&&) noexcept = default;
    Field& operator=(Field&&) noexcept = default;
    ~Field() = default;

    const std::string& GetName() const { return m_name; }
    const Value& GetValue() const { return *m_value; }
    Value& GetValue() { return *m_value; }
    void SetValue(std::unique_ptr<Value> value);
    void SetValue(const Value& value) { m_value = value.Clone(); }

private:
    std::string m_name;
    std::unique_ptr<Value> m_value;
};

}  // namespace ara::rest::ogm

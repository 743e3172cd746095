/*
 * Builds and copies named values, with a null pointer turned into a Null node on the way in, so
 * that GetValue and the copies can dereference m_value unchecked.
 */
#include "platform/zorn/common/rest/ogm/Field.h"

#include "platform/zorn/common/rest/ogm/Null.h"

namespace ara::rest::ogm {

Field::Field(std::string name, std::unique_ptr<Value> value) : m_name(std::move(name)) { SetValue(std::move(value)); }

Field::Field(std::string name, const Value& value) : m_name(std::move(name)), m_value(value.Clone()) {}

Field::Field(const Field& other) : m_name(other.m_name), m_value(other.m_value->Clone()) {}

Field& Field::operator=(const Field& other) {
    if (this != &other) {
        m_name = other.m_name;
        // Clone finishes before the old value is freed, so `other` may sit inside the value being
        // replaced.
        m_value = other.m_value->Clone();
    }
    return *this;
}

void Field::SetValue(std::unique_ptr<Value> value) { m_value = value ? std::move(value) : std::make_unique<Null>(); }

}  // namespace ara::rest::ogm

/*
 * Finds, sets, removes and compares the named fields of a JSON object, kept in a vector in the
 * order they were added. Lookups walk that vector, so their cost grows with the number of fields.
 * Set goes through GetField before it appends, which keeps names unique.
 */
#include "platform/zorn/common/rest/ogm/Object.h"

#include <algorithm>

namespace ara::rest::ogm {

const Field* Object::GetField(const std::string& name) const {
    const auto found =
        std::find_if(m_fields.begin(), m_fields.end(), [&](const Field& field) { return field.GetName() == name; });
    return found == m_fields.end() ? nullptr : &*found;
}

Field* Object::GetField(const std::string& name) {
    return const_cast<Field*>(static_cast<const Object*>(this)->GetField(name));
}

void Object::Set(const std::string& name, const Value& value) { Set(name, value.Clone()); }

void Object::Set(const std::string& name, std::unique_ptr<Value> value) {
    if (Field* field = GetField(name)) {
        field->SetValue(std::move(value));
    } else {
        // The vector may reallocate here, so Field pointers from an earlier GetField must not be
        // used afterwards.
        m_fields.emplace_back(name, std::move(value));
    }
}

bool Object::Remove(const std::string& name) {
    const auto found =
        std::find_if(m_fields.begin(), m_fields.end(), [&](const Field& field) { return field.GetName() == name; });
    if (found == m_fields.end()) {
        return false;
    }
    m_fields.erase(found);
    return true;
}

bool Object::Equals(const Value& other) const {
    const auto* object = Cast<Object>(&other);
    if (object == nullptr || object->m_fields.size() != m_fields.size()) {
        return false;
    }
    // Sizes match and names are unique, so looking up this object's fields in the other one is
    // enough: {a:1,b:2} equals {b:2,a:1}.
    return std::all_of(m_fields.begin(), m_fields.end(), [&](const Field& field) {
        const Field* match = object->GetField(field.GetName());
        return match != nullptr && match->GetValue().Equals(field.GetValue());
    });
}

}  // namespace ara::rest::ogm

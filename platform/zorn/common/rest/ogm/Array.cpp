/*
 * Copies, extends and compares arrays of owned values. Append keeps each slot non-null, which the
 * copy constructor and Equals rely on when they dereference items unchecked.
 */
#include "platform/zorn/common/rest/ogm/Array.h"

#include "platform/zorn/common/rest/ogm/Null.h"

namespace ara::rest::ogm {

Array::Array(const Array& other) : Value(other) {
    m_items.reserve(other.m_items.size());
    for (const auto& item : other.m_items) {
        m_items.push_back(item->Clone());
    }
}

Array& Array::operator=(const Array& other) {
    if (this != &other) {
        // The clones are finished before the old items go, so a failed copy leaves this array as
        // it was, and an array nested in this one can be assigned.
        Array copy(other);
        m_items = std::move(copy.m_items);
    }
    return *this;
}

void Array::Append(std::unique_ptr<Value> item) {
    m_items.push_back(item ? std::move(item) : std::make_unique<Null>());
}

bool Array::Equals(const Value& other) const {
    const auto* array = Cast<Array>(&other);
    if (array == nullptr || array->m_items.size() != m_items.size()) {
        return false;
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (!m_items[i]->Equals(*array->m_items[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace ara::rest::ogm

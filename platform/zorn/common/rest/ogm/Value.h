#pragma once

#include <memory>

namespace ara::rest::ogm {

enum class Kind { kNull, kBool, kInt, kReal, kString, kObject, kArray };

// A node of an object graph (the REST model's view of a JSON document).
class Value {
public:
    virtual ~Value() = default;

    Kind GetKind() const { return m_kind; }
    virtual std::unique_ptr<Value> Clone() const = 0;
    // Same kind and same content; the order of object fields does not count.
    virtual bool Equals(const Value& other) const = 0;

protected:
    explicit Value(Kind kind) : m_kind(kind) {}
    Value(const Value&) = default;
    Value& operator=(const Value&) = default;

private:
    Kind m_kind;
};

// The value as a T (String, Bool, Int, Real, Null, Object, Array) when it is
// one, else nullptr.
template <class T>
const T* Cast(const Value* value) {
    return (value != nullptr && value->GetKind() == T::kKind) ? static_cast<const T*>(value) : nullptr;
}

template <class T>
T* Cast(Value* value) {
    return (value != nullptr && value->GetKind() == T::kKind) ? static_cast<T*>(value) : nullptr;
}

}  // namespace ara::rest::ogm

/*
 * Wraps one C++ value as a node of the object graph, with String, Bool, Int and Real as its
 * instances.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/zorn/common/rest/ogm/Value.h"

namespace ara::rest::ogm {

// A value that holds one plain C++ value: String, Bool, Int, Real.
template <class T, Kind K>
class Scalar final : public Value {
public:
    using ValueType = T;
    // Cast goes by this tag alone before its static_cast, so no two Scalar types may share a Kind.
    static constexpr Kind kKind = K;

    Scalar() : Value(K), m_value() {}
    explicit Scalar(T value) : Value(K), m_value(std::move(value)) {}

    const T& GetValue() const { return m_value; }
    void SetValue(T value) { m_value = std::move(value); }

    std::unique_ptr<Value> Clone() const override { return std::make_unique<Scalar>(*this); }
    bool Equals(const Value& other) const override {
        const auto* same = Cast<Scalar>(&other);
        // Kinds must match first, so Int 1 and Real 1.0 differ; a NaN Real differs even from
        // itself.
        return same != nullptr && same->m_value == m_value;
    }

private:
    T m_value;
};

using String = Scalar<std::string, Kind::kString>;
using Bool = Scalar<bool, Kind::kBool>;
using Int = Scalar<std::int64_t, Kind::kInt>;
using Real = Scalar<double, Kind::kReal>;

}  // namespace ara::rest::ogm

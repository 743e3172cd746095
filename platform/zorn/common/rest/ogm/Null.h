/*
 * Null carries no content, so Clone makes a fresh node and Equals comes down to a comparison of
 * kinds.
 */
#pragma once

#include <memory>

#include "platform/zorn/common/rest/ogm/Value.h"

namespace ara::rest::ogm {

// JSON null.
class Null final : public Value {
public:
    static constexpr Kind kKind = Kind::kNull;

    Null() : Value(Kind::kNull) {}

    std::unique_ptr<Value> Clone() const override { return std::make_unique<Null>(); }
    bool Equals(const Value& other) const override { return other.GetKind() == Kind::kNull; }
};

}  // namespace ara::rest::ogm

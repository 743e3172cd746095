/*
 * Holds the elements of a JSON array as owned nodes, so that one array can mix kinds and nest.
 * Callers reach elements by reference through At and add them through Append, which clones a value
 * or takes over a pointer.
 */
#pragma once

#include <memory>
#include <vector>

#include "platform/zorn/common/rest/ogm/Value.h"

namespace ara::rest::ogm {

// A JSON array. Copies are deep.
class Array final : public Value {
public:
    static constexpr Kind kKind = Kind::kArray;

    Array() : Value(Kind::kArray) {}
    Array(const Array& other);
    Array& operator=(const Array& other);
    Array(Array&&) noexcept = default;
    Array& operator=(Array&&) noexcept = default;
    ~Array() override = default;

    std::size_t Size() const { return m_items.size(); }
    // Throws std::out_of_range past the end.
    const Value& At(std::size_t index) const { return *m_items.at(index); }
    Value& At(std::size_t index) { return *m_items.at(index); }
    void Append(const Value& item) { m_items.push_back(item.Clone()); }
    // A null pointer appends Null.
    void Append(std::unique_ptr<Value> item);

    std::unique_ptr<Value> Clone() const override { return std::make_unique<Array>(*this); }
    bool Equals(const Value& other) const override;

private:
    // No entry is null: both Append overloads see to that, and At dereferences without a check.
    std::vector<std::unique_ptr<Value>> m_items;
};

}  // namespace ara::rest::ogm

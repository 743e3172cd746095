#pragma once

#include <string>

namespace nuva::com::runtime {

// A service instance identifier, built from its text ("1", "8495360",
// "PlugAndChargeAuth_ProvidedSomeipServiceInstance"); "*" searches any
// instance. Whether it names a deployed instance is decided when a skeleton is
// built or a search starts.
class Instance_id {
public:
    static constexpr const char* kAny = "*";

    explicit Instance_id(std::string text) : m_text(std::move(text)) {}

    const std::string& ToString() const { return m_text; }
    bool IsAny() const { return m_text == kAny; }

private:
    std::string m_text;
};

}  // namespace nuva::com::runtime

#pragma once

#include <cstdint>
#include <string>

namespace pnc::pnc_common {

// One facet of a simple type. Each kind checks either strings (by their size
// in bytes) or numbers, all comparisons unsigned; the other form accepts
// everything.
class Restriction {
public:
    explicit Restriction(std::uint32_t value);
    Restriction(const Restriction&) = delete;
    Restriction& operator=(const Restriction&) = delete;
    virtual ~Restriction() = default;

    virtual bool is_value_valid(const std::string& text) const = 0;
    virtual bool is_value_valid(std::uint32_t number) const = 0;

protected:
    const std::uint32_t value;
};

}  // namespace pnc::pnc_common

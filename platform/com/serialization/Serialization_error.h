#pragma once

#include <stdexcept>
#include <string>

namespace rin::com::someip::serialization {

// A value that cannot be put on the wire, or bytes that do not decode into the
// expected type. Reading past the end of the data is std::out_of_range instead.
class Serialization_error : public std::runtime_error {
public:
    explicit Serialization_error(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace rin::com::someip::serialization

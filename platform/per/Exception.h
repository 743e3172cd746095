#pragma once

#include <stdexcept>
#include <string>

namespace ara::per {

// Base of every failure of the key-value storage.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ara::per

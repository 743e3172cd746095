#pragma once

#include <stdexcept>

namespace ara::rest {

// A precondition of the REST model was not met (no allocator, ...).
class LogicException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace ara::rest

#pragma once

#include <cstdint>
#include <exception>
#include <vector>

namespace orvel::services {

// A getter, setter or method of a service that defines no application errors: every error code
// maps to no exception.
struct Method_without_application_errors {
    static std::exception_ptr GetApplicationErrorExceptionPtr(std::uint8_t /*code*/,
                                                              const std::vector<std::uint8_t>& /*payload*/) {
        return nullptr;
    }
};

}  // namespace orvel::services

#pragma once

#include <cstdint>
#include <exception>

namespace rin::com::someip::serialization {
class Serializer;
}

namespace rin::com::cpp_binding {

// Base of the application errors a service method declares. A skeleton whose
// handler completes its future with one answers with an error reply carrying
// error() and what serialize() writes; a proxy turns such a reply back into
// the exception through the method's GetApplicationErrorExceptionPtr.
class Application_error_exception : public std::exception {
public:
    ~Application_error_exception() override;
    const char* what() const noexcept override = 0;
    // The application error code of the method.
    virtual std::uint8_t error() const = 0;
    // Appends the error's data to the reply payload.
    virtual void serialize(rin::com::someip::serialization::Serializer& serializer) const = 0;
};

}  // namespace rin::com::cpp_binding

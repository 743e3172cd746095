#pragma once

#include <stdexcept>
#include <string>

#include "platform/com/transport/Return_code.h"

namespace rin::com::cpp_binding {

// What a proxy call reports when the peer cannot be reached, does not answer
// in time, answers with an error or with a payload that does not decode.
class Communication_error : public std::runtime_error {
public:
    Communication_error(rin::com::someip::Return_code code, const std::string& text);
    rin::com::someip::Return_code Code() const { return m_code; }

private:
    rin::com::someip::Return_code m_code;
};

}  // namespace rin::com::cpp_binding

/*
 * Builds the exception text from the return code's name and the given detail, and keeps the code
 * for Code().
 */
#include "platform/com/binding/Communication_error.h"

namespace rin::com::cpp_binding {

Communication_error::Communication_error(rin::com::someip::Return_code code, const std::string& text)
    : std::runtime_error(rin::com::someip::ReturnCodeName(code) + ": " + text), m_code(code) {}

}  // namespace rin::com::cpp_binding

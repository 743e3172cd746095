/*
 * Gives the abstract exception base an out-of-line destructor, which anchors its vtable here.
 */
#include "platform/com/binding/Application_error_exception.h"

namespace rin::com::cpp_binding {

Application_error_exception::~Application_error_exception() = default;

}  // namespace rin::com::cpp_binding

/*
 * Prefixes the message with the class name through the base's build_what.
 */
#include "exi/RestrictionsException.h"

namespace pnc::pnc_common {

RestrictionsException::RestrictionsException(const std::string& message)
    : Exception(Exception::build_what("RestrictionsException:", message)) {}

}  // namespace pnc::pnc_common

/*
 * Prefixes the message with the class name through the base's build_what.
 */
#include "exi/GrammarNodeException.h"

namespace pnc::pnc_common {

GrammarNodeException::GrammarNodeException(const std::string& message)
    : Exception(Exception::build_what("GrammarNodeException:", message)) {}

}  // namespace pnc::pnc_common

/*
 * Builds the base exception's text from this class's name and the message.
 */
#include "exi/ValueWriterException.h"

namespace pnc::pnc_common {

ValueWriterException::ValueWriterException(const std::string& message)
    : Exception(Exception::build_what("ValueWriterException:", message)) {}

}  // namespace pnc::pnc_common

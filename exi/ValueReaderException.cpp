/*
 * Builds the base exception's text from this class's name and the message.
 */
#include "exi/ValueReaderException.h"

namespace pnc::pnc_common {

ValueReaderException::ValueReaderException(const std::string& message)
    : Exception(Exception::build_what("ValueReaderException:", message)) {}

}  // namespace pnc::pnc_common

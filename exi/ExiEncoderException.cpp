/*
 * Prefixes the message with the class name through the base's build_what.
 */
#include "exi/ExiEncoderException.h"

namespace pnc::pnc_common {

ExiEncoderException::ExiEncoderException(const std::string& message)
    : Exception(Exception::build_what("ExiEncoderException:", message)) {}

}  // namespace pnc::pnc_common

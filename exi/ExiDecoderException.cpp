/*
 * The prefix ends in a colon and build_what adds another, hence the double colon.
 */
#include "exi/ExiDecoderException.h"

namespace pnc::pnc_common {

ExiDecoderException::ExiDecoderException(const std::string& message)
    : Exception(Exception::build_what("ExiDecoderException:", message)) {}

}  // namespace pnc::pnc_common

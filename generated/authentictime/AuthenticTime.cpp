/*
 * Answers the getter of the times field with no exception for any application error code; neither
 * code nor payload is looked at.
 */
#include "generated/authentictime/AuthenticTime.h"

namespace orvel::services::authentictime {

std::exception_ptr AuthenticTime::times::Get::GetApplicationErrorExceptionPtr(std::uint8_t /*code*/,
                                                                              const std::vector<std::uint8_t>& /*payload*/) {
    return nullptr;
}

}  // namespace orvel::services::authentictime

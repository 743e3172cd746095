/*
 * Supplies the error hooks of the two Immobilizer getters; both ignore the code and payload and
 * return a null exception pointer, so no error becomes an exception.
 */
#include "generated/immobilizer/Immobilizer.h"

namespace orvel::services::immobilizer {

std::exception_ptr Immobilizer::info::Get::GetApplicationErrorExceptionPtr(std::uint8_t /*code*/,
                                                                           const std::vector<std::uint8_t>& /*payload*/) {
    return nullptr;
}

std::exception_ptr Immobilizer::notifications::Get::GetApplicationErrorExceptionPtr(
    std::uint8_t /*code*/, const std::vector<std::uint8_t>& /*payload*/) {
    return nullptr;
}

}  // namespace orvel::services::immobilizer

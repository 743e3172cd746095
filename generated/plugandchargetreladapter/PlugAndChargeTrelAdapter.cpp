/*
 * Defines the hooks that turn an application-error reply of a field's getter or setter into an
 * exception. They ignore both the code and the payload and return a null pointer. Call_issuer
 * takes null as "no typed exception" and ends the caller's future with a Communication_error that
 * carries E_NOT_OK and the code's number, so an error reply still reaches the caller.
 */
#include "generated/plugandchargetreladapter/PlugAndChargeTrelAdapter.h"

namespace orvel::services::plugandchargetreladapter {
std::exception_ptr PlugAndChargeTrelAdapter::provideEvseids::Get::GetApplicationErrorExceptionPtr(
    std::uint8_t /*code*/, const std::vector<std::uint8_t>& /*payload*/) {
    return nullptr;
}

std::exception_ptr PlugAndChargeTrelAdapter::reportUnknownRootCertificates::Get::GetApplicationErrorExceptionPtr(
    std::uint8_t /*code*/, const std::vector<std::uint8_t>& /*payload*/) {
    return nullptr;
}

std::exception_ptr PlugAndChargeTrelAdapter::reportUnknownRootCertificates::Set::GetApplicationErrorExceptionPtr(
    std::uint8_t /*code*/, const std::vector<std::uint8_t>& /*payload*/) {
    return nullptr;
}

std::exception_ptr PlugAndChargeTrelAdapter::signChallenges::Get::GetApplicationErrorExceptionPtr(
    std::uint8_t /*code*/, const std::vector<std::uint8_t>& /*payload*/) {
    return nullptr;
}

std::exception_ptr PlugAndChargeTrelAdapter::signChallenges::Set::GetApplicationErrorExceptionPtr(
    std::uint8_t /*code*/, const std::vector<std::uint8_t>& /*payload*/) {
    return nullptr;
}

}  // namespace orvel::services::plugandchargetreladapter

/*
 * Supplies the shared error hook, which ignores code and payload and returns a null exception
 * pointer for any input.
 */
#include "generated/plugandchargeauth/PlugAndChargeAuth.h"

namespace orvel::services::plugandchargeauth::detail {

std::exception_ptr Method_without_application_errors::GetApplicationErrorExceptionPtr(std::uint8_t,
                                                                                     const std::vector<std::uint8_t>&) {
    return nullptr;
}

}  // namespace orvel::services::plugandchargeauth::detail

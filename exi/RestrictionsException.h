#pragma once

#include <string>

#include "exi/Exception.h"

namespace pnc::pnc_common {

// A decoded value that breaks a restriction of its type.
class RestrictionsException : public Exception {
public:
    explicit RestrictionsException(const std::string& message);
};

}  // namespace pnc::pnc_common

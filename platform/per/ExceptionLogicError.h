#pragma once

#include "platform/per/Exception.h"

namespace ara::per {

// The caller asked for something the storage cannot do: a value read as the
// wrong type, a value or store beyond its size limit, a key or instance name
// that cannot be stored.
class ExceptionLogicError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace ara::per

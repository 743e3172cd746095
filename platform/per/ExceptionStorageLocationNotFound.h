#pragma once

#include "platform/per/Exception.h"

namespace ara::per {

// The folder that should hold the storage does not exist.
class ExceptionStorageLocationNotFound : public Exception {
public:
    using Exception::Exception;
};

}  // namespace ara::per

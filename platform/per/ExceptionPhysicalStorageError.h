#pragma once

#include "platform/per/Exception.h"

namespace ara::per {

// The medium failed, or the storage file is unreadable, corrupt, not a
// storage file or in use by another process.
class ExceptionPhysicalStorageError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace ara::per

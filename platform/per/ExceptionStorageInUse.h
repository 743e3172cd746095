#pragma once

#include "platform/per/ExceptionPhysicalStorageError.h"

namespace ara::per {

// Another process has the storage open.
class ExceptionStorageInUse : public ExceptionPhysicalStorageError {
public:
    using ExceptionPhysicalStorageError::ExceptionPhysicalStorageError;
};

}  // namespace ara::per

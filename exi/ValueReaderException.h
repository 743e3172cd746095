#pragma once

#include <string>

#include "exi/Exception.h"

namespace pnc::pnc_common {

// A character value that cannot be read off the stream.
class ValueReaderException : public Exception {
public:
    explicit ValueReaderException(const std::string& message);
};

}  // namespace pnc::pnc_common

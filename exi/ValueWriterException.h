#pragma once

#include <string>

#include "exi/Exception.h"

namespace pnc::pnc_common {

// A character value that cannot be written to the stream.
class ValueWriterException : public Exception {
public:
    explicit ValueWriterException(const std::string& message);
};

}  // namespace pnc::pnc_common

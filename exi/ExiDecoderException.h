#pragma once

#include <string>

#include "exi/Exception.h"

namespace pnc::pnc_common {

// A stream the decoder cannot turn into a message tree.
class ExiDecoderException : public Exception {
public:
    explicit ExiDecoderException(const std::string& message);
};

}  // namespace pnc::pnc_common

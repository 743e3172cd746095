#pragma once

#include <string>

#include "exi/Exception.h"

namespace pnc::pnc_common {

// A tree the encoder cannot encode, or a grammar lookup that found nothing.
class ExiEncoderException : public Exception {
public:
    explicit ExiEncoderException(const std::string& message);
};

}  // namespace pnc::pnc_common

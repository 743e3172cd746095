#pragma once

#include <string>

#include "exi/Exception.h"

namespace pnc::pnc_common {

// An event that the grammar does not allow at the current point of an element.
class GrammarNodeException : public Exception {
public:
    explicit GrammarNodeException(const std::string& message);
};

}  // namespace pnc::pnc_common

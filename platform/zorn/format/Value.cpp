/*
 * Passes a value's current text to its listener, if one is installed.
 */
#include "platform/zorn/format/Value.h"

namespace zorn::format {

void Value::ValueChanged() const {
    if (m_postValueChange) {
        m_postValueChange(GetValue());
    }
}

}  // namespace zorn::format

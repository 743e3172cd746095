#pragma once

#include "app/CCallbackRoutineDispatcher.h"
#include "common/PncElementType.h"

namespace pnc {

// Base of the shared objects without a lifecycle of their own (authentication
// timer, contract certificate handler, authentication state machine). Always
// owned through std::shared_ptr.
class CPnCFacadeElement : public routine_intf::CCallbackRoutineDispatcher {
public:
    ~CPnCFacadeElement() override = default;

    // Always the value 0, whichever element this is.
    virtual pnc_utilities::PNC_ELEMENT_TYPE ElementTypeT();
};

}  // namespace pnc

#pragma once

#include <memory>
#include <vector>

#include "platform/com/runtime/Instance_id.h"

namespace pnc::diag::error {

// A data-identifier provider as the diagnostics component owns it: offered
// while the component initialises, destroyed with the component (which stops
// the offer).
class ErrorsDiagImpl {
public:
    virtual ~ErrorsDiagImpl() = default;

    // Throws std::runtime_error when the offer fails.
    virtual void ErrorsDiagImpl_OfferService() = 0;
    // Stops the offer and waits for the calls in flight, so that no Read
    // holds the component while the process releases it.
    virtual void ErrorsDiagImpl_StopOfferService() = 0;
};

// Builds one provider for the instance; throws std::invalid_argument when the
// instance is not deployed.
using ErrorsDiagFactory = std::unique_ptr<ErrorsDiagImpl> (*)(const nuva::com::runtime::Instance_id& instance);

// The providers of the data identifiers, in the order the component creates them.
extern const std::vector<ErrorsDiagFactory> kErrorsDiagInCreationOrder;

}  // namespace pnc::diag::error

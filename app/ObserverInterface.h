#pragma once

#include <string>

#include "platform/exec/ComponentClient.h"

namespace pnc::pnc_service::shut_down_feature {

// Told about every component state that state management announces
// ("kInit", "kOn", "kPrepSD"); answers state management through `client`.
class ObserverInterface {
public:
    virtual ~ObserverInterface() = default;
    virtual void update(const ara::stm::ComponentClient& client, const unsigned int& state,
                        const std::string& stateName) = 0;
};

}  // namespace pnc::pnc_service::shut_down_feature

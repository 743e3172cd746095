#pragma once

#include <memory>

#include "pnc_state/PrivacyModeObserverIntf.h"

namespace pnc::pnc_service::pnc_privacy_mode_mdt {

// The source of privacy-mode decisions; observers are notified in
// registration order.
class PrivacyModeSubjectIntf {
public:
    virtual ~PrivacyModeSubjectIntf() = default;
    // Adds an observer; the same object is not added twice.
    virtual void RegisterObs(std::shared_ptr<PrivacyModeObserverIntf> observer) = 0;
    // Removes the entry of the same object, if there is one.
    virtual void UnregisterObs(std::shared_ptr<PrivacyModeObserverIntf> observer) = 0;
    virtual void UnregisterObservers() = 0;
};

}  // namespace pnc::pnc_service::pnc_privacy_mode_mdt

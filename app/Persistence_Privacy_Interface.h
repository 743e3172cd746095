#pragma once

namespace pnc::pnc_service::pnc_service_persistence {

// The privacy mode kept across restarts.
class Persistence_Privacy_Interface {
public:
    virtual void StorePrivacyValue(bool value) = 0;
    // The value stored before this run started; false (value unchanged) when
    // there was none.
    virtual bool GetOldPrivacyValue(bool& value) = 0;
    virtual ~Persistence_Privacy_Interface() = default;
};

}  // namespace pnc::pnc_service::pnc_service_persistence

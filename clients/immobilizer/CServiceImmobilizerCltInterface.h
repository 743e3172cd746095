#pragma once

#include <string>

namespace pnc::pnc_service::pnc_immobilizer_clt {

class CServiceImmobilizerCltInterface {
public:
    // The cached vehicle identification number; empty when none has been
    // received or the client has no field object (before initialisation, after Stop).
    virtual std::string GetInfo_VIN() const = 0;
    // The cached locked flag; false, `isLocked` untouched, without a field object.
    virtual bool GetInfo_IsLocked(bool& isLocked) const = 0;
    virtual ~CServiceImmobilizerCltInterface() = default;
};

}  // namespace pnc::pnc_service::pnc_immobilizer_clt

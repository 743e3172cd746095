#pragma once

#include "crypto/TokenChangeRecords.h"
#include "platform/zorn/format/DateTime.h"

namespace pnc::pnc_service::pnc_service_persistence {

// The time of the last factory reset, as the factory-reset handler keeps it.
class PersistenceIntf_FRH {
public:
    virtual void StoreLastFactoryReset(zorn::format::DateTime& time) = 0;
    // False (time unchanged) when none is stored or it cannot be read.
    virtual bool GetLastFactoryReset(zorn::format::DateTime& time) = 0;
    // What the store holds once a factory reset at `time` is complete: that
    // time, and the vehicle certificate road as at a first start (status
    // INIT, no stored CSR container).
    virtual pnc::pnc_common::TokenChangeRecords::Values FactoryResetValues(
        const zorn::format::DateTime& time) const = 0;
    // The time among a factory reset's values (FactoryResetValues); false
    // (time unchanged) when they hold none.
    virtual bool FactoryResetTime(const pnc::pnc_common::TokenChangeRecords::Values& values,
                                  zorn::format::DateTime& time) const = 0;
    virtual ~PersistenceIntf_FRH() = default;
};

}  // namespace pnc::pnc_service::pnc_service_persistence

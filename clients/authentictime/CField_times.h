#pragma once

#include <memory>
#include <mutex>

#include "clients/authentictime/CFieldBase.h"
#include "clients/authentictime/CServiceAuthentictimeCltInterface.h"
#include "clients/authentictime/CServiceAuthentictimeProxyIntf.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_authentictime_clt {

// The times field: every reading is a fresh field get whose first acceptable
// entry becomes the stored time.
class CField_times : public CFieldBase {
public:
    explicit CField_times(std::shared_ptr<CServiceAuthentictimeProxyIntf> wrapper);

    void SubscribeToNotifier() override;
    bool HasGetter() const override { return true; }
    bool HasSetter() const override { return false; }
    bool HasNotifier() const override { return true; }

    // Reads the field and copies the stored time into `time`. False when the
    // read fails (the stored time stays) or no entry is acceptable (it is then
    // zero); `time` is to be used only on true.
    bool Get_times_now(AuthentictimeValues& time);

private:
    // Stores the first entry that carries the markers and the six values of a
    // real UTC date and time; false, with a zero stored time, when none does.
    bool Update_FieldData(const CServiceAuthentictimeProxyIntf::Times& entries);

    AuthentictimeValues m_time{};
    const std::shared_ptr<CServiceAuthentictimeProxyIntf> m_wrapper;
    const ara::log::Logger& m_logger;
    // Guards the stored time for the whole of a reading.
    std::mutex m_mutex;
};

}  // namespace pnc::pnc_service::pnc_authentictime_clt

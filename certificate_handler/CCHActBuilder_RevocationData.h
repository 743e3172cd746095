#pragma once

#include <cstdint>
#include <memory>

#include "certificate_handler/CCHAct_RevocationData.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Sets what a revocation removes; once the action is taken the setters do
// nothing.
class CCHActBuilder_RevocationData {
public:
    CCHActBuilder_RevocationData();
    virtual ~CCHActBuilder_RevocationData() = default;

    CCHActBuilder_RevocationData& set_type(CCHAct_RevocationData::REVOCATION_DATA_TYPE&& type);
    // The contract slot of type 4.
    CCHActBuilder_RevocationData& elem_idx(const std::uint8_t& index);
    std::unique_ptr<CCHAct_RevocationData> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_RevocationData> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

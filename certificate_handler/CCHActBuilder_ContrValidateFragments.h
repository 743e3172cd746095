#pragma once

#include <cstdint>
#include <memory>

#include "certificate_handler/CCHAct_ContrValidateFragments.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Sets the inputs of a fragments check; once the action is taken the setters
// do nothing.
class CCHActBuilder_ContrValidateFragments {
public:
    CCHActBuilder_ContrValidateFragments();
    virtual ~CCHActBuilder_ContrValidateFragments() = default;

    CCHActBuilder_ContrValidateFragments& contr_memory_idx(const std::uint8_t& index);
    CCHActBuilder_ContrValidateFragments& fragments_data(const CCHAct_ContrValidateFragments::Fragments& fragments);
    std::unique_ptr<CCHAct_ContrValidateFragments> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_ContrValidateFragments> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "certificate_handler/CCHAct_ContrValidateCrtProvServChain.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Sets the inputs of a provisioning chain check; once the action is taken the
// setters do nothing.
class CCHActBuilder_ContrValidateCrtProvServChain {
public:
    CCHActBuilder_ContrValidateCrtProvServChain();
    virtual ~CCHActBuilder_ContrValidateCrtProvServChain() = default;

    CCHActBuilder_ContrValidateCrtProvServChain& contr_memory_idx(const std::uint8_t& index);
    // Each text's octets become one certificate, ahead of those already set.
    CCHActBuilder_ContrValidateCrtProvServChain& sa_provisioning_crt_chain(const std::vector<std::string>& chain);
    CCHActBuilder_ContrValidateCrtProvServChain& sa_provisioning_crt_chain(const ByteStringList& chain);
    std::unique_ptr<CCHAct_ContrValidateCrtProvServChain> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_ContrValidateCrtProvServChain> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

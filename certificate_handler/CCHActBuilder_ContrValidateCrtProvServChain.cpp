/*
 * Collects the contract slot and the provisioning chain in an action that the builder owns until
 * it is taken. Each setter writes straight into the action's private fields and returns the
 * builder, so calls can be chained.
 */
#include "certificate_handler/CCHActBuilder_ContrValidateCrtProvServChain.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Plain new is needed because the action's constructor is private and open to this friend;
// std::make_unique could not reach it.
CCHActBuilder_ContrValidateCrtProvServChain::CCHActBuilder_ContrValidateCrtProvServChain()
    : m_logger(ara::log::CreateLogger("AV08", "CCH Action Builder - Contr Validate Crt Prov Serv Chain")),
      m_action(new CCHAct_ContrValidateCrtProvServChain()) {
    m_logger.LogInfo() << "CCHActBuilder_ContrValidateCrtProvServChain ctor call";
}

CCHActBuilder_ContrValidateCrtProvServChain& CCHActBuilder_ContrValidateCrtProvServChain::contr_memory_idx(
    const std::uint8_t& index) {
    if (m_action) {
        m_action->m_contr_memory_idx = index;
    }
    return *this;
}

CCHActBuilder_ContrValidateCrtProvServChain& CCHActBuilder_ContrValidateCrtProvServChain::sa_provisioning_crt_chain(
    const std::vector<std::string>& chain) {
    if (m_action) {
        PrependByteStrings(m_action->m_sa_provisioning_crt_chain, chain);
    }
    return *this;
}

CCHActBuilder_ContrValidateCrtProvServChain& CCHActBuilder_ContrValidateCrtProvServChain::sa_provisioning_crt_chain(
    const ByteStringList& chain) {
    if (m_action) {
        // Replaces the whole chain, including certificates added earlier as texts.
        m_action->m_sa_provisioning_crt_chain = chain;
    }
    return *this;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

/*
 * Chooses what a revocation removes by storing a type and a slot in the action. Neither setter
 * looks at the other's value, so their order is free.
 */
#include "certificate_handler/CCHActBuilder_RevocationData.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

CCHActBuilder_RevocationData::CCHActBuilder_RevocationData()
    : m_logger(ara::log::CreateLogger("AV66", "CCH Action Builder - Revocation Data")),
      m_action(new CCHAct_RevocationData()) {
    m_logger.LogInfo() << "CCHActBuilder_RevocationData ctor call";
}

CCHActBuilder_RevocationData& CCHActBuilder_RevocationData::set_type(
    CCHAct_RevocationData::REVOCATION_DATA_TYPE&& type) {
    if (m_action) {
        // The rvalue reference parameter takes an enumerator written in the call, but a named
        // variable only through std::move.
        m_action->m_revocation_type = type;
    }
    return *this;
}

CCHActBuilder_RevocationData& CCHActBuilder_RevocationData::elem_idx(const std::uint8_t& index) {
    if (m_action) {
        m_action->m_contr_memory_idx = index;
    }
    return *this;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

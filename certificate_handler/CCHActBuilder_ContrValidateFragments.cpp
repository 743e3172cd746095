/*
 * Gathers the contract slot and the fragments in one action, which the builder owns until
 * TakeAction hands it over. No value is tested here: a slot out of range or an empty fragment is
 * reported by the action's CheckInputs.
 */
#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

CCHActBuilder_ContrValidateFragments::CCHActBuilder_ContrValidateFragments()
    : m_logger(ara::log::CreateLogger("AV08", "CCH Action Builder - Contr Validate Fragments")),
      m_action(new CCHAct_ContrValidateFragments()) {
    m_logger.LogInfo() << "CCHActBuilder_ContrValidateFragments ctor call";
}

CCHActBuilder_ContrValidateFragments& CCHActBuilder_ContrValidateFragments::contr_memory_idx(
    const std::uint8_t& index) {
    if (m_action) {
        m_action->m_contr_memory_idx = index;
    }
    return *this;
}

CCHActBuilder_ContrValidateFragments& CCHActBuilder_ContrValidateFragments::fragments_data(
    const CCHAct_ContrValidateFragments::Fragments& fragments) {
    if (m_action) {
        // Replaces the whole set, so fragments from an earlier call are not kept.
        m_action->m_fragments = fragments;
    }
    return *this;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

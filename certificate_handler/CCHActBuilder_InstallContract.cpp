/*
 * Assembles the inputs of a contract installation in an action. Text and octet overloads end in
 * the same fields: for the two key values the text form converts and calls the octet form, which
 * alone touches the action. For the certificate chain the forms differ, one adding to it and the
 * other replacing it.
 */
#include "certificate_handler/CCHActBuilder_InstallContract.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

CCHActBuilder_InstallContract::CCHActBuilder_InstallContract()
    : m_logger(ara::log::CreateLogger("AV05", "CCH Action Builder - Install Contract")),
      m_action(new CCHAct_InstallContract()) {
    m_logger.LogInfo() << "CCHActBuilder_InstallContract ctor call";
}

CCHActBuilder_InstallContract& CCHActBuilder_InstallContract::contr_memory_idx(const std::uint8_t& index) {
    if (m_action) {
        m_action->m_contr_memory_idx = index;
    }
    return *this;
}

CCHActBuilder_InstallContract& CCHActBuilder_InstallContract::contr_signature_crt_chain(
    const std::vector<std::string>& chain) {
    if (m_action) {
        // Order of calls shows in the chain: a call with {A} and then one with {B} leaves B ahead
        // of A.
        PrependByteStrings(m_action->m_contr_signature_crt_chain, chain);
    }
    return *this;
}

CCHActBuilder_InstallContract& CCHActBuilder_InstallContract::contr_signature_crt_chain(const ByteStringList& chain) {
    if (m_action) {
        // Drops what earlier calls of either overload stored, so when both are used this one has
        // to come first.
        m_action->m_contr_signature_crt_chain = chain;
    }
    return *this;
}

CCHActBuilder_InstallContract& CCHActBuilder_InstallContract::contr_signature_encrypted_pk(
    const ByteString& encrypted_key) {
    if (m_action) {
        m_action->m_contr_signature_encrypted_pk = encrypted_key;
    }
    return *this;
}

CCHActBuilder_InstallContract& CCHActBuilder_InstallContract::contr_signature_encrypted_pk(
    const std::string& encrypted_key) {
    // The converted value selects the octet overload, which holds the null check.
    return contr_signature_encrypted_pk(BytesOf(encrypted_key));
}

CCHActBuilder_InstallContract& CCHActBuilder_InstallContract::dh_public_key(const ByteString& public_key) {
    if (m_action) {
        m_action->m_dh_public_key = public_key;
    }
    return *this;
}

CCHActBuilder_InstallContract& CCHActBuilder_InstallContract::dh_public_key(const std::string& public_key) {
    return dh_public_key(BytesOf(public_key));
}

CCHActBuilder_InstallContract& CCHActBuilder_InstallContract::emaid(const std::string& emaid) {
    if (m_action) {
        m_action->m_emaid = emaid;
    }
    return *this;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

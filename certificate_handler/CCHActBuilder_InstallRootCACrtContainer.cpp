/*
 * Gathers the parts of a root CA container in one action: three separate certificate lists, a
 * signature with its message, and an identifier. Each list has a text overload that adds in front
 * and an octet overload that replaces. Signature and message texts are converted and passed on to
 * their octet overloads, so a later call overwrites the earlier value.
 */
#include "certificate_handler/CCHActBuilder_InstallRootCACrtContainer.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

CCHActBuilder_InstallRootCACrtContainer::CCHActBuilder_InstallRootCACrtContainer()
    : m_logger(ara::log::CreateLogger("AV02", "CCH Action Builder - Install CARootCrt Container")),
      m_action(new CCHAct_InstallRootCACrtContainer()) {
    m_logger.LogInfo() << "CCHActBuilder_InstallRootCACrtContainer ctor call";
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::crt_leaf_data(
    const std::vector<std::string>& certificates) {
    if (m_action) {
        // Repeated calls add up: {A} followed by {B} leaves B ahead of A in the leaf list.
        PrependByteStrings(m_action->m_crt_leaf_data, certificates);
    }
    return *this;
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::crt_leaf_data(
    const ByteStringList& certificates) {
    if (m_action) {
        // Certificates added earlier as texts are lost here, while texts passed afterwards go in
        // front of this list.
        m_action->m_crt_leaf_data = certificates;
    }
    return *this;
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::crt_v2g_data(
    const std::vector<std::string>& certificates) {
    if (m_action) {
        // Touches the V2G list alone; no setter compares one list with another, so a certificate
        // given for two lists is held in both.
        PrependByteStrings(m_action->m_crt_v2g_data, certificates);
    }
    return *this;
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::crt_v2g_data(
    const ByteStringList& certificates) {
    if (m_action) {
        m_action->m_crt_v2g_data = certificates;
    }
    return *this;
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::crt_pe_data(
    const std::vector<std::string>& certificates) {
    if (m_action) {
        PrependByteStrings(m_action->m_crt_pe_data, certificates);
    }
    return *this;
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::crt_pe_data(
    const ByteStringList& certificates) {
    if (m_action) {
        // An empty list clears the PE certificates set so far.
        m_action->m_crt_pe_data = certificates;
    }
    return *this;
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::signature(const ByteString& octets) {
    if (m_action) {
        m_action->m_signature = octets;
    }
    return *this;
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::signature(const std::string& text) {
    // The conversion runs even when the action has been taken; the octet overload then drops its
    // result.
    return signature(BytesOf(text));
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::signature_msg(
    const ByteString& message) {
    if (m_action) {
        m_action->m_signature_msg = message;
    }
    return *this;
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::signature_msg(
    const std::string& text) {
    return signature_msg(BytesOf(text));
}

CCHActBuilder_InstallRootCACrtContainer& CCHActBuilder_InstallRootCACrtContainer::container_id(const std::string& id) {
    if (m_action) {
        m_action->m_container_id = id;
    }
    return *this;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

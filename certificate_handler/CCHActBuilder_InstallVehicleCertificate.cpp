/*
 * Carries one PKCS#7 text into an installation action, with no parsing or conversion on the way.
 */
#include "certificate_handler/CCHActBuilder_InstallVehicleCertificate.h"

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

CCHActBuilder_InstallVehicleCertificate::CCHActBuilder_InstallVehicleCertificate()
    : m_logger(ara::log::CreateLogger("AV02", "CCH Action Builder - Install Vehicle Certificate")),
      m_action(new CCHAct_InstallVehicleCertificate()) {
    m_logger.LogInfo() << "CCHActBuilder_InstallVehicleCertificate ctor call";
}

CCHActBuilder_InstallVehicleCertificate& CCHActBuilder_InstallVehicleCertificate::crt_leaf_data(
    const std::string& pkcs7) {
    if (m_action) {
        // A second call replaces the text and does not join two chains; an empty text is stored
        // like any other.
        m_action->m_crt_leaf_data = pkcs7;
    }
    return *this;
}

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

/*
 * Starts the switch controls resource with its path and the service's descriptions, and makes its
 * elements through SwitchControlObject.
 */
#include "zorn_model/plug_and_charge_certificate_administration/SwitchControls.h"

namespace zorn::server::plug_and_charge_certificate_administration {

SwitchControls::SwitchControls()
    : DescribedResource(kPath, DescriptionTexts::PlugAndChargeCertificateAdministration()) {}

std::shared_ptr<zorn::ServerElement> SwitchControls::MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                                 std::string name) {
    // The concrete type matters: GetSwitchControlObjects asks for elements of exactly this class.
    return SwitchControlObject::Make(name, uuid, uri);
}

}  // namespace zorn::server::plug_and_charge_certificate_administration

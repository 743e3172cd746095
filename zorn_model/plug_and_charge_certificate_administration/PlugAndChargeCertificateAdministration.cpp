/*
 * Sets up the service by handing its base the path, the service's name and its description texts;
 * no behaviour is added here.
 */
#include "zorn_model/plug_and_charge_certificate_administration/PlugAndChargeCertificateAdministration.h"

namespace zorn::server::plug_and_charge_certificate_administration {

PlugAndChargeCertificateAdministration::PlugAndChargeCertificateAdministration()
    : DescribedService(kPath, "PlugAndChargeCertificateAdministration",
                       DescriptionTexts::PlugAndChargeCertificateAdministration()) {}

}  // namespace zorn::server::plug_and_charge_certificate_administration

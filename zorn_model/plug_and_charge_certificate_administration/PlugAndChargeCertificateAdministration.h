#pragma once

#include "zorn_model/described/DescribedService.h"

namespace zorn::server::plug_and_charge_certificate_administration {

// The service that installs and shows the vehicle's Plug and Charge credentials and switches.
// Its versions are added by the server that serves it.
class PlugAndChargeCertificateAdministration : public DescribedService {
public:
    static constexpr const char* kPath = "/PlugAndChargeCertificateAdministration";

    PlugAndChargeCertificateAdministration();
};

}  // namespace zorn::server::plug_and_charge_certificate_administration

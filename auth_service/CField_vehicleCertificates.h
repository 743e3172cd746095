/*
 * Instantiates the shared certificate chain field for VehicleCertificates and inherits its
 * constructors, adding nothing of its own.
 */
#pragma once

#include "auth_service/CFieldCertificateChain.h"

namespace pnc::pnc_service::pnc_auth {

class CField_vehicleCertificates final : public CFieldCertificateChain<certificate_chain::VehicleCertificates> {
public:
    using CFieldCertificateChain::CFieldCertificateChain;
};

}  // namespace pnc::pnc_service::pnc_auth

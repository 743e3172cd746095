/*
 * Gives the MoSub2 variant of the certificate chain field a final class of its own, with inherited
 * constructors.
 */
#pragma once

#include "auth_service/CFieldCertificateChain.h"

namespace pnc::pnc_service::pnc_auth {

class CField_moSub2CaCertificates final : public CFieldCertificateChain<certificate_chain::MoSub2CaCertificates> {
public:
    using CFieldCertificateChain::CFieldCertificateChain;
};

}  // namespace pnc::pnc_service::pnc_auth

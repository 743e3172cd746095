#pragma once

namespace pnc::pnc_zorn::mngr {

// What the zorn manager offers the certificate store service, which only holds it.
class ZornMngrIntf_CDN {
public:
    virtual ~ZornMngrIntf_CDN() = default;
};

}  // namespace pnc::pnc_zorn::mngr

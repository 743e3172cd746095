#pragma once

#include <memory>
#include <string>

#include "platform/zorn/common/BaseXObject.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::mngr {

// What the zorn manager offers the root CA handler.
class ZornMngrIntf_RCA {
public:
    // Clears the causes of a failed root CA container installation.
    virtual void RootCa_DiagErr_Reset() = 0;
    // The main zorn server, on which elements are published with Notify.
    virtual std::shared_ptr<ZornServer> GetZornServer() = 0;
    // True, with the id of the installed container, when a root CA certificate is installed and
    // the id is stored; false, id unchanged, otherwise.
    virtual bool RootCA_PresentInTEE(std::string& containerId) = 0;
    // Installs the root CA container stored at the reference; true when it was installed.
    virtual bool ProcessRootCACertificate(std::shared_ptr<zorn::BaseXObject> element, const std::string& reference) = 0;
    // The certificate store's absolute path (ending in "/"); empty before the store has started.
    virtual void GetCDNAbsolutePath(std::string& path) const = 0;

    virtual ~ZornMngrIntf_RCA() = default;
};

}  // namespace pnc::pnc_zorn::mngr

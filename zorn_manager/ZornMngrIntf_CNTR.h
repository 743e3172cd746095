#pragma once

#include <memory>
#include <string>

#include "platform/zorn/common/BaseXObject.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::mngr {

// What the zorn manager offers the contracts handler.
class ZornMngrIntf_CNTR {
public:
    // Clears the causes of a failed contract installation.
    virtual void Contract_DiagErr_Reset() = 0;
    // Installs the contract whose installation response is stored at the reference into the
    // element's slot; true when it was installed.
    virtual bool ProcessContract(std::shared_ptr<zorn::BaseXObject> element, const std::string& reference) = 0;
    virtual void Contract_DiagErr_InvalidContractMemoryIndex(bool active) = 0;
    // The main zorn server, on which elements are published with Notify.
    virtual std::shared_ptr<ZornServer> GetZornServer() = 0;
    // Revokes the contract of the slot the element's name gives: "successful" or
    // "failedDeletionContr".
    virtual std::string DeleteContract(std::string name) = 0;
    // The certificate store's absolute path (ending in "/"); empty before the store has started.
    virtual void GetCDNAbsolutePath(std::string& path) const = 0;

    virtual ~ZornMngrIntf_CNTR() = default;
};

}  // namespace pnc::pnc_zorn::mngr

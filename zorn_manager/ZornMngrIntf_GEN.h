#pragma once

#include <memory>
#include <string>

#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::mngr {

// What the zorn manager offers the general handler.
class ZornMngrIntf_GEN {
public:
    // Stores the text under the key of the key-value store; false when it was
    // not written.
    virtual bool SaveData(std::string key, std::string value) = 0;
    // The main zorn server, on which elements are published with Notify.
    virtual std::shared_ptr<ZornServer> GetZornServer() = 0;

    virtual ~ZornMngrIntf_GEN() = default;
};

}  // namespace pnc::pnc_zorn::mngr

#pragma once

#include <memory>

#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::merged_zorn {

// The main zorn server "pnc_zorn" as the zorn manager and its handlers reach
// it: its resources, the server itself, start and stop. Without a server (its
// construction failed) the getters give empty pointers and start and stop do
// nothing.
class MergedServerInterface {
public:
    virtual ~MergedServerInterface() = default;

    virtual std::shared_ptr<ZornServer::Resets> GetFactoryResetsResource() = 0;
    virtual std::shared_ptr<ZornServer::PncRootCaCertificateContainers> GetRootCaContainer() = 0;
    virtual std::shared_ptr<ZornServer::PncContracts> GetContractsContainer() = 0;
    virtual std::shared_ptr<ZornServer::PncVehicleCertificates> GetVehicleCertsContainer() = 0;
    virtual std::shared_ptr<ZornServer::UnknownRootCaCertificates> GetUnknownRootCaResource() = 0;
    virtual std::shared_ptr<ZornServer::SwitchControls> GetSwitchControlsRef() = 0;
    virtual std::shared_ptr<ZornServer::SwitchIndications> GetSwitchIndicationsRef() = 0;
    virtual std::shared_ptr<ZornServer> GetZorn() const = 0;
    virtual std::shared_ptr<ZornServer::PncStatus> GetPncStatusRef() = 0;
    // Failures are logged, not reported.
    virtual void StartServer() = 0;
    virtual void StopServer() = 0;
};

}  // namespace pnc::pnc_zorn::merged_zorn

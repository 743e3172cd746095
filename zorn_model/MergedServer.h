#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "zorn_model/MergedServerInterface.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::merged_zorn {

// Owns the zorn server "pnc_zorn" (ZornServer), starts it with the versions
// of its two services and stops it. A construction that fails is logged and
// leaves the object without a server.
class MergedServer : public MergedServerInterface {
public:
    // "pnc_zorn", configured by pnc_zorn_conf.json.
    MergedServer();
    // Configured by zorn.json.
    explicit MergedServer(const std::string& name);
    MergedServer(const std::string& name, const std::string& configurationPath);
    // As above, with `initialisation` building the service tree in place of
    // ZornServer::InitServices when it is set.
    MergedServer(const std::string& name, const std::string& configurationPath,
                 const std::function<void(ZornServer&)>& initialisation);
    // Does not stop the server.
    ~MergedServer() override;

    std::shared_ptr<ZornServer::Resets> GetFactoryResetsResource() override;
    std::shared_ptr<ZornServer::PncRootCaCertificateContainers> GetRootCaContainer() override;
    std::shared_ptr<ZornServer::PncContracts> GetContractsContainer() override;
    std::shared_ptr<ZornServer::PncVehicleCertificates> GetVehicleCertsContainer() override;
    std::shared_ptr<ZornServer::UnknownRootCaCertificates> GetUnknownRootCaResource() override;
    std::shared_ptr<ZornServer::SwitchControls> GetSwitchControlsRef() override;
    std::shared_ptr<ZornServer::SwitchIndications> GetSwitchIndicationsRef() override;
    std::shared_ptr<ZornServer> GetZorn() const override;
    std::shared_ptr<ZornServer::PncStatus> GetPncStatusRef() override;
    // Adds the versions "0.8.0" and "1.3.0" and serves.
    void StartServer() override;
    void StopServer() override;

private:
    // The server's getter, or an empty pointer without a server.
    template <class Getter>
    auto FromServer(Getter getter) const -> decltype((std::declval<ZornServer&>().*getter)()) {
        return m_server ? ((*m_server).*getter)() : nullptr;
    }

    std::shared_ptr<ZornServer> m_server;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_zorn::merged_zorn

/*
 * Wraps one ZornServer behind a small interface that tolerates its absence. Each constructor ends
 * in MakeServer, which returns a server with its service tree built, or an empty pointer that
 * every later call checks for. The resource getters go through FromServer, while StartServer
 * completes the services with their versions before serving. Logging is the only trace of a failed
 * construction or start.
 */
#include "zorn_model/MergedServer.h"

#include <exception>

#include "platform/log/Logging.h"
#include "zorn_model/MakeServer.h"

namespace pnc::pnc_zorn::merged_zorn {

MergedServer::MergedServer() : MergedServer("pnc_zorn", "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/pnc_zorn_conf.json") {}

MergedServer::MergedServer(const std::string& name)
    : m_logger(ara::log::CreateLogger("MPV", "Merged Plug and charge Zorn server")) {
    // Assigned in the body, not in the initialiser list: m_server is declared before m_logger, so
    // in the list it would be built while the logger reference is still unbound. The false leaves
    // the exception's text out of the error line.
    m_server = MakeServer<ZornServer>(name, "zorn.json", nullptr, false, m_logger);
}

MergedServer::MergedServer(const std::string& name, const std::string& configurationPath)
    : MergedServer(name, configurationPath, nullptr) {}

MergedServer::MergedServer(const std::string& name, const std::string& configurationPath,
                           const std::function<void(ZornServer&)>& initialisation)
    : m_logger(ara::log::CreateLogger("MPV", "Merged Plug and charge Zorn server")) {
    m_server = MakeServer<ZornServer>(name, configurationPath, initialisation, true, m_logger);
}

MergedServer::~MergedServer() { m_logger.LogInfo() << "~MergedServer()"; }

std::shared_ptr<ZornServer::Resets> MergedServer::GetFactoryResetsResource() {
    // The getter is passed as a member pointer, so the check for a missing server stays in one
    // place, FromServer.
    return FromServer(&ZornServer::GetFactoryResetResets);
}

std::shared_ptr<ZornServer::PncRootCaCertificateContainers> MergedServer::GetRootCaContainer() {
    return FromServer(&ZornServer::GetPlugAndChargeCertificateAdministrationPncRootCaCertificateContainers);
}

std::shared_ptr<ZornServer::PncContracts> MergedServer::GetContractsContainer() {
    return FromServer(&ZornServer::GetPlugAndChargeCertificateAdministrationPncContracts);
}

std::shared_ptr<ZornServer::PncVehicleCertificates> MergedServer::GetVehicleCertsContainer() {
    return FromServer(&ZornServer::GetPlugAndChargeCertificateAdministrationPncVehicleCertificates);
}

std::shared_ptr<ZornServer::UnknownRootCaCertificates> MergedServer::GetUnknownRootCaResource() {
    return FromServer(&ZornServer::GetPlugAndChargeCertificateAdministrationUnknownRootCaCertificates);
}

std::shared_ptr<ZornServer::SwitchControls> MergedServer::GetSwitchControlsRef() {
    return FromServer(&ZornServer::GetPlugAndChargeCertificateAdministrationSwitchControls);
}

std::shared_ptr<ZornServer::SwitchIndications> MergedServer::GetSwitchIndicationsRef() {
    return FromServer(&ZornServer::GetPlugAndChargeCertificateAdministrationSwitchIndications);
}

// The caller gets shared ownership, so the server can outlive this object.
std::shared_ptr<ZornServer> MergedServer::GetZorn() const { return m_server; }

std::shared_ptr<ZornServer::PncStatus> MergedServer::GetPncStatusRef() {
    return FromServer(&ZornServer::GetPlugAndChargeCertificateAdministrationPncStatus);
}

void MergedServer::StartServer() {
    if (!m_server) {
        return;
    }
    try {
        // Versions are added before Start, so they are in place when serving begins. Both services
        // must exist here, which InitServices sees to.
        m_server->GetPlugAndChargeCertificateAdministration()->AddVersion("0.8.0");
        m_server->GetFactoryReset()->AddVersion("1.3.0");
        m_logger.LogInfo() << "Starting PnC merged Zorn server...";
        m_server->Start(false);
        m_logger.LogInfo() << "Started  PnC merged Zorn server...";
    } catch (const std::exception& error) {
        m_logger.LogError() << "Failed to start server:" << error.what();
    } catch (...) {
        m_logger.LogError() << "Failed to start server: reason unknown";
    }
}

void MergedServer::StopServer() {
    if (m_server) {
        // The pointer is kept, so the getters still return the resources after a stop.
        m_server->Stop(false);
    }
}

}  // namespace pnc::pnc_zorn::merged_zorn

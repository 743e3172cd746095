#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "zorn_model/cdn/CCDNServiceInterface.h"
#include "zorn_model/cdn/CdnServer.h"

namespace pnc::pnc_zorn::cdn {

// The certificate store service: owns the "cdn" server. A construction that
// fails is logged and leaves the service without a server.
//
// No lock: the element list is the library's, an object's bytes are written
// before it is added, and the absolute path is written by StartServer while
// the manager initialises, before any handler asks for it.
class CCDNService : public CCDNServiceInterface {
public:
    // "cdn", configured by cdn_conf.json.
    CCDNService();
    // Configured by zorn.json.
    explicit CCDNService(const std::string& name);
    // `initialisation`, when set, runs in place of CdnServer::InitServices.
    CCDNService(const std::string& name, const std::string& configurationPath,
                const std::function<void()>& initialisation);
    // Does not stop the server.
    ~CCDNService() override;

    std::shared_ptr<zorn::server::cdn::Certificates> GetCertificatesResource() const override;
    void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CDN> manager) override;
    void StartServer() override;
    void GetServerAbsolutePath(std::string& path) const override;
    void StopServer() override;
    std::shared_ptr<custom::Certificate> GetCertificate(const std::string& uri) override;
    void DeleteCertificate(ara::rest::Uuid uuid) override;
    std::string StoreCertificate(const std::string& bytes) override;

    std::shared_ptr<CdnServer> GetCdnZornServer() const { return m_cdnZornServer; }

private:

    std::shared_ptr<CdnServer> m_cdnZornServer;
    ara::log::Logger& m_logger;
    // Held weakly: the manager owns this service.
    std::weak_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CDN> m_manager;
    std::string m_absolutePath;
};

}  // namespace pnc::pnc_zorn::cdn

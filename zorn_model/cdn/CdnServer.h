#pragma once

#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "platform/zorn/server/Server.h"
#include "zorn_model/cdn/Cdn.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/Certificates.h"

namespace pnc::pnc_zorn::cdn {

// The zorn server "cdn" with its one service and resource. The valid flag
// tells whether the tree was built; nothing else reads it, so a server whose
// service or resource could not be attached still serves. Every request must
// present the client secret (RequireClientSecret).
class CdnServer : public zorn::Server {
public:
    CdnServer(std::string name, std::string configurationPath);

    // Makes the service and the resource and attaches them (AddCertificates).
    void InitServices();
    // Attaches the resource to the service and the service to the server;
    // failures are logged.
    void AddCertificates();

    std::shared_ptr<zorn::server::cdn::Cdn> GetCdn() const { return m_cdn; }
    std::shared_ptr<zorn::server::cdn::Certificates> GetCdnCertificates() const { return m_certificates; }

    using zorn::Server::Add;
    // Stores an object of the process's own (Certificates::StoreOwn): the
    // clients' uploads never leave it without room.
    bool Add(const std::shared_ptr<custom::Certificate>& certificate);
    // Leaves the library's result unchecked.
    void Remove(const std::shared_ptr<custom::Certificate>& certificate);
    void SetValid(bool valid) { m_valid = valid; }

private:
    std::shared_ptr<zorn::server::cdn::Cdn> m_cdn;
    std::shared_ptr<zorn::server::cdn::Certificates> m_certificates;
    ara::log::Logger& m_logger;
    bool m_valid = true;
};

}  // namespace pnc::pnc_zorn::cdn

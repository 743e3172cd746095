/*
 * Builds the server in two steps: the constructor demands the client secret, then InitServices
 * makes the service and the resource and attaches them to each other and to the server. Add and
 * Remove go straight to the resource, so InitServices has to run first; before it the pointer is
 * null. m_valid carries the outcome from step to step.
 */
#include "zorn_model/cdn/CdnServer.h"

#include "platform/log/Logging.h"
#include "platform/zorn/common/rest/Allocator.h"

namespace pnc::pnc_zorn::cdn {

CdnServer::CdnServer(std::string name, std::string configurationPath)
    : zorn::Server(std::move(name), std::move(configurationPath)),
      m_logger(ara::log::CreateLogger("CDNS", "CDN Service")) {
    // Any local user can reach the port: only a client that holds the secret
    // may store what the credential resources then install.
    RequireClientSecret();
}

void CdnServer::InitServices() {
    auto* allocator = ara::rest::GetDefaultAllocator();
    m_cdn = ara::rest::MakeSharedPointer<zorn::server::cdn::Cdn>(allocator);
    m_certificates = ara::rest::MakeSharedPointer<zorn::server::cdn::Certificates>(allocator);
    // A flag that SetValid cleared beforehand stays cleared, and AddCertificates then attaches
    // nothing.
    m_valid = m_valid && m_cdn && m_certificates;
    AddCertificates();
}

void CdnServer::AddCertificates() {
    if (!m_valid) {
        m_logger.LogDebug() << "[Internal] CdnServer::AddCertificates can not be called!";
    } else {
        // The resource joins the service first; if that is refused, the server never gets the
        // service.
        m_valid = m_cdn->Add(m_certificates);
        if (!m_valid) {
            m_logger.LogError() << "CdnServer::InitServices() Failed!";
            return;
        }
        m_valid = zorn::Server::Add(m_cdn);
    }
    if (m_valid) {
        m_logger.LogDebug() << "[Internal] CdnServer::AddCertificates SUCCESS!";
    } else {
        m_logger.LogError() << "CdnServer::InitServices() Failed!";
    }
}

bool CdnServer::Add(const std::shared_ptr<custom::Certificate>& certificate) {
    return m_certificates->StoreOwn(certificate);
}

void CdnServer::Remove(const std::shared_ptr<custom::Certificate>& certificate) {
    m_certificates->Remove(certificate->GetUuid());
}

}  // namespace pnc::pnc_zorn::cdn

/*
 * Runs the certificate store as a zorn server of its own and gives the process direct access to
 * the objects in it. StartServer prepares limits, serializer and version, starts serving, and then
 * derives the absolute path that callers combine with references. StoreCertificate adds an object
 * and returns its URI, GetCertificate finds an object by URI, and DeleteCertificate removes one by
 * Uuid. Without a server, each of these logs or returns an empty result instead of failing.
 */
#include "zorn_model/cdn/CCDNService.h"

#include <exception>

#include "platform/log/Logging.h"
#include "platform/zorn/common/rest/Allocator.h"
#include "platform/zorn/common/rest/serialize/SerializerRegistry.h"
#include "zorn_model/MakeServer.h"
#include "zorn_model/cdn/CustomSerializer.h"
#include "zorn_model/cdn/StoreLocation.h"

namespace pnc::pnc_zorn::cdn {

CCDNService::CCDNService() : CCDNService("cdn", "/opt/PnC__TOLV1_Sys_Adaptive_01/etc/cdn_conf.json", nullptr) {}

CCDNService::CCDNService(const std::string& name)
    : m_logger(ara::log::CreateLogger("CDN", "Plug and charge CDN service")) {
    m_cdnZornServer = MakeServer<CdnServer>(name, "zorn.json", nullptr, false, m_logger);
}

CCDNService::CCDNService(const std::string& name, const std::string& configurationPath,
                         const std::function<void()>& initialisation)
    : m_logger(ara::log::CreateLogger("CDN", "Plug and charge CDN service")) {
    // Stays empty when no initialisation was given, because MakeServer tests it to decide on
    // InitServices. Wrapping an empty function in the lambda would make it look set, and calling
    // it would throw. Capturing by reference is enough, as MakeServer runs it before this
    // constructor returns.
    std::function<void(CdnServer&)> inPlaceOfInitServices;
    if (initialisation) {
        inPlaceOfInitServices = [&initialisation](CdnServer&) { initialisation(); };
    }
    m_cdnZornServer = MakeServer<CdnServer>(name, configurationPath, inPlaceOfInitServices, true, m_logger);
}

CCDNService::~CCDNService() { m_logger.LogInfo() << "~CCDNService()"; }

std::shared_ptr<zorn::server::cdn::Certificates> CCDNService::GetCertificatesResource() const {
    return m_cdnZornServer ? m_cdnZornServer->GetCdnCertificates() : nullptr;
}

void CCDNService::SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CDN> manager) {
    m_manager = manager;
}

void CCDNService::StartServer() {
    if (!m_cdnZornServer) {
        m_logger.LogDebug() << "[Internal] CCDNService::m_cdnZornServer is a nullptr...";
        return;
    }
    try {
        // An initialisation that replaced InitServices may have left out the service or the
        // resource, so both are checked before use.
        if (const auto cdn = m_cdnZornServer->GetCdn()) {
            cdn->AddVersion("0.2.0");
        }
        if (const auto certificates = m_cdnZornServer->GetCdnCertificates()) {
            zorn::server::cdn::Certificates::Limits limits;
            // The defaults of Limits serve as the fallback values. The last argument is 2^40 =
            // 1,099,511,627,776 bytes here and 2^20 = 1,048,576 objects below; the LL is needed
            // because shifting a 32-bit int by 40 is undefined.
            limits.maxBytes = static_cast<std::size_t>(m_cdnZornServer->GetConfigurationInteger(
                "maxStoredBytes", static_cast<std::int64_t>(limits.maxBytes), 0, 1LL << 40));
            limits.maxObjects = static_cast<std::size_t>(m_cdnZornServer->GetConfigurationInteger(
                "maxStoredObjects", static_cast<std::int64_t>(limits.maxObjects), 0, 1 << 20));
            certificates->SetLimits(limits);
        }
        // Registered in the shared registry before Start, so the serializer is there for the first
        // request.
        ara::rest::serialize::SerializerRegistry::GetInstance().Register(
            ara::rest::MakeSharedPointer<custom::CustomSerializer>(ara::rest::GetDefaultAllocator()));
        m_logger.LogInfo() << "Starting CDN Zorn server...";
        m_cdnZornServer->Start(false);
        // The server's URI has no trailing "/"; the handlers cut the last
        // character off the path before appending a reference.
        std::string path = m_cdnZornServer->GetAbsoluteUri().ToString(false);
        // A path ending in "cdn" becomes "cdn/", and one that already ends in "/" is left alone.
        // Without this, cutting the last character would damage the path itself.
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
        m_logger.LogInfo() << "[CDNService] Absolute CDN server URI = " << path;
        if (const auto certificates = m_cdnZornServer->GetCdnCertificates()) {
            certificates->SetLocation(StoreLocation(m_cdnZornServer->GetAbsoluteUri()));
        }
        // Set last, so an exception in any step above leaves the former value, which is empty on a
        // first start and tells callers that the store is not running.
        m_absolutePath = path;
        m_logger.LogInfo() << "Started CDN Zorn server...";
    } catch (const std::exception& error) {
        m_logger.LogError() << "Failed to start server:" << error.what();
    } catch (...) {
        m_logger.LogError() << "Failed to start server: reason unknown";
    }
}

void CCDNService::GetServerAbsolutePath(std::string& path) const { path = m_absolutePath; }

void CCDNService::StopServer() {
    if (!m_cdnZornServer) {
        m_logger.LogDebug() << "[Internal] CCDNService::m_cdnZornServer is a nullptr...";
        return;
    }
    // m_absolutePath is not cleared, so it still holds the last path after a stop.
    m_cdnZornServer->Stop(false);
}

std::shared_ptr<custom::Certificate> CCDNService::GetCertificate(const std::string& uri) {
    const auto resource = GetCertificatesResource();
    if (!resource) {
        return nullptr;
    }
    // The cast gives an empty pointer both when nothing is found and when the object is of another
    // type, so the two cases share one error line.
    const auto certificate = std::dynamic_pointer_cast<custom::Certificate>(resource->FindByUriRecursive(uri));
    if (!certificate) {
        m_logger.LogError() << "[CDNService] Failed to find the given reference";
        return nullptr;
    }
    m_logger.LogInfo() << "[CDNService] Certificate found. Binary data size: " << certificate->GetBinarySize();
    return certificate;
}

void CCDNService::DeleteCertificate(ara::rest::Uuid uuid) {
    m_logger.LogInfo() << "[CDNService] Delete certificate method called!";
    // Without the resource the call does nothing, and the result of Remove is not passed on.
    if (const auto resource = GetCertificatesResource()) {
        resource->Remove(uuid);
    }
}

std::string CCDNService::StoreCertificate(const std::string& bytes) {
    // Every call makes an object with a fresh random Uuid, so storing the same bytes twice does
    // not reuse the first object.
    const auto certificate = custom::Certificate::Make("CustomCertificate", ara::rest::Uuid::MakeV4());
    if (!m_cdnZornServer) {
        m_logger.LogError() << "[Internal] CCDNService::m_cdnZornServer or certificateObject are nullptr...";
        return {};
    }
    // The bytes go in before Add, because from then on a reader can reach the object.
    certificate->SetBinaryData(bytes);
    if (!m_cdnZornServer->Add(certificate)) {
        m_logger.LogError() << "[CDNService] The store refused an object of " << bytes.size()
                            << " bytes of the process's own";
        return {};
    }
    return certificate->GetUri().ToString(false);
}

}  // namespace pnc::pnc_zorn::cdn

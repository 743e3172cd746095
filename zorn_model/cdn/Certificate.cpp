/*
 * Keeps an object's bytes in a shared buffer and answers a GET with them or leaves it to the base
 * class. The URI is built from the Uuid at construction, so the two agree from the start.
 */
#include "zorn_model/cdn/Certificate.h"

#include <chrono>

#include "platform/log/Logging.h"
#include "platform/zorn/common/rest/Allocator.h"

namespace pnc::pnc_zorn::cdn::custom {
namespace {

constexpr auto kSendWait = std::chrono::seconds(5);

ara::rest::Uri UriOf(const ara::rest::Uuid& uuid) {
    return ara::rest::Uri::Builder("/cdn/certificates/" + uuid.ToString()).ToUri();
}

}  // namespace

Certificate::Certificate(std::string binaryData, std::string name, const ara::rest::Uuid& uuid)
    : Certificate(zorn::SharedBytes(std::move(binaryData)), std::move(name), uuid) {}

Certificate::Certificate(zorn::SharedBytes binaryData, std::string name, const ara::rest::Uuid& uuid)
    : CertificateObject(uuid, UriOf(uuid), std::move(name)),
      m_logger(ara::log::CreateLogger("ZORN_CDN_CERT", "PnC zorn cdn certificate logger")),
      m_binaryData(std::move(binaryData)) {
    m_logger.LogInfo() << "[Debug] Derived Constructor called";
}

// The object starts with no bytes; SetBinaryData has to come before the object is added, since the
// buffer is replaced without a lock.
std::shared_ptr<Certificate> Certificate::Make(std::string name, const ara::rest::Uuid& uuid) {
    return ara::rest::MakeSharedPointer<Certificate>(ara::rest::GetDefaultAllocator(), std::string(), std::move(name),
                                                     uuid);
}

void Certificate::SetBinaryData(std::string binaryData) {
    m_binaryData = zorn::SharedBytes(std::move(binaryData));
}

std::string Certificate::GetBinaryData() const { return std::string(m_binaryData.View()); }

zorn::RouteResult Certificate::OnGet(const zorn::ServerRequest& request, zorn::ServerReply& reply) {
    m_logger.LogInfo() << "Certificate Get overridden";
    const auto& header = request.GetHeader();
    // The whole field is compared, so a list such as "application/x-pnc, text/plain" goes to the
    // base class, as does a request without the field.
    if (!header.HasField("Accept") || header.GetField("Accept") != kMimeType) {
        return CertificateObject::OnGet(request, reply);
    }
    // The result of the wait is not looked at: after 5 s the request counts as handled even if the
    // send still runs.
    reply.Send(m_binaryData).wait_for(kSendWait);
    m_logger.LogInfo() << "Certificate Get finished.";
    return zorn::RouteResult::kHandled;
}

}  // namespace pnc::pnc_zorn::cdn::custom

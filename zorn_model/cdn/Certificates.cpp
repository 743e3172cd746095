/*
 * Stores uploaded bytes as objects and finds them again by reference. An upload is judged twice:
 * TakesBody weighs the announced length, then Store weighs the finished object and adds it. Check
 * and addition share one hold of m_storeMutex, so two uploads cannot both take the last free room.
 * The location has a mutex of its own, so resolving a reference does not wait for a creation that
 * holds the other one.
 */
#include "zorn_model/cdn/Certificates.h"

#include <optional>

#include "platform/log/Logging.h"
#include "platform/zorn/common/rest/Allocator.h"
#include "zorn_model/cdn/Certificate.h"
#include "zorn_model/cdn/EntityTag.h"
#include "zorn_model/descriptions/DescriptionTexts.h"

namespace zorn::server::cdn {

using pnc::pnc_zorn::cdn::custom::Certificate;

// The resource's Uuid is derived from its path, so it is the same at each start, unlike the random
// ones of uploads.
Certificates::Certificates()
    : zorn::ServerResource(ara::rest::Uuid::MakeV5(kPath), ara::rest::Uri::Builder(kPath).ToUri(), "certificates"),
      m_logger(ara::log::CreateLogger("ZORN_CDN_CERT", "PnC zorn cdn certificate logger")) {
    const auto& texts = zorn::server::DescriptionTexts::Cdn();
    SetFieldValue("description", texts.ResourceDescription("certificates"));
    SetSpec(texts.ResourceSpec("certificates"));
    SetPreAddCallback(
        [](std::shared_ptr<zorn::BaseXObject>, const ara::rest::ogm::Object&, zorn::ServerReply&) { return true; });
    SetPreGetCallback([](std::shared_ptr<zorn::BaseXObject>, zorn::ServerReply&) { return true; });
}

// A Content-Type with a parameter, such as "application/x-pnc; v=1", does not match and takes the
// library's creation instead.
bool Certificates::IsUpload(const zorn::ServerRequest& request) {
    const auto& header = request.GetHeader();
    return header.HasField("Content-Type") && header.GetField("Content-Type") == Certificate::kMimeType;
}

bool Certificates::TakesBody(const zorn::ServerRequest& request, std::uint64_t length, zorn::ServerReply& reply) {
    // The library's creation keeps none of the body's bytes. Judged again
    // once the body came: other creations may have come first.
    const std::size_t kept = IsUpload(request) ? static_cast<std::size_t>(length) : 0;
    std::lock_guard<std::mutex> lock(m_storeMutex);
    if (Fits(kept)) {
        return true;
    }
    AnswerFull(reply);
    return false;
}

zorn::RouteResult Certificates::OnPost(const zorn::ServerRequest& request, zorn::ServerReply& reply) {
    m_logger.LogInfo() << "Certificates Post overridden";
    zorn::RouteResult result = zorn::RouteResult::kHandled;
    if (IsUpload(request)) {
        result = StoreUpload(request, reply);
    } else {
        // The library's creation makes an object without bytes: one more object.
        std::lock_guard<std::mutex> lock(m_storeMutex);
        // Zero bytes still need a free place: with the default limits and 256 client objects
        // stored, this is false.
        if (Fits(0)) {
            // The lock is kept during the library's creation so that the place just checked is
            // still free when the object is added. The mutex is not recursive, so MakeElement,
            // which serves this creation, must not take it.
            result = zorn::ServerResource::OnPost(request, reply);
        } else {
            AnswerFull(reply);
        }
    }
    m_logger.LogInfo() << "Routeresult done";
    return result;
}

zorn::RouteResult Certificates::StoreUpload(const zorn::ServerRequest& request, zorn::ServerReply& reply) {
    // The body's bytes become the object's as they are, uncopied.
    const auto& body = request.ShareBody();
    // Made before the limits are checked, because Store judges by the memory the finished object
    // holds; a refused object is simply dropped on return.
    const auto certificate = ara::rest::MakeSharedPointer<Certificate>(ara::rest::GetDefaultAllocator(), body,
                                                                       "CertificateObject", ara::rest::Uuid::MakeV4());
    if (!Store(certificate)) {
        AnswerFull(reply);
        return zorn::RouteResult::kHandled;
    }
    // A relative location, which the library answers with its own address in
    // front: the store's base URI is where its server serves.
    reply.GetHeader().SetField("location", certificate->GetUri().ToString(false));
    reply.GetHeader().SetField("etag", pnc::pnc_zorn::cdn::EntityTag(body.View()));
    reply.GetHeader().SetStatus(201);
    reply.Send("{'status':'ok'}");
    return zorn::RouteResult::kHandled;
}

// Lower limits remove nothing that is stored; they count from the next check on, and creations are
// refused until enough client objects are gone.
void Certificates::SetLimits(const Limits& limits) {
    std::lock_guard<std::mutex> lock(m_storeMutex);
    m_limits = limits;
}

bool Certificates::Store(const std::shared_ptr<Certificate>& certificate) {
    std::lock_guard<std::mutex> lock(m_storeMutex);
    return Fits(certificate->GetHeldSize()) && Add(certificate);
}

bool Certificates::StoreOwn(const std::shared_ptr<Certificate>& certificate) {
    // Marked before the addition, since Fits would count an unmarked object in the store against
    // the clients.
    certificate->MarkProcessOwned();
    std::lock_guard<std::mutex> lock(m_storeMutex);
    return Add(certificate);
}

// Counts afresh at each call, so removals need no bookkeeping of their own; the cost grows with
// the number of stored elements.
bool Certificates::Fits(std::size_t bytes) const {
    std::size_t objects = 0;
    std::size_t held = 0;
    for (const auto& element : GetElements()) {
        const auto stored = std::dynamic_pointer_cast<Certificate>(element);
        if (stored && stored->IsProcessOwned()) {
            continue;
        }
        ++objects;
        // An element of another type counts as an object that holds no bytes.
        held += stored ? stored->GetHeldSize() : 0;
    }
    // The order matters: bytes is compared with maxBytes first, so the subtraction cannot wrap,
    // whereas held + bytes could overflow for a huge announced length. With the default 33554432
    // bytes and 33000000 held, 554432 more fit and 554433 do not.
    return objects < m_limits.maxObjects && bytes <= m_limits.maxBytes && held <= m_limits.maxBytes - bytes;
}

void Certificates::AnswerFull(zorn::ServerReply& reply) {
    reply.SendError("Insufficient Storage: the store holds no more objects or bytes", 507);
}

void Certificates::SetLocation(const pnc::pnc_zorn::cdn::StoreLocation& location) {
    std::lock_guard<std::mutex> lock(m_locationMutex);
    m_location = location;
}

std::shared_ptr<Certificate> Certificates::FindReferenced(const std::string& reference) const {
    std::optional<std::string> path;
    {
        // Only the path is worked out under the lock; the search below runs without it.
        std::lock_guard<std::mutex> lock(m_locationMutex);
        path = m_location.PathOf(reference);
    }
    if (!path) {
        return nullptr;
    }
    for (const auto& element : GetElements()) {
        if (element->GetUri().GetPath() == *path) {
            // Empty too if the element at that path is not a Certificate.
            return std::dynamic_pointer_cast<Certificate>(element);
        }
    }
    return nullptr;
}

std::string Certificates::LocationOf(const zorn::BaseXObject& object) const {
    std::lock_guard<std::mutex> lock(m_locationMutex);
    return m_location.UriOf(object.GetUri().GetPath());
}

// The URI handed in is ignored, because Certificate builds its own from the Uuid.
std::shared_ptr<zorn::ServerElement> Certificates::MakeElement(const ara::rest::Uuid& uuid,
                                                               const ara::rest::Uri& /*uri*/, std::string name) {
    return Certificate::Make(std::move(name), uuid);
}

}  // namespace zorn::server::cdn

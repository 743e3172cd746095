#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/log/Logger.h"
#include "platform/zorn/ProjectNeeds.h"
#include "platform/zorn/server/ServerResource.h"
#include "zorn_model/cdn/StoreLocation.h"

namespace pnc::pnc_zorn::cdn::custom {
class Certificate;
}

namespace zorn::server::cdn {

// The resource "/cdn/certificates": binary objects uploaded by a POST of
// Content-Type exactly "application/x-pnc" (answered 201 with "location" and
// "etag"); any other POST is the library's JSON creation. Every creation and
// read is let through while the clients' objects in the store are fewer and
// take less memory than its limits (an upload's body takes whole pages
// beyond 16 KiB); beyond them a creation is answered 507, before its body is
// read when the head announces a length beyond them. The
// process's own objects (StoreOwn) are not counted, so that uploads no
// element consumes can never keep the process from publishing its own.
class Certificates : public zorn::ServerResource, public zorn::BodyJudge {
public:
    static constexpr const char* kPath = "/cdn/certificates";

    // The store is kept in memory: enough for ten contracts, five root CA
    // containers of each kind and the vehicle road several times over.
    struct Limits {
        std::size_t maxBytes = 32 * 1024 * 1024;
        std::size_t maxObjects = 256;
    };

    Certificates();

    zorn::RouteResult OnPost(const zorn::ServerRequest& request, zorn::ServerReply& reply) override;
    bool TakesBody(const zorn::ServerRequest& request, std::uint64_t length, zorn::ServerReply& reply) override;
    // Elements of the library's JSON creation are store objects too, at the
    // URI of their Uuid.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;

    void SetLimits(const Limits& limits);
    // Adds a client's object unless the clients' objects would then be more
    // or larger than the limits; false (nothing changes) when they would.
    bool Store(const std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate>& certificate);
    // Adds an object of the process's own, whatever the clients' objects
    // hold; false only when the resource refuses it.
    bool StoreOwn(const std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate>& certificate);

    // Where the store serves; set when its server starts.
    void SetLocation(const pnc::pnc_zorn::cdn::StoreLocation& location);
    // The stored object that a client's reference names at the store's
    // location (StoreLocation::PathOf); empty for any other reference.
    std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate> FindReferenced(const std::string& reference) const;
    // The absolute URI of a stored object at the store's location.
    std::string LocationOf(const zorn::BaseXObject& object) const;

private:
    // A POST of the store's binary type, which stores its body as it is.
    static bool IsUpload(const zorn::ServerRequest& request);
    zorn::RouteResult StoreUpload(const zorn::ServerRequest& request, zorn::ServerReply& reply);
    // Whether one more client object that takes `bytes` of memory fits the
    // limits; under m_storeMutex.
    bool Fits(std::size_t bytes) const;
    static void AnswerFull(zorn::ServerReply& reply);

    ara::log::Logger& m_logger;
    // Held from the check of the limits to the addition.
    std::mutex m_storeMutex;
    Limits m_limits;
    mutable std::mutex m_locationMutex;
    pnc::pnc_zorn::cdn::StoreLocation m_location;
};

}  // namespace zorn::server::cdn

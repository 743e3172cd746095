#pragma once

#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "platform/zorn/ServerResource.h"

namespace zorn::server::cdn {

// The resource "/cdn/certificates": binary objects uploaded by a POST of
// Content-Type exactly "application/x-pnc" (answered 201 with "location" and
// "etag"); any other POST is the library's JSON creation. Every creation and
// read is let through.
class Certificates : public zorn::ServerResource {
public:
    static constexpr const char* kPath = "/cdn/certificates";

    Certificates();

    zorn::RouteResult OnPost(const zorn::ServerRequest& request, zorn::ServerReply& reply) override;
    // Elements of the library's JSON creation are store objects too, at the
    // URI of their Uuid.
    std::shared_ptr<zorn::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                     std::string name) override;

private:
    zorn::RouteResult StoreUpload(const zorn::ServerRequest& request, zorn::ServerReply& reply);

    ara::log::Logger& m_logger;
};

}  // namespace zorn::server::cdn

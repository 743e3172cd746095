#pragma once

#include <memory>
#include <string>

#include "platform/zorn/common/rest/Uuid.h"

namespace pnc::pnc_zorn::mngr {
class ZornMngrIntf_CDN;
}

namespace zorn::server::cdn {
class Certificates;
}

namespace pnc::pnc_zorn::cdn {

namespace custom {
class Certificate;
}

// The certificate store "cdn" as the zorn manager and its handlers see it: a
// zorn server of its own that keeps binary objects in memory under
// "/cdn/certificates/<Uuid>". Without a server (its construction failed) every
// operation does nothing and answers empty.
class CCDNServiceInterface {
public:
    virtual ~CCDNServiceInterface() = default;

    // The store's resource; empty without a server.
    virtual std::shared_ptr<zorn::server::cdn::Certificates> GetCertificatesResource() const = 0;
    // Kept only; nothing of it is called.
    virtual void SetManager(std::shared_ptr<pnc::pnc_zorn::mngr::ZornMngrIntf_CDN> manager) = 0;
    // Serves; a failure (the port is taken) is logged and keeps the former
    // absolute path.
    virtual void StartServer() = 0;
    // The server's base URI with exactly one trailing "/" (so that the path
    // without its last character, then a reference, is a URI of the store);
    // empty before StartServer.
    virtual void GetServerAbsolutePath(std::string& path) const = 0;
    virtual void StopServer() = 0;
    // The object at the URI (the reference path or the absolute location);
    // empty, with an error line, when the store has none.
    virtual std::shared_ptr<custom::Certificate> GetCertificate(const std::string& uri) = 0;
    // An unknown Uuid is no error.
    virtual void DeleteCertificate(ara::rest::Uuid uuid) = 0;
    // Stores a copy of the bytes; the new object's reference
    // "/cdn/certificates/<Uuid>", empty (with an error line) without a server.
    virtual std::string StoreCertificate(const std::string& bytes) = 0;
};

}  // namespace pnc::pnc_zorn::cdn

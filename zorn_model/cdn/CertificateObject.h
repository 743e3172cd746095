#pragma once

#include <string>

#include "platform/zorn/server/ServerElement.h"

namespace zorn::server::cdn {

// An element of the certificate store's resource. Every GET and DELETE is let
// through: the store keeps nothing a client may not read or drop.
class CertificateObject : public zorn::ServerElement {
public:
    CertificateObject(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name);
};

}  // namespace zorn::server::cdn

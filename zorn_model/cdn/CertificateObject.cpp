/*
 * Prepares the base of a store element: one callback that answers true, and captures nothing,
 * serves as the check for both GET and removal.
 */
#include "zorn_model/cdn/CertificateObject.h"

#include "platform/log/Logging.h"

namespace zorn::server::cdn {

CertificateObject::CertificateObject(ara::rest::Uuid uuid, ara::rest::Uri uri, std::string name)
    : zorn::ServerElement(uuid, std::move(uri), std::move(name)) {
    const auto acceptAll = [](std::shared_ptr<zorn::BaseXObject>, zorn::ServerReply&) { return true; };
    SetPreGetCallback(acceptAll);
    SetPreRemoveCallback(acceptAll);
    ara::log::CreateLogger("CERT_OBJ", "PnC cert obj logger").LogInfo() << "[Debug] Base Constructor called";
}

}  // namespace zorn::server::cdn

#pragma once

#include <memory>
#include <string>

#include "platform/zorn/common/rest/Uuid.h"
#include "zorn_model/ZornServer.h"

namespace pnc::pnc_zorn::cdn::custom {
class Certificate;
}

namespace pnc::pnc_zorn::mngr {

// What the zorn manager offers the unknown root CA handler and its certificate records.
class ZornMngrIntf_UNKN {
public:
    // The main zorn server, on which elements are published with Notify.
    virtual std::shared_ptr<ZornServer> GetZornServer() = 0;
    // The certificate store's absolute path (ending in "/"); empty before the store has started.
    virtual void GetCDNAbsolutePath(std::string& path) const = 0;
    // The store object at the URI; empty when there is none.
    virtual std::shared_ptr<pnc::pnc_zorn::cdn::custom::Certificate> GetCertificate(const std::string& uri) = 0;
    virtual void DeleteCertificateFromCdn(ara::rest::Uuid uuid) = 0;
    // The URI of the new store object; empty when the store failed.
    virtual std::string StoreCertificateToCdn(const std::string& bytes) = 0;
    // Stores the text under the key of the key-value store; false when it was
    // not written.
    virtual bool SaveData(std::string key, std::string value) = 0;
    // False, value unchanged, when the key is not stored.
    virtual bool GetData(const std::string& key, std::string& value) const = 0;
    virtual void RemovePersistencyKeyValue(const std::string& key) = 0;

    virtual ~ZornMngrIntf_UNKN() = default;
};

}  // namespace pnc::pnc_zorn::mngr

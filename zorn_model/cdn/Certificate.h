#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/log/Logger.h"
#include "platform/zorn/ProjectNeeds.h"
#include "zorn_model/cdn/CertificateObject.h"

namespace pnc::pnc_zorn::cdn::custom {

// An object of the certificate store: bytes that the store never interprets,
// at "/cdn/certificates/" and its Uuid. The bytes are set before the object is
// added to the store and only read afterwards, so they need no lock.
class Certificate : public zorn::server::cdn::CertificateObject {
public:
    static constexpr const char* kMimeType = "application/x-pnc";

    Certificate(std::string binaryData, std::string name, const ara::rest::Uuid& uuid);
    // With bytes that are kept as they are, not copied (an upload's body).
    Certificate(zorn::SharedBytes binaryData, std::string name, const ara::rest::Uuid& uuid);

    // One without bytes, on the REST model's default allocator.
    static std::shared_ptr<Certificate> Make(std::string name, const ara::rest::Uuid& uuid);

    void SetBinaryData(std::string binaryData);
    std::string GetBinaryData() const;
    std::size_t GetBinarySize() const { return m_binaryData.size(); }
    // The memory the bytes take, which may be a little more than their size.
    std::size_t GetHeldSize() const { return m_binaryData.Held(); }
    // An object the process stores for itself (Certificates::StoreOwn); set
    // before it is added, like the bytes.
    void MarkProcessOwned() { m_processOwned = true; }
    bool IsProcessOwned() const { return m_processOwned; }

    // With "Accept" exactly "application/x-pnc": the bytes as they are,
    // waiting at most 5 s for the send; any other GET gets the element's JSON
    // form from the library.
    zorn::RouteResult OnGet(const zorn::ServerRequest& request, zorn::ServerReply& reply) override;

private:
    ara::log::Logger& m_logger;
    // Its bytes never change.
    zorn::SharedBytes m_binaryData;
    bool m_processOwned = false;
};

}  // namespace pnc::pnc_zorn::cdn::custom

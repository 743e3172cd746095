#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CPnCFacadeComponent.h"
#include "common/Base64Interface.h"
#include "common/JsonParserInterface.h"
#include "platform/log/Logger.h"
#include "zorn_manager/ContainerHandlerInterface.h"

namespace pnc::pnc_service::pnc_service_container_handler {

// The Brant container codec (component kind 7). Keeps nothing between calls,
// so the calls may run on any thread: the JSON parser serialises its own
// parses and hands back copies.
class ContainerHandler : public pnc::CPnCFacadeComponent, public ContainerHandlerInterface {
public:
    using Status = pnc_utilities::ROOTCA_BRANT_CONTAINER_PROCESSING_STATUS;
    using ValueLists = std::vector<std::vector<std::string>>;

    ContainerHandler(std::shared_ptr<pnc_common::Base64Interface> base64,
                     std::shared_ptr<pnc_common::JsonParserInterface> jsonParser);

    void InitComponentsFactory() override;

    RootCaContainerData ExtractData(const std::string& container) override;
    std::string CreateVehicleCSR_HeaderPayload(const std::map<std::string, std::vector<std::string>>& header,
                                               const std::string& payload) override;
    std::string CreateVehicleCSR_Signature(const std::string& signature) override;
    std::string Base64EncodeCertificates(const std::string& certificate) override;

    // The header lists, one per key of "alg", "x5c", "cid", "ts", "cty":
    // E_RBC_PS_Ok, or E_RBC_PS_InvalidContainer after logging the first check
    // that failed.
    Status CheckHeaderContents(const ValueLists& header);

private:
    bool HeaderExists(const ValueLists& header, Status& status);
    bool AlgIsES256(const ValueLists& header, Status& status);
    bool X5CHas2Certificates(const ValueLists& header, Status& status);
    bool CIDExists(const ValueLists& header, Status& status);
    bool TSExists(const ValueLists& header, Status& status);
    bool CTYExists(const ValueLists& header, Status& status);
    // Logs `text` and marks the header invalid; gives false for the check.
    bool Refuse(const char* text, Status& status);

    // The parser's lists for `keys`, or nothing when a value is of another
    // JSON kind than text, array of texts or null (the parser lets the JSON
    // library's error through). The empty list for text that is no JSON.
    std::optional<ValueLists> ReadValues(const std::string& json, const std::vector<std::string>& keys);

    ara::log::Logger& m_logger;
    std::shared_ptr<pnc_common::Base64Interface> m_base64;
    std::shared_ptr<pnc_common::JsonParserInterface> m_json_parser;
    const std::vector<std::string> m_header_keys;
    const std::vector<std::string> m_payload_keys;
};

}  // namespace pnc::pnc_service::pnc_service_container_handler

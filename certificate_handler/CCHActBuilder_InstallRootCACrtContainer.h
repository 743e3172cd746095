#pragma once

#include <memory>
#include <string>
#include <vector>

#include "certificate_handler/CCHAct_InstallRootCACrtContainer.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act {

// Sets the decoded parts of a root CA container; texts carry raw octets.
// Once the action is taken the setters do nothing.
class CCHActBuilder_InstallRootCACrtContainer {
public:
    CCHActBuilder_InstallRootCACrtContainer();
    virtual ~CCHActBuilder_InstallRootCACrtContainer() = default;

    // Each text's octets become one certificate, ahead of those already set;
    // a list replaces them.
    CCHActBuilder_InstallRootCACrtContainer& crt_leaf_data(const std::vector<std::string>& certificates);
    CCHActBuilder_InstallRootCACrtContainer& crt_leaf_data(const ByteStringList& certificates);
    CCHActBuilder_InstallRootCACrtContainer& crt_v2g_data(const std::vector<std::string>& certificates);
    CCHActBuilder_InstallRootCACrtContainer& crt_v2g_data(const ByteStringList& certificates);
    CCHActBuilder_InstallRootCACrtContainer& crt_pe_data(const std::vector<std::string>& certificates);
    CCHActBuilder_InstallRootCACrtContainer& crt_pe_data(const ByteStringList& certificates);
    CCHActBuilder_InstallRootCACrtContainer& signature(const ByteString& signature);
    CCHActBuilder_InstallRootCACrtContainer& signature(const std::string& signature);
    CCHActBuilder_InstallRootCACrtContainer& signature_msg(const ByteString& message);
    CCHActBuilder_InstallRootCACrtContainer& signature_msg(const std::string& message);
    CCHActBuilder_InstallRootCACrtContainer& container_id(const std::string& id);
    std::unique_ptr<CCHAct_InstallRootCACrtContainer> TakeAction() { return std::move(m_action); }

private:
    ara::log::Logger& m_logger;
    std::unique_ptr<CCHAct_InstallRootCACrtContainer> m_action;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_act

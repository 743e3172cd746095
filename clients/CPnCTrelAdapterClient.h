#pragma once

#include <vector>

#include "app/CPnCFacadeComponent.h"
#include "clients/CFieldBase_k.h"
#include "clients/CPnCTrelAdapterClientIntf.h"
#include "clients/frame/CFieldMap.h"
#include "clients/frame/CServiceSearch.h"
#include "common/PncAuthFieldType.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// Component 2: pushes challenge signatures and unknown-root report outcomes
// to the vehicle's charging-communication adapter. The zorn side installs
// routine 2, which gets every reported certificate before its outcome is pushed.
class CPnCTrelAdapterClient : public pnc::CPnCFacadeComponent, public CPnCTrelAdapterClientIntf {
public:
    CPnCTrelAdapterClient();

    // Creates the three field objects once; a failure leaves the client without search.
    void InitComponentsFactory() override;
    // Starts the search once; the field objects get the proxy on the search's thread.
    void Run() override;
    // Stops the search and drops the field objects: later pushes fail.
    void Stop() override;

    void HandleAndSubscribe();
    // The adapter was found: hands its proxy to every field object.
    void HandleAndSubscribeFields();

    bool Field_signChallenges_Set(std::vector<unsigned char> const& signature, bool ok) override;
    bool Field_UnknownRootCertificate_Set(std::vector<unsigned char> const& evseId,
                                          std::vector<unsigned char> const& certificate, bool isV2gRoot,
                                          bool ok) override;

private:
    const ara::log::Logger& m_logger;
    service_client_frame::CFieldMap<pnc::pnc_utilities::PNC_AUTH_FIELD_TYPE, CFieldBase_k> m_fields;
    bool m_fields_ready = false;
    // Last, so that the search (which calls back into this object) ends first.
    service_client_frame::CServiceSearch<PlugAndChargeTrelAdapterProxy> m_search;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter

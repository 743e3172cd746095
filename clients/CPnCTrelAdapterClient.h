#pragma once

#include <vector>

#include "clients/CFieldBase_k.h"
#include "clients/CPnCTrelAdapterClientIntf.h"
#include "clients/frame/CServiceClientLifecycle.h"
#include "clients/frame/CServiceSearch.h"
#include "common/PncAuthFieldType.h"
#include "platform/log/Logger.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// Component 2: pushes challenge signatures and unknown-root report outcomes
// to the vehicle's charging-communication adapter. The zorn side installs
// routine 2, which gets every reported certificate before its outcome is pushed.
class CPnCTrelAdapterClient
    : public service_client_frame::CServiceClientLifecycle<pnc::pnc_utilities::PNC_AUTH_FIELD_TYPE, CFieldBase_k>,
      public CPnCTrelAdapterClientIntf {
public:
    // The three field objects; the search starts in Run, and the field objects get the proxy on the
    // search's thread. Stop drops them: later pushes fail.
    CPnCTrelAdapterClient();

    void HandleAndSubscribe();
    // The adapter was found: hands its proxy to every field object.
    void HandleAndSubscribeFields();

    bool Field_signChallenges_Set(std::vector<unsigned char> const& signature, bool ok) override;
    bool Field_UnknownRootCertificate_Set(
        std::vector<unsigned char> const& evseId, std::vector<unsigned char> const& certificate, bool isV2gRoot,
        bool ok, const std::function<void(pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME)>& forwarded) override;

private:
    // Whether the search started is left to its own log lines.
    bool StartSearch() override;
    // Ends the never subscribed provideEvseids notification and the search.
    void EndSearch() override;

    // Last, so that the search (which calls back into this object) ends first.
    service_client_frame::CServiceSearch<PlugAndChargeTrelAdapterProxy> m_search;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter

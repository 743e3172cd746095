#pragma once

#include <functional>
#include <vector>

#include "common/UnknownRootReportOutcome.h"

namespace pnc::pnc_service::pnc_trel_adapter {

// The PlugAndChargeTrelAdapter client as the PlugAndChargeAuth provider sees
// it: each operation pushes one result record to the charging-communication
// adapter and blocks the caller until the adapter has answered the set request
// (the SOME/IP layer bounds that wait by the deployment's timeout).
class CPnCTrelAdapterClientIntf {
public:
    // Pushes the outcome of a challenge signature: the signature bytes when
    // `ok`, an error code otherwise. True only when the adapter accepted the
    // set; false when the adapter is not found yet, the client is stopped, the
    // request cannot be sent, or the adapter answers with an error or not at all.
    virtual bool Field_signChallenges_Set(std::vector<unsigned char> const& signature, bool ok) = 0;

    // Pushes the outcome of an unknown root CA certificate report. When `ok`,
    // the certificate is first handed (with the EVSE id and `isV2gRoot`) to the
    // zorn side's unknown-root reporting, and `forwarded` (unless empty) hears
    // what became of it before the push, which that does not change. Results
    // as for the signature push.
    virtual bool Field_UnknownRootCertificate_Set(
        std::vector<unsigned char> const& evseId, std::vector<unsigned char> const& certificate, bool isV2gRoot,
        bool ok, const std::function<void(pnc::pnc_utilities::UNKNOWN_ROOT_REPORT_OUTCOME)>& forwarded) = 0;

    virtual ~CPnCTrelAdapterClientIntf() = default;
};

}  // namespace pnc::pnc_service::pnc_trel_adapter

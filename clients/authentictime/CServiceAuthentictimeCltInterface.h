#pragma once

#include <tuple>

namespace pnc::pnc_service::pnc_authentictime_clt {

// Authentic time as the client hands it out: year, month, day, hour, minute, second.
using AuthentictimeValues = std::tuple<unsigned int, unsigned int, unsigned int, unsigned int, unsigned int, unsigned int>;

class CServiceAuthentictimeCltInterface {
public:
    virtual ~CServiceAuthentictimeCltInterface() = default;
    // One fresh reading of the service; false when the service is not found,
    // the read fails or no entry passes the checks (`time` is then not to be used).
    virtual bool GetAuthentictime_times(AuthentictimeValues& time) const = 0;
};

}  // namespace pnc::pnc_service::pnc_authentictime_clt

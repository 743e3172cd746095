#pragma once

#include <boost/any.hpp>

#include <memory>
#include <string>

#include "app/CommonInfoDispatcherIntf.h"

namespace pnc::action_test {

// The vehicle identification number for tests, as the Immobilizer client
// serves it through the common info dispatcher.
class FixedVin : public pnc_common::info_dispatcher::CommonInfoDispatcherIntf {
public:
    // Registers a provider that answers `vin`; keep the result alive while it
    // is needed (the dispatcher holds providers weakly).
    static std::shared_ptr<FixedVin> Install(const std::string& vin);

    explicit FixedVin(std::string vin) : m_vin(std::move(vin)) {}
    bool GetInfo(boost::any& out, pnc_utilities::COMMON_INFO_DATA_TYPE_DISPATCHER&& type) const override;

private:
    std::string m_vin;
};

}  // namespace pnc::action_test

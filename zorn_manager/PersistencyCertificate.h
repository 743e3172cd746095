#pragma once

#include <cstdint>
#include <string>

namespace pnc::pnc_service::ucr {

// The stored record of one slot. The members are archived in this order, so
// they must not be reordered: records written earlier would no longer read.
struct PersistencyCertificate {
    std::string evseId;
    std::string rootCaTypeInformation;
    std::int64_t timestamp = 0;
    std::string certificate;

    template <class Archive>
    void serialize(Archive& archive, const unsigned int /*version*/) {
        archive & evseId & rootCaTypeInformation & timestamp & certificate;
    }
};

}  // namespace pnc::pnc_service::ucr
